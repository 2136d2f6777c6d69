#pragma once

#include "Platform/Mpris/MprisPlayerState.h"

#include <QDBusConnection>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace orvane::test {

// The state of a player named org.mpris.MediaPlayer2.test that sent
// these Player properties, read at readAt.
MprisPlayerState playerState(const QVariantMap &properties, const QDateTime &readAt);

// Our own MPRIS player (orvane-test-mpris-player) on a bus, driven through its
// control object. Stopped when it goes.
class TestMprisPlayer {
public:
    TestMprisPlayer(const QString &busAddress, const QString &name, const QString &desktopEntry = QString());
    ~TestMprisPlayer();
    TestMprisPlayer(const TestMprisPlayer &) = delete;
    TestMprisPlayer &operator=(const TestMprisPlayer &) = delete;

    bool isRunning() const { return m_running; }
    QString busName() const { return QStringLiteral("org.mpris.MediaPlayer2.") + m_name; }
    qint64 pid() const { return m_process.processId(); }

    // The metadata as a player sends it (texts, lists of texts, numbers;
    // "mpris:trackid" as text), and the position in microseconds.
    bool setMetadata(const QVariantMap &metadata, qlonglong positionUs = 0);
    bool setPlaybackStatus(const QString &status);
    bool setRate(double rate);
    bool emitSeeked(qlonglong positionUs);
    // A Player method, as a desktop would call it.
    bool call(const QString &method, const QVariantList &arguments = {});
    // The Player method calls it took, in order ("PlayPause", "SetPosition /t/1 5000000", …).
    QStringList calls();
    // How often its Position was read, alone or with the other properties.
    int positionReads();
    void stop();

private:
    bool control(const QString &method, const QVariantList &arguments, QVariant *result = nullptr);

    QString m_name;
    QString m_connectionName;
    QProcess m_process;
    bool m_running = false;
};

// A silent MP3 (MPEG-1 Layer III frames of digital silence, 48 kHz) with an
// ID3v2.3 tag: title, artist, album and the cover as an attached picture.
// The same cover is written beside it as cover.png, where MPRIS plugins
// that read no embedded pictures look. Deterministic.
struct TestTrack {
    QString title;
    QString artist;
    QString album;
    int seconds = 6;
    QImage cover;
};
bool writeTestTrack(const QString &path, const TestTrack &track);
// A picture as the bytes of a file of the format.
QByteArray imageBytes(const QImage &image, const char *format = "PNG");

// The cover of the tests' tracks: a 64×64 picture in two colours.
QImage testCover();

// The real mpv with Debian's mpv-mpris plugin, on a bus, with no audio or
// video output.
class MpvPlayer {
public:
    static QString mprisPlugin();
    static bool isAvailable();

    MpvPlayer(const QString &busAddress, const QString &file, const QStringList &extraArguments = {});
    ~MpvPlayer();
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }
    QString output() { return QString::fromUtf8(m_process.readAll()); }

private:
    QProcess m_process;
};

} // namespace orvane::test
