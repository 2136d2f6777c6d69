// Spotify through its MPRIS name, played by our own test player on a
// private session bus.
#include "Platform/Mpris/tests/TestPlayers.h"
#include "Platform/ScriptablePlayer/MprisSpotifyApplication.h"

#include "Async/tests/ManualClock.h"
#include "Platform/SessionBus/SessionBus.h"
#include "TestSupport/DBusMock.h"
#include "TestSupport/RestartableBus.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {
// Metadata as a player sends it, with the length in microseconds (183.5 seconds). Two artists are
// given so that joining them is tested, and the track argument ends both the id and the artwork
// address.
QVariantMap song(const QString &title, const QString &track)
{
    return {{"xesam:title", title},
            {"xesam:artist", QStringList{"Artist One", "Artist Two"}},
            {"xesam:album", "Album"},
            {"mpris:length", qlonglong(183'500'000)},
            {"mpris:artUrl", "https://i.scdn.co/image/" + track},
            {"mpris:trackid", "/com/spotify/track/" + track}};
}

// A private bus keeps a Spotify on the developer's own session out of the test. The subscription
// is declared last and so destroyed first, before the list its callback writes to and the object
// it listens to.
struct SpotifyOverMpris : ::testing::Test {
    test::PrivateBus bus;
    std::unique_ptr<MprisSpotifyApplication> spotify;
    std::vector<QVariantMap> notifications;
    Subscription subscription;

    void SetUp() override
    {
        // Skipping in SetUp also skips the test body, so the bodies can rely on `spotify` being
        // set.
        if (!bus.isRunning())
            GTEST_SKIP() << "no dbus-daemon";
        spotify = std::make_unique<MprisSpotifyApplication>(bus.connection());
        subscription = spotify->playbackStateChanged().subscribe(
            [this](const QVariantMap &userInfo) { notifications.push_back(userInfo); });
    }
    // Waits for a notification of the given state at index `from` or later. Callers pass the count
    // taken before their action, so an earlier notification with the same state cannot satisfy the
    // wait.
    bool notified(const QString &state, size_t from = 0)
    {
        return test::waitUntil([&] {
            for (size_t i = from; i < notifications.size(); ++i)
                if (notifications[i].value(playerStateKey) == state)
                    return true;
            return false;
        });
    }
};
} // namespace

