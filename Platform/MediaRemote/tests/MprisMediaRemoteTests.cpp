/*
 * Runs MprisMediaRemote against test players on a private bus and checks what it reports and which
 * calls reach the players. Changes travel over the bus, so a test alters a player and then waits
 * until a query or a recorded notification shows the effect. The fixture registers for
 * notifications, collects them in two lists and turns the queries with completions into plain
 * calls that wait for their answer.
 */
#include "Platform/MediaRemote/MprisMediaRemote.h"
#include "Platform/MediaRemote/tests/TestPlayers.h"

#include "TestSupport/DBusMock.h"
#include "TestSupport/TestSupport.h"

#include <QBuffer>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace orvane;
namespace K = orvane::MediaRemoteKey;

namespace {
// Describes a track as a player would. The length is in microseconds, so 180'000'000 reads back as
// a duration of 180 seconds. The track id comes from the title's hash: another title makes another
// track, and a test can work out the id from the title alone.
QVariantMap song(const QString &title, const QString &artUrl = QString())
{
    QVariantMap m{{"xesam:title", title},
                  {"xesam:artist", QStringList{"Artist"}},
                  {"xesam:album", "Album"},
                  {"mpris:length", qlonglong(180'000'000)},
                  {"mpris:trackid", "/org/orvane/track/" + QString::number(qHash(title))}};
    // Without a picture the key is absent altogether, not present with an empty text.
    if (!artUrl.isEmpty())
        m.insert("mpris:artUrl", artUrl);
    return m;
}

struct MprisTest : ::testing::Test {
    // Members are destroyed in reverse order: the subscriptions go before the lists that their
    // callbacks fill, and the remote goes before the bus it is connected to.
    test::PrivateBus bus;
    std::unique_ptr<MprisMediaRemote> remote;
    std::vector<QVariantMap> infoChanges, playStateChanges;
    Subscription infoSub, playSub;

    void SetUp() override
    {
        // Skipping here also skips the test's body, so no test runs with remote still null.
        if (!bus.isRunning())
            GTEST_SKIP() << "no dbus-daemon";
        remote = std::make_unique<MprisMediaRemote>(bus.connection());
        remote->registerForNowPlayingNotifications();
        infoSub = remote->nowPlayingInfoDidChange().subscribe([this](const QVariantMap &u) { infoChanges.push_back(u); });
        playSub = remote->nowPlayingApplicationIsPlayingDidChange().subscribe(
            [this](const QVariantMap &u) { playStateChanges.push_back(u); });
    }

    std::optional<QVariantMap> info()
    {
        // The outer optional tells whether the completion has been called, the inner one is its
        // answer. With a single optional, "nothing is playing" would look the same as "not
        // answered yet".
        std::optional<std::optional<QVariantMap>> answer;
        remote->getNowPlayingInfo([&](std::optional<QVariantMap> i) { answer = i; });
        EXPECT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
        return answer.value_or(std::nullopt);
    }
    std::optional<MediaRemoteClientObject> client()
    {
        std::optional<std::optional<MediaRemoteClientObject>> answer;
        remote->getNowPlayingClient([&](auto c) { answer = c; });
        EXPECT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
        return answer.value_or(std::nullopt);
    }
    bool artworkAnnounced()
    {
        std::optional<std::optional<MediaRemotePlaybackQueue>> answer;
        remote->requestNowPlayingPlaybackQueue([&](auto q) { answer = q; });
        EXPECT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
        // No queue, or a queue without content items, counts as not announced.
        return *answer && (*answer)->contentItems && (*(*answer)->contentItems)[0].metadata->artworkAvailable;
    }
    bool titleIs(const QString &title)
    {
        // Each round sends a new query, because an answer is only a snapshot and the change may
        // still be on its way over the bus.
        return test::waitUntil([&] {
            const auto i = info();
            return i && i->value(K::title) == title;
        });
    }
    bool currentIs(const test::TestMprisPlayer &player)
    {
        return test::waitUntil([&] { return remote->currentPlayer() == player.busName(); });
    }
    // The player is the now-playing app because it plays (not merely
    // because it changed last, which another player's start could undo).
    bool playingIs(const test::TestMprisPlayer &player)
    {
        // Both conditions must hold in the same round; a match from one round and a play state
        // from another would prove nothing.
        return test::waitUntil([&] {
            std::optional<bool> playing;
            remote->getNowPlayingApplicationIsPlaying([&](bool p) { playing = p; });
            test::waitUntil([&] { return playing.has_value(); });
            return remote->currentPlayer() == player.busName() && playing == true;
        });
    }
};
} // namespace

