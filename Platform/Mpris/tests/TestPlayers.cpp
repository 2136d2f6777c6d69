/*
 * Starts players as separate processes on a given bus, steers them, and makes the covers and
 * tracks they show. TestMprisPlayer launches the helper program, waits until its name is on the
 * bus, and then turns each setter into a blocking call to the helper's control object. MpvPlayer
 * runs mpv with its MPRIS plugin on a file, for which writeTestTrack() can build a silent MP3 with
 * tags and a cover. Both stop their process when destroyed.
 */
#include "Platform/Mpris/tests/TestPlayers.h"

#include "TestSupport/TestSupport.h"

#include <QBuffer>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QStandardPaths>
#include <QUuid>

namespace orvane::test {

namespace {
// Changes a copy handed to the child process, so the test's own environment keeps its bus address.
QProcessEnvironment environmentWithBus(const QString &busAddress)
{
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    return env;
}

// Keeps the low eight bits of each value, so callers may pass shifted numbers unmasked: 0x1234
// gives the byte 0x34.
QByteArray bytes(std::initializer_list<quint32> values)
{
    QByteArray out;
    for (quint32 v : values)
        out.append(char(v & 0xff));
    return out;
}

// Seven bits go into each byte and the top bit stays clear, as ID3 wants for the tag size. For 300
// the bytes are 0, 0, 2, 44, since 2 * 128 + 44 = 300. Sizes of 2^28 and more do not fit and would
// lose their high bits.
QByteArray syncsafe(quint32 n)
{
    return bytes({(n >> 21) & 0x7f, (n >> 14) & 0x7f, (n >> 7) & 0x7f, n & 0x7f});
}

// Frame sizes in this tag version are plain big-endian numbers, unlike the tag size: 300 gives 0,
// 0, 1, 44. The size counts the data without the ten header bytes. The id must have four
// characters, as four are read whatever its length.
QByteArray id3Frame(const char *id, const QByteArray &data)
{
    QByteArray frame(id, 4);
    const quint32 n = quint32(data.size());
    frame += bytes({n >> 24, n >> 16, n >> 8, n});
    frame += QByteArray(2, '\0'); // flags
    return frame + data;
}

// The encoding byte belongs to the data and is counted in the size: "é" is two bytes in UTF-8 and
// gives a frame size of 3.
QByteArray textFrame(const char *id, const QString &text)
{
    return id3Frame(id, '\x03' + text.toUtf8()); // UTF-8
}

} // namespace

// Applies the properties to a blank state, so the parsing can be tested without a bus or a player.
MprisPlayerState playerState(const QVariantMap &properties, const QDateTime &readAt)
{
    MprisPlayerState player;
    player.busName = "org.mpris.MediaPlayer2.test";
    applyPlayerProperties(player, properties, readAt);
    return player;
}

QByteArray imageBytes(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Qt keeps bus connections by name for the whole process, so each player gets a random one;
// otherwise two players would share a connection and the first destroyed would close it for both.
// A failed start does not throw: isRunning() tells.
TestMprisPlayer::TestMprisPlayer(const QString &busAddress, const QString &name, const QString &desktopEntry)
    : m_name(name), m_connectionName(QStringLiteral("test-player-control-") + QUuid::createUuid().toString(QUuid::Id128))
{
    m_process.setProcessEnvironment(environmentWithBus(busAddress));
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{name};
    if (!desktopEntry.isEmpty())
        arguments << desktopEntry;
    m_process.start(QStringLiteral(TEST_MPRIS_PLAYER), arguments);
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress, m_connectionName);
    // A started process is not enough, since it still has to register. Its name appears after its
    // objects, so calls made from here on find them.
    m_running = m_process.waitForStarted(5000)
        && waitUntil([&] { return bus.interface()->isServiceRegistered(busName()).value(); }, 10000);
}

TestMprisPlayer::~TestMprisPlayer()
{
    stop();
    QDBusConnection::disconnectFromBus(m_connectionName);
}

// Kills without asking, so the player vanishes from the bus as in a crash. Waiting for the exit
// lets a second stop(), such as the destructor's, return at once.
void TestMprisPlayer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(5000);
    m_running = false;
}

