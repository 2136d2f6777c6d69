// OrvaneHelper as a process of its own, following real MPRIS players on a
// private session bus: our own test player, and mpv with mpv-mpris.
#include "OrvaneHelper/tests/HelperTestSupport.h"
#include "Platform/Mpris/MprisPlayers.h"
#include "Platform/Mpris/tests/TestPlayers.h"

#include "TestSupport/DBusMock.h"
#include "TestSupport/RawClient.h"
#include "TestSupport/Stranger.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

using namespace orvane;

namespace {
QVariantMap song(const QString &title)
{
    return {{"xesam:title", title},
            {"xesam:artist", QStringList{"Test Artist"}},
            {"xesam:album", "Test Album"},
            {"mpris:length", qlonglong(240'000'000)},
            {"mpris:trackid", "/org/orvane/track/" + QString::number(qHash(title))}};
}

struct HelperProcessTest : ::testing::Test {
    test::PrivateBus bus;
    std::unique_ptr<test::HelperProcess> helper;

    void SetUp() override
    {
        if (!bus.isRunning())
            GTEST_SKIP() << "no dbus-daemon";
        helper = std::make_unique<test::HelperProcess>(bus.address());
        ASSERT_TRUE(helper->isRunning());
    }
};

bool hasTitle(const NowPlayingItem &item, const QString &title)
{
    return item.title == title;
}

// The process's resident memory (VmRSS), in bytes; -1 when unreadable.
qint64 residentBytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

int closedCount(std::vector<std::unique_ptr<test::RawClient>> &clients)
{
    return int(std::count_if(clients.begin(), clients.end(), [](auto &c) { return c->peerClosed(); }));
}
} // namespace

TEST_F(HelperProcessTest, ClientsGetTheFirstItemAndEveryChangeAndAPause)
{
    test::TestMprisPlayer player(bus.address(), "helpertest", "org.orvane.HelperTest");
    ASSERT_TRUE(player.isRunning());
    player.setMetadata(song("One"), 2'000'000);
    player.setPlaybackStatus("Playing");

    test::HelperClient first(helper->socketPath());
    ASSERT_TRUE(first.isConnected());
    // (An item read for a play state before any other carries no client.)
    const NowPlayingItem *one = first.waitForItem([](auto &i) { return hasTitle(i, "One") && i.isPlaying && i.client; });
    ASSERT_TRUE(one);
    EXPECT_EQ(one->artist, "Test Artist");
    EXPECT_EQ(one->album, "Test Album");
    EXPECT_EQ(one->duration, 240.0);
    EXPECT_TRUE(one->isPlaying);
    ASSERT_TRUE(one->client);
    EXPECT_EQ(one->client->id, "org.orvane.HelperTest");
    EXPECT_EQ(one->client->pid, player.pid());

    test::HelperClient second(helper->socketPath());
    ASSERT_TRUE(second.waitForItem([](auto &i) { return hasTitle(i, "One"); }));
    ASSERT_TRUE(second.items.front()) << "the first message is the current item";

    const size_t firstSeen = first.items.size(), secondSeen = second.items.size();
    player.setMetadata(song("Two"));
    ASSERT_TRUE(first.waitForItem([](auto &i) { return hasTitle(i, "Two"); }, firstSeen));
    ASSERT_TRUE(second.waitForItem([](auto &i) { return hasTitle(i, "Two"); }, secondSeen));

    const size_t beforePause = first.items.size();
    player.setPlaybackStatus("Paused");
    const NowPlayingItem *paused
        = first.waitForItem([](auto &i) { return hasTitle(i, "Two") && !i.isPlaying; }, beforePause);
    ASSERT_TRUE(paused);

    // One client going away leaves the other connected and served.
    second.disconnect();
    const size_t beforeThree = first.items.size();
    player.setMetadata(song("Three"));
    player.setPlaybackStatus("Playing");
    const NowPlayingItem *three
        = first.waitForItem([](auto &i) { return hasTitle(i, "Three") && i.isPlaying; }, beforeThree);
    ASSERT_TRUE(three);
    EXPECT_FALSE(first.closed);

    // The player goes: null, a second later.
    player.stop();
    ASSERT_TRUE(test::waitUntil([&] { return !first.items.back().has_value(); }, 10000));
}