TEST_F(MprisTest, APlayerIsFollowedWithItsClientAndItsPosition)
{
    test::TestMprisPlayer player(bus.address(), "orvanetest", "org.orvane.TestPlayer");
    ASSERT_TRUE(player.isRunning());
    // The position is in microseconds too: 3'000'000 is expected back as an elapsed time of 3.0
    // seconds.
    ASSERT_TRUE(player.setMetadata(song("First"), 3'000'000));
    ASSERT_TRUE(player.setPlaybackStatus("Playing"));
    ASSERT_TRUE(currentIs(player));
    ASSERT_TRUE(titleIs("First"));
    const QVariantMap now = *info();
    EXPECT_EQ(now.value(K::artist), "Artist");
    EXPECT_EQ(now.value(K::duration), 180.0);
    EXPECT_EQ(now.value(K::elapsedTime), 3.0);
    // The two clock readings are taken at different moments, so the timestamp only has to lie
    // within five seconds of now.
    EXPECT_LT(std::abs(now.value(K::timestamp).toDateTime().msecsTo(QDateTime::currentDateTimeUtc())), 5000);
    EXPECT_EQ(now.value(K::playbackRate), 1.0);
    EXPECT_EQ(client(), (MediaRemoteClientObject{QString("org.orvane.TestPlayer"), std::nullopt, qint32(player.pid())}));
    ASSERT_FALSE(infoChanges.empty());
    EXPECT_EQ(infoChanges.back().value(K::client).value<MediaRemoteClientObject>().bundleIdentifier,
              "org.orvane.TestPlayer");
    ASSERT_TRUE(test::waitUntil(
        [&] { return !playStateChanges.empty() && playStateChanges.back().value(K::isPlaying).toBool(); }));

    // Seeked is followed; a pause reads as rate 0 and is announced.
    ASSERT_TRUE(player.emitSeeked(42'000'000));
    ASSERT_TRUE(test::waitUntil([&] { return info()->value(K::elapsedTime) == 42.0; }));
    // Counted before the pause, so that the wait below asks for one more notification and cannot
    // be met by an earlier one.
    const size_t playStates = playStateChanges.size();
    ASSERT_TRUE(player.setPlaybackStatus("Paused"));
    ASSERT_TRUE(test::waitUntil([&] { return info()->value(K::playbackRate) == 0.0; }));
    ASSERT_TRUE(test::waitUntil([&] { return playStateChanges.size() == playStates + 1; }));
    EXPECT_FALSE(playStateChanges.back().value(K::isPlaying).toBool());
    EXPECT_TRUE(playStateChanges.back().value(K::lastPlayingTimestamp).canConvert<double>());
}

TEST_F(MprisTest, TheNowPlayingAppIsTheLastToStartPlayingElseTheLastToChange)
{
    test::TestMprisPlayer a(bus.address(), "a"), b(bus.address(), "b");
    ASSERT_TRUE(a.isRunning() && b.isRunning());
    a.setMetadata(song("A"));
    a.setPlaybackStatus("Playing");
    ASSERT_TRUE(playingIs(a));
    b.setMetadata(song("B"));
    // The condition never holds, so this just lets the time limit pass and gives a wrong takeover
    // the chance to show. There is no event to wait for when nothing should happen.
    test::waitUntil([] { return false; }, 200);
    EXPECT_EQ(remote->currentPlayer(), a.busName()) << "a change does not take over from a playing app";
    b.setPlaybackStatus("Playing");
    ASSERT_TRUE(playingIs(b));
    EXPECT_EQ(client()->bundleIdentifier, "b") << "no desktop entry: the bus name's last part";
    b.setPlaybackStatus("Paused");
    ASSERT_TRUE(playingIs(a)) << "the one still playing";
    a.setPlaybackStatus("Paused");
    // Both players are paused by now, so this change alone is meant to put b in front.
    b.setMetadata(song("B2"));
    ASSERT_TRUE(currentIs(b)) << "nothing plays: the last to change";
    ASSERT_TRUE(titleIs("B2"));

    // The now-playing app goes away: the other one takes over; then none.
    b.stop();
    ASSERT_TRUE(currentIs(a));
    ASSERT_TRUE(titleIs("A"));
    a.stop();
    ASSERT_TRUE(test::waitUntil([&] { return !remote->currentPlayer(); }));
    EXPECT_EQ(info(), std::nullopt);
    // With no player left, the last notification names no client; that is how a subscriber learns
    // that the now-playing app is gone.
    EXPECT_FALSE(infoChanges.back().contains(K::client));
}

