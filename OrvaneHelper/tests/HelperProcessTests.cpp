// OrvaneHelper as a process of its own, following real MPRIS players on a
// private session bus: our own test player, and mpv with mpv-mpris.
#include "MediaBridge/MediaRemote.h"
#include "OrvaneHelper/tests/HelperTestSupport.h"
#include "Platform/MediaRemote/MprisMediaRemote.h"
#include "Platform/MediaRemote/tests/TestPlayers.h"

#include "TestSupport/DBusMock.h"
#include "TestSupport/Stranger.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>

#include <gtest/gtest.h>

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

    // Commands through the media-remote layer, from this process, as the app sends them.
    MprisMediaRemote framework(bus.connection());
    MediaRemote remote(framework);
    ASSERT_TRUE(test::waitUntil([&] { return framework.currentPlayer().has_value(); }));
    const size_t beforePause = client.items.size();
    remote.sendCommand(MediaRemote::Command::playPause());
    const NowPlayingItem *paused = client.waitForItem([](auto &i) { return !i.isPlaying; }, beforePause);
    ASSERT_TRUE(paused);
    EXPECT_EQ(paused->title, "Generated Title");

    const auto position = [&]() -> double {
        QDBusMessage get = QDBusMessage::createMethodCall(*framework.currentPlayer(), "/org/mpris/MediaPlayer2",
                                                          "org.freedesktop.DBus.Properties", "Get");
        get.setArguments({QString("org.mpris.MediaPlayer2.Player"), QString("Position")});
        const QDBusMessage reply = bus.connection().call(get);
        return reply.arguments().isEmpty() ? -1 : reply.arguments()[0].value<QDBusVariant>().variant().toLongLong() / 1e6;
    };
    // mpv lands near the asked position (within a frame or so of this MP3).
    ASSERT_LT(position(), 2.0);
    const size_t beforeSeek = client.items.size();
    remote.sendCommand(MediaRemote::Command::setTime(4.5));
    ASSERT_TRUE(test::waitUntil([&] { return std::abs(position() - 4.5) < 0.5; }, 5000)) << position();
    const NowPlayingItem *moved
        = client.waitForItem([](auto &i) { return i.elapsedTime && std::abs(*i.elapsedTime - 4.5) < 0.5; }, beforeSeek);
    EXPECT_TRUE(moved) << "the helper follows the seek";
}