// A player on the bus whose title is larger than a whole message: the
// helper cuts it and keeps the app's connection, and the next player's
// items come through.
TEST_F(HelperProcessTest, APlayerWithAnEndlessTitleKeepsTheLink)
{
    test::TestMprisPlayer endless(bus.address(), "endless", "org.orvane.Endless");
    ASSERT_TRUE(endless.isRunning());
    QVariantMap metadata = song("x");
    metadata["xesam:title"] = QString(34 * 1024 * 1024, QLatin1Char('x'));
    ASSERT_TRUE(endless.setMetadata(metadata));
    ASSERT_TRUE(endless.setPlaybackStatus("Playing"));

    test::HelperClient client(helper->socketPath());
    ASSERT_TRUE(client.isConnected());
    const NowPlayingItem *cut
        = client.waitForItem([](auto &i) { return i.title && i.title->size() == NowPlayingItem::maxTextBytes; }, 0, 30000);
    ASSERT_TRUE(cut);
    EXPECT_EQ(*cut->title, QString(NowPlayingItem::maxTextBytes, QLatin1Char('x')));
    EXPECT_EQ(cut->artist, "Test Artist");

    test::TestMprisPlayer normal(bus.address(), "normal", "org.orvane.Normal");
    ASSERT_TRUE(normal.isRunning());
    normal.setMetadata(song("Normal"));
    normal.setPlaybackStatus("Playing");
    EXPECT_TRUE(client.waitForItem([](auto &i) { return hasTitle(i, "Normal"); }, 0, 30000));
    EXPECT_FALSE(client.closed);
}

TEST_F(HelperProcessTest, AClientOfAnotherUserIsRefused)
{
    if (!test::canActAsStranger())
        GTEST_SKIP() << "acting as another user needs root";
    // The private folder keeps strangers out; it is opened up on purpose.
    for (const QString &path : {helper->runtimeDir(), helper->folder(), helper->socketPath()})
        ::chmod(QFile::encodeName(path).constData(), 0777);
    EXPECT_EQ(test::connectAsStranger(helper->socketPath(), encodeFrame("")), test::StrangerOutcome::closedWithoutAWord);

    // Our own user is still served.
    test::HelperClient own(helper->socketPath());
    EXPECT_TRUE(test::waitUntil([&] { return !own.items.empty(); }));
}

// What local clients can make the helper hold is bounded. Clients that
// announce a frame of the size the helper sends (apps only send it small
// requests) are dropped at the header, however many come and however much
// they push; past 16 connections the oldest idle ones are closed, and an app
// still gets in.
TEST_F(HelperProcessTest, ClientsAnnouncingHugeFramesAreDroppedAndConnectionsAreCapped)
{
    const qint64 before = residentBytes(helper->pid());
    ASSERT_GT(before, 0);

    constexpr int flooders = 20;
    constexpr qint64 pushed = 8 * 1024 * 1024;
    std::vector<std::unique_ptr<test::RawClient>> clients;
    QByteArray header(4, '\0');
    qToBigEndian<quint32>(HelperService::maxMessageSize, header.data());
    for (int i = 0; i < flooders; ++i) {
        clients.push_back(std::make_unique<test::RawClient>(helper->socketPath()));
        ASSERT_TRUE(clients.back()->isConnected());
        ASSERT_EQ(clients.back()->send(header), 4);
    }
    const QByteArray chunk(256 * 1024, 'a');
    std::vector<qint64> sent(flooders, 0);
    std::vector<bool> refused(flooders, false);
    const QDeadlineTimer deadline(20000);
    bool pushing = true;
    while (pushing && !deadline.hasExpired()) {
        pushing = false;
        for (size_t i = 0; i < size_t(flooders); ++i) {
            if (refused[i] || sent[i] >= pushed)
                continue;
            pushing = true;
            const qint64 n = clients[i]->send(chunk);
            refused[i] = n < 0;
            sent[i] += qMax<qint64>(n, 0);
        }
        QThread::msleep(1);
    }
    EXPECT_TRUE(test::waitUntil([&] { return closedCount(clients) == flooders; }, 10000))
        << closedCount(clients) << " of " << flooders << " dropped; the first pushed " << sent[0] << " bytes";
    const qint64 after = residentBytes(helper->pid());
    EXPECT_LT(after - before, 64 * 1024 * 1024) << before << " bytes before, " << after << " after";

    std::vector<std::unique_ptr<test::RawClient>> silent;
    for (int i = 0; i < 40; ++i) {
        silent.push_back(std::make_unique<test::RawClient>(helper->socketPath()));
        ASSERT_TRUE(silent.back()->isConnected());
    }
    EXPECT_TRUE(test::waitUntil([&] { return closedCount(silent) == 40 - 16; })) << closedCount(silent) << " of 40 closed";
    test::HelperClient app(helper->socketPath());
    EXPECT_TRUE(test::waitUntil([&] { return !app.items.empty(); }));
    EXPECT_TRUE(test::waitUntil([&] { return closedCount(silent) == 40 - 15; })) << "the app took a place";
    EXPECT_TRUE(helper->isRunning());
}