TEST_F(MprisTest, CommandsGoToTheNowPlayingPlayer)
{
    // The other player has metadata but never plays, so it stays a candidate that must receive
    // nothing.
    test::TestMprisPlayer other(bus.address(), "other"), player(bus.address(), "target");
    other.setMetadata(song("Other"));
    player.setMetadata(song("Target"), 1'000'000);
    player.setPlaybackStatus("Playing");
    ASSERT_TRUE(playingIs(player));
    // The same hash as in song(), since SetPosition has to name the track it applies to.
    const QString track = "/org/orvane/track/" + QString::number(qHash(QString("Target")));
    remote->sendCommand(MediaRemoteCommandNumber::nextTrack);
    remote->sendCommand(MediaRemoteCommandNumber::previousTrack);
    remote->setElapsedTime(5.5);
    remote->setElapsedTime(1e300); // clamped to the track's length
    remote->setElapsedTime(std::nan("")); // ignored
    remote->setRepeatMode(MediaRemoteRepeatNumber::one);
    remote->setRepeatMode(MediaRemoteRepeatNumber::none);
    remote->setRepeatMode(7); // no repeat number
    remote->sendCommand(99); // no command number
    // Sent last on purpose: once it has arrived, a call wrongly made for one of the ignored values
    // before it would be in the list as well.
    remote->sendCommand(MediaRemoteCommandNumber::playPause);
    // Ten requests leave seven calls: the NaN position, repeat number 7 and command 99 produce
    // none. Seconds become microseconds, so 5.5 turns into 5500000, and 1e300 is cut to the
    // track's 180000000.
    const QStringList expected = {"Next",
                                  "Previous",
                                  "SetPosition " + track + " 5500000",
                                  "SetPosition " + track + " 180000000",
                                  "LoopStatus=Track",
                                  "LoopStatus=None",
                                  "PlayPause"};
    ASSERT_TRUE(test::waitUntil([&] { return player.calls().size() >= expected.size(); }));
    EXPECT_EQ(player.calls(), expected);
    EXPECT_TRUE(other.calls().isEmpty());
    // The player moved and paused, and the service saw it.
    ASSERT_TRUE(test::waitUntil([&] { return info()->value(K::playbackRate) == 0.0; }));
    EXPECT_EQ(info()->value(K::elapsedTime), 180.0);
}

TEST_F(MprisTest, ANonFiniteRateFromAPlayerIsLeftOut)
{
    test::TestMprisPlayer player(bus.address(), "nan");
    player.setMetadata(song("N"));
    player.setPlaybackStatus("Playing");
    ASSERT_TRUE(titleIs("N"));
    ASSERT_TRUE(player.setRate(std::nan("")));
    // A rate that is left out gives nothing to wait for. The valid 0.5 sent after it does: when it
    // shows, the NaN has already been handled.
    ASSERT_TRUE(player.setRate(0.5));
    ASSERT_TRUE(test::waitUntil([&] { return info()->value(K::playbackRate) == 0.5; }));
    ASSERT_TRUE(player.setRate(std::numeric_limits<double>::infinity()));
    // The new title plays the same part for the infinite rate. After it shows, the rate must still
    // be 0.5, the last finite one.
    ASSERT_TRUE(player.setMetadata(song("After")));
    ASSERT_TRUE(titleIs("After"));
    EXPECT_EQ(info()->value(K::playbackRate), 0.5);
}

TEST_F(MprisTest, ArtworkIsAnnouncedWhileOnTheWayThenCarried)
{
    QTemporaryDir dir;
    QImage cover(16, 16, QImage::Format_RGB32);
    cover.fill(Qt::yellow);
    const QString coverPath = dir.filePath("cover.png");
    ASSERT_TRUE(cover.save(coverPath));
    test::TestMprisPlayer player(bus.address(), "art");
    player.setMetadata(song("Pictured", QUrl::fromLocalFile(coverPath).toString()));
    player.setPlaybackStatus("Playing");
    ASSERT_TRUE(titleIs("Pictured"));
    // The title can show before the picture is loaded, so the artwork needs a wait of its own.
    ASSERT_TRUE(test::waitUntil([&] { return info()->contains(K::artworkData); }));
    EXPECT_EQ(info()->value(K::artworkIdentifier), QUrl::fromLocalFile(coverPath).toString());
    // Announced means still on the way; once the data is carried, the announcement has to be gone.
    EXPECT_FALSE(artworkAnnounced());

    // A server that never answers: the artwork stays announced, not carried.
    QTcpServer silent;
    // The server listens on a free port but no code replies to a request, which holds the load in
    // its unfinished state for the checks below.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    player.setMetadata(song("Waiting", QString("http://127.0.0.1:%1/c.png").arg(silent.serverPort())));
    ASSERT_TRUE(titleIs("Waiting"));
    EXPECT_TRUE(artworkAnnounced());
    EXPECT_FALSE(info()->contains(K::artworkData));

    // Another scheme: no artwork and nothing announced.
    player.setMetadata(song("Inline", "data:image/png;base64,AAAA"));
    ASSERT_TRUE(titleIs("Inline"));
    EXPECT_FALSE(artworkAnnounced());
    EXPECT_FALSE(info()->contains(K::artworkData));
}