TEST_F(SpotifyOverMpris, ReadsTheSpotifyPlayerAndTakesItsCommands)
{
    EXPECT_FALSE(spotify->isRunning());
    EXPECT_EQ(spotify->currentTrack(), std::nullopt);
    EXPECT_FALSE(spotify->playpause()) << "nothing to command";

    // Another player is not Spotify.
    test::TestMprisPlayer other(bus.address(), "vlc");
    ASSERT_TRUE(other.isRunning());
    other.setMetadata(song("Elsewhere", "0"));

    test::TestMprisPlayer player(bus.address(), "spotify", "spotify");
    ASSERT_TRUE(player.isRunning());
    // The owner is known before its properties are, so the first notification is awaited too; only
    // then has the read been answered.
    ASSERT_TRUE(test::waitUntil([&] { return spotify->isRunning() && !notifications.empty(); }));
    EXPECT_EQ(spotify->currentTrack(), std::nullopt) << "no track yet";
    EXPECT_EQ(spotify->playerState(), PlayerStateCode::stopped);

    const size_t beforeSong = notifications.size();
    player.setMetadata(song("First", "1"), 42'000'000);
    // Only the metadata changed, so the notification repeats the unchanged "Stopped"; without the
    // start index the one from the player's arrival would match.
    ASSERT_TRUE(notified("Stopped", beforeSong));
    const auto track = spotify->currentTrack();
    ASSERT_TRUE(track);
    EXPECT_EQ(track->id, "/com/spotify/track/1");
    EXPECT_EQ(track->name, "First");
    EXPECT_EQ(track->artist, "Artist One, Artist Two");
    EXPECT_EQ(track->album, "Album");
    // 183500000 microseconds in the metadata are 183500 milliseconds here.
    EXPECT_EQ(track->duration, 183'500);
    EXPECT_EQ(track->artworkUrl, "https://i.scdn.co/image/1");
    EXPECT_EQ(spotify->playerPosition(), 42.0) << "read with the change";

    const size_t beforePlay = notifications.size();
    player.setPlaybackStatus("Playing");
    ASSERT_TRUE(notified("Playing", beforePlay));
    EXPECT_EQ(spotify->playerState(), PlayerStateCode::playing);
    const size_t beforePause = notifications.size();
    player.setPlaybackStatus("Paused");
    ASSERT_TRUE(notified("Paused", beforePause));
    EXPECT_EQ(spotify->playerState(), PlayerStateCode::paused);

    EXPECT_TRUE(spotify->playpause());
    EXPECT_TRUE(spotify->nextTrack());
    EXPECT_TRUE(spotify->previousTrack());
    EXPECT_TRUE(spotify->setPlayerPosition(12.5));
    EXPECT_TRUE(spotify->setPlayerPosition(900)) << "past the end: to the end";
    EXPECT_TRUE(spotify->setRepeating(true));
    EXPECT_TRUE(spotify->setRepeating(false));
    // Refused before anything is sent, which is why these eight commands lead to seven calls.
    EXPECT_FALSE(spotify->setPlayerPosition(qQNaN()));
    // Commands return before the player has received them, so their arrival is awaited.
    ASSERT_TRUE(test::waitUntil([&] { return player.calls().size() >= 7; }));
    // The order is checked along with the units: 12.5 seconds arrive as 12500000 microseconds, and
    // 900 is cut to the track's 183.5 seconds.
    EXPECT_EQ(player.calls(),
              (QStringList{"PlayPause", "Next", "Previous", "SetPosition /com/spotify/track/1 12500000",
                           "SetPosition /com/spotify/track/1 183500000", "LoopStatus=Playlist", "LoopStatus=None"}));
    // The other player shares the bus and the object path, so this shows that commands go to the
    // owner of Spotify's name alone.
    EXPECT_TRUE(other.calls().isEmpty());

    // A seek is told as a change too, with the new position.
    const size_t beforeSeek = notifications.size();
    player.emitSeeked(60'000'000);
    // A seek leaves the playback state as it was, so the count is awaited instead of a state.
    ASSERT_TRUE(test::waitUntil([&] { return notifications.size() > beforeSeek; }));
    EXPECT_EQ(spotify->playerPosition(), 60.0);

    // Quitting is a stop.
    const size_t beforeQuit = notifications.size();
    player.stop();
    // The last status was "Paused", so this "Stopped" can only come from the name losing its
    // owner.
    ASSERT_TRUE(notified("Stopped", beforeQuit));
    EXPECT_FALSE(spotify->isRunning());
    EXPECT_EQ(spotify->currentTrack(), std::nullopt);
}

TEST_F(SpotifyOverMpris, ASpotifyAlreadyRunningIsFollowedFromTheStart)
{
    test::TestMprisPlayer player(bus.address(), "spotify", "spotify");
    ASSERT_TRUE(player.isRunning());
    player.setMetadata(song("Running", "7"));
    player.setPlaybackStatus("Playing");
    // Made after the player took its name, so no owner change announces it; only the reply to
    // GetNameOwner can lead to it.
    MprisSpotifyApplication late(bus.connection());
    // Waiting for the track, not for isRunning(), makes sure the properties have arrived, since
    // the owner is known earlier.
    ASSERT_TRUE(test::waitUntil([&] { return late.currentTrack().has_value(); }));
    EXPECT_EQ(late.currentTrack()->name, "Running");
    EXPECT_EQ(late.playerState(), PlayerStateCode::playing);
}

// The session bus restarted: Spotify on the old bus counts as gone, and the
// one that comes up on the new bus is followed.
TEST(SpotifyOverMprisRestart, TheSpotifyOnARestartedBusIsFollowed)
{
    test::RestartableBus daemon;
    ASSERT_TRUE(daemon.isRunning()) << "dbus-daemon is installed (scripts/setup.sh)";
    // Time moves only when the test advances it, so the reconnection happens at a chosen moment.
    ManualClock clock;
    SessionBus session(daemon.address(), clock);
    MprisSpotifyApplication spotify(session.connection());
    // The same link that ScriptableApplications::system() makes; without it the object would stay
    // on the dead connection.
    QObject::connect(&session, &SessionBus::connected, &spotify, &MprisSpotifyApplication::followBus);
    {
        test::TestMprisPlayer before(daemon.address(), "spotify", "spotify");
        ASSERT_TRUE(before.isRunning());
        before.setMetadata(song("Before", "1"));
        ASSERT_TRUE(test::waitUntil([&] { return spotify.currentTrack().has_value(); }));

        bool lost = false;
        QObject::connect(&session, &SessionBus::disconnected, [&lost] { lost = true; });
        // The player is still alive when the bus stops, so it goes with the bus and does not give
        // up its name first.
        daemon.stop();
        // The session has to notice the loss before the daemon returns.
        ASSERT_TRUE(test::waitUntil([&] { return lost; }));
    }
    ASSERT_TRUE(daemon.start());
    clock.advance(std::chrono::milliseconds(100));
    // Checked without waiting: advancing the clock has to reconnect the session within the call.
    ASSERT_TRUE(session.isConnected());
    // By now followBus has run with the new connection and cleared the old owner, and nobody holds
    // the name on the new bus yet.
    EXPECT_FALSE(spotify.isRunning()) << "the player went with the old bus";
    EXPECT_EQ(spotify.currentTrack(), std::nullopt);

    // Starts after the new bus is being followed, so it tests that the signals were subscribed
    // again on that connection.
    test::TestMprisPlayer after(daemon.address(), "spotify", "spotify");
    ASSERT_TRUE(after.isRunning());
    after.setMetadata(song("After", "2"));
    ASSERT_TRUE(test::waitUntil([&] { return spotify.currentTrack().has_value(); }));
    EXPECT_EQ(spotify.currentTrack()->name, "After");
}