// Blocks until the player's slot has returned, so by then its change signal has been sent, though
// the service under test may not have handled it yet. An error reply or a timeout gives false.
bool TestMprisPlayer::control(const QString &method, const QVariantList &arguments, QVariant *result)
{
    QDBusMessage m = QDBusMessage::createMethodCall(busName(), QStringLiteral("/org/orvane/TestPlayer"),
                                                    QStringLiteral("org.orvane.TestPlayer"), method);
    m.setArguments(arguments);
    // Long enough for a player handed tens of megabytes on a loaded machine.
    const QDBusMessage reply = QDBusConnection(m_connectionName).call(m, QDBus::Block, 40000);
    if (result && !reply.arguments().isEmpty())
        *result = reply.arguments().constFirst();
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool TestMprisPlayer::setMetadata(const QVariantMap &metadata, qlonglong positionUs)
{
    // The argument types must match the slot's signature on the bus: a plain int in place of the
    // qlonglong would not find SetMetadata.
    return control(QStringLiteral("SetMetadata"), {metadata, positionUs});
}

bool TestMprisPlayer::setPlaybackStatus(const QString &status)
{
    return control(QStringLiteral("SetPlaybackStatus"), {status});
}

bool TestMprisPlayer::setRate(double rate)
{
    return control(QStringLiteral("SetRate"), {rate});
}

bool TestMprisPlayer::emitSeeked(qlonglong positionUs)
{
    return control(QStringLiteral("EmitSeeked"), {positionUs});
}

// Goes to the public Player interface as a desktop would, so the player records it, unlike what is
// sent through control().
bool TestMprisPlayer::call(const QString &method, const QVariantList &arguments)
{
    QDBusMessage m = QDBusMessage::createMethodCall(busName(), QStringLiteral("/org/mpris/MediaPlayer2"),
                                                    QStringLiteral("org.mpris.MediaPlayer2.Player"), method);
    m.setArguments(arguments);
    return QDBusConnection(m_connectionName).call(m, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
}

QStringList TestMprisPlayer::calls()
{
    QVariant result;
    control(QStringLiteral("Calls"), {}, &result);
    return result.toStringList();
}

int TestMprisPlayer::positionReads()
{
    QVariant result;
    // -1 tells a failed call apart from a player whose position was not read yet.
    return control(QStringLiteral("PositionReads"), {}, &result) ? result.toInt() : -1;
}

// A blue square in the middle of a red image, reaching from pixel 16 to 47 both ways, so that
// cropping or shifting shows in the colours.
QImage testCover()
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 30));
    QPainter painter(&image);
    painter.fillRect(QRect(16, 16, 32, 32), QColor(20, 40, 220));
    return image;
}

bool writeTestTrack(const QString &path, const TestTrack &track)
{
    const QByteArray cover = imageBytes(track.cover);
    // APIC: encoding, MIME type, picture type 3 (front cover), empty description.
    const QByteArray picture = QByteArray("\x00image/png\x00\x03\x00", 13) + cover;
    const QByteArray frames = textFrame("TIT2", track.title) + textFrame("TPE1", track.artist)
        + textFrame("TALB", track.album) + id3Frame("APIC", picture);
    // The literals hold zero bytes, so their lengths are given explicitly; without that they would
    // end at the first zero. The size in the tag header leaves out its own ten bytes.
    QByteArray file = QByteArray("ID3\x03\x00\x00", 6) + syncsafe(quint32(frames.size())) + frames;
    // MPEG-1 Layer III, no CRC, 128 kbit/s, 48 kHz, stereo: 384 bytes and
    // 24 ms a frame. All-zero side information decodes as silence.
    const QByteArray silentFrame = QByteArray("\xff\xfb\x94\x00", 4) + QByteArray(380, '\0');
    // Whole frames only, so the track can be up to 24 ms short: 2 seconds give 83 frames, or 1992
    // ms.
    for (int i = 0; i < track.seconds * 1000 / 24; ++i)
        file += silentFrame;
    QFile out(path);
    // The cover also goes next to the track under a fixed name, so a second track written to the
    // same directory replaces it.
    QFile coverFile(QFileInfo(path).dir().filePath(QStringLiteral("cover.png")));
    return out.open(QIODevice::WriteOnly) && out.write(file) == file.size() && coverFile.open(QIODevice::WriteOnly)
        && coverFile.write(cover) == cover.size();
}

QString MpvPlayer::mprisPlugin()
{
    for (const QString &candidate :
         {QStringLiteral("/usr/lib/mpv-mpris/mpris.so"), QStringLiteral("/etc/mpv/scripts/mpris.so")})
        if (QFileInfo::exists(candidate))
            return candidate;
    return QString();
}

// Ask this before making an MpvPlayer: without the plugin mpv would be started with an empty
// --script and would not show up as an MPRIS player.
bool MpvPlayer::isAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("mpv")).isEmpty() && !mprisPlugin().isEmpty();
}

MpvPlayer::MpvPlayer(const QString &busAddress, const QString &file, const QStringList &extraArguments)
{
    m_process.setProcessEnvironment(environmentWithBus(busAddress));
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // The user's configuration is left out and sound and video go nowhere, so the run does not
    // depend on the machine. Looping keeps a short file playing for as long as the test needs. The
    // extra arguments come after these and can override them.
    m_process.start(QStringLiteral("mpv"),
                    QStringList{QStringLiteral("--no-config"), QStringLiteral("--script=") + mprisPlugin(),
                                QStringLiteral("--ao=null"), QStringLiteral("--vo=null"),
                                QStringLiteral("--no-audio-display"), QStringLiteral("--loop-file=inf"),
                                QStringLiteral("--idle=no"), QStringLiteral("--no-terminal")}
                        + extraArguments + QStringList{file});
    // Waits for the process alone, not for its name on the bus, so a caller still has to wait for
    // the player to appear.
    m_process.waitForStarted(5000);
}

MpvPlayer::~MpvPlayer()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks mpv to exit and gives it five seconds before killing it, then waits again so that no
    // process outlives the test.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

} // namespace orvane::test