// The real player: mpv with Debian's mpv-mpris plugin, playing a generated
// track with tags and a cover.
TEST_F(HelperProcessTest, MpvPlayingAGeneratedTrack)
{
    if (!test::MpvPlayer::isAvailable())
        GTEST_SKIP() << "mpv and mpv-mpris are not installed (scripts/setup.sh installs them)";
    QTemporaryDir music;
    const QString file = music.filePath("track.mp3");
    ASSERT_TRUE(
        test::writeTestTrack(file, {"Generated Title", "Generated Artist", "Generated Album", 6, test::testCover()}));

    test::HelperClient client(helper->socketPath());
    ASSERT_TRUE(client.isConnected());
    test::MpvPlayer mpv(bus.address(), file);
    ASSERT_TRUE(mpv.isRunning());
    const NowPlayingItem *playing = client.waitForItem(
        [](auto &i) { return hasTitle(i, "Generated Title") && i.isPlaying && i.artwork && i.artwork->image; });
    ASSERT_TRUE(playing) << mpv.output().toStdString();
    EXPECT_EQ(playing->artist, "Generated Artist");
    EXPECT_EQ(playing->album, "Generated Album");
    ASSERT_TRUE(playing->duration);
    EXPECT_NEAR(*playing->duration, 6.0, 0.05);
    EXPECT_TRUE(playing->artworkID);
    const QImage artwork = playing->artwork->image->image();
    EXPECT_EQ(artwork.size(), QSize(64, 64));
    const QColor inside = artwork.pixelColor(32, 32), outside = artwork.pixelColor(4, 4);
    EXPECT_GT(inside.blue(), 150) << "the cover's middle";
    EXPECT_GT(outside.red(), 150) << "the cover's edge";
    ASSERT_TRUE(playing->client);
    EXPECT_EQ(playing->client->id, "mpv");
    EXPECT_EQ(playing->client->pid, mpv.pid());

    // Commands through the players layer, from this process, as the app sends them.
    MprisPlayers players(bus.connection());
    ASSERT_TRUE(test::waitUntil([&] { return players.currentPlayer().has_value(); }));
    const size_t beforePause = client.items.size();
    players.playPause();
    const NowPlayingItem *paused = client.waitForItem([](auto &i) { return !i.isPlaying; }, beforePause);
    ASSERT_TRUE(paused);
    EXPECT_EQ(paused->title, "Generated Title");

    const auto position = [&]() -> double {
        QDBusMessage get = QDBusMessage::createMethodCall(*players.currentPlayer(), "/org/mpris/MediaPlayer2",
                                                          "org.freedesktop.DBus.Properties", "Get");
        get.setArguments({QString("org.mpris.MediaPlayer2.Player"), QString("Position")});
        const QDBusMessage reply = bus.connection().call(get);
        return reply.arguments().isEmpty() ? -1 : reply.arguments()[0].value<QDBusVariant>().variant().toLongLong() / 1e6;
    };
    // mpv lands near the asked position (within a frame or so of this MP3).
    ASSERT_LT(position(), 2.0);
    const size_t beforeSeek = client.items.size();
    players.setPosition(4.5);
    ASSERT_TRUE(test::waitUntil([&] { return std::abs(position() - 4.5) < 0.5; }, 5000)) << position();
    const NowPlayingItem *moved
        = client.waitForItem([](auto &i) { return i.elapsedTime && std::abs(*i.elapsedTime - 4.5) < 0.5; }, beforeSeek);
    EXPECT_TRUE(moved) << "the helper follows the seek";
}
