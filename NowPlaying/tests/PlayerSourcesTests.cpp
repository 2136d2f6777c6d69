// The player list, the scripting-bridge stream and the Music and Spotify
// handlers, on the players' scripting objects in memory and the manual clock.
#include "Async/tests/ManualClock.h"
#include "NowPlaying/Sources/PlayerApp.h"
#include "NowPlaying/Sources/ScriptablePlayerHandlers.h"
#include "Platform/Mpris/ArtworkLoader.h"
#include "Platform/Mpris/tests/FakeSystemPlayers.h"
#include "Platform/ScriptablePlayer/tests/FakeScriptableApplications.h"
#include "TestSupport/StreamRecorder.h"
#include "TestSupport/TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;

namespace {
// One fixed instant, returned by every now function the tests hand out, so an item's timestamp can
// be compared exactly.
const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

// Members are built in the order they are declared, so clock has to stay above artwork, which
// takes it in its initializer. The two applications are shared pointers: a handler and the test
// hold the same object, and a test can change the track, the state or running while the handler is
// in use.
struct PlayerSourcesTest : ::testing::Test {
    ManualClock clock;
    FakeSystemPlayers systemPlayers;
    ArtworkLoader artwork{clock};
    std::shared_ptr<FakeMusicApplication> music = std::make_shared<FakeMusicApplication>();
    std::shared_ptr<FakeSpotifyApplication> spotify = std::make_shared<FakeSpotifyApplication>();
    // Raised once for each call of the systemStream function, so a test can tell how often a
    // system stream was asked for.
    int systemStreams = 0;

    // The functions returned capture this, and the pointers lead to members, so the result must
    // not be used after the fixture is gone. With musicExists false the Music function gives null,
    // which is how a missing application looks to the player list.
    PlayerSources sources(bool musicExists = true)
    {
        PlayerSources s;
        s.applications = ScriptableApplications{
            [this, musicExists]() -> std::shared_ptr<MusicApplication> { return musicExists ? music : nullptr; },
            [this]() -> std::shared_ptr<SpotifyApplication> { return spotify; }};
        // The default stream is enough here, as the tests that use these sources count the calls
        // and read no items from it.
        s.systemStream = [this] {
            ++systemStreams;
            return NowPlayingItemStream();
        };
        s.systemPlayers = &systemPlayers;
        s.artwork = &artwork;
        s.clock = &clock;
        s.now = [] { return now; };
        return s;
    }
};

// Keeps the order of the list, so comparing the result checks which players are there and in what
// order.
std::vector<PlayerApp::Source> sourcesOf(const std::vector<PlayerApp> &list)
{
    std::vector<PlayerApp::Source> result;
    for (const PlayerApp &p : list)
        result.push_back(p.source);
    return result;
}
} // namespace

TEST_F(PlayerSourcesTest, TheListFollowsTheTwoSettings)
{
    using S = PlayerApp::Source;
    const auto both = ScriptablePlayerApp::of({ScriptablePlayerApp::appleMusic, ScriptablePlayerApp::spotify});
    struct Case {
        bool useScriptablePlayers;
        ScriptablePlayerApp apps;
        bool musicExists;
        std::vector<S> expected;
    };
    // With the first setting off, the chosen apps make no difference and the system player is the
    // one entry. With it on, the system player is never added, even when the list ends up empty:
    // no apps chosen, or Music chosen but absent, both give an empty list. When both apps are
    // there, Music comes before Spotify.
    const std::vector<Case> cases = {
        {false, both, true, {S::system}},
        {false, ScriptablePlayerApp(), true, {S::system}},
        {true, ScriptablePlayerApp(), true, {}},
        {true, both, true, {S::music, S::spotify}},
        {true, both, false, {S::spotify}}, // no Music app here
        {true, ScriptablePlayerApp::appleMusic, false, {}},
        {true, ScriptablePlayerApp::spotify, true, {S::spotify}},
    };
    for (const Case &c : cases) {
        const auto list = players(c.useScriptablePlayers, c.apps, sources(c.musicExists));
        // The row's three inputs are printed on a failure, as the loop would not otherwise show
        // which row it was.
        EXPECT_EQ(sourcesOf(list), c.expected) << c.useScriptablePlayers << " " << c.apps.rawValue << " " << c.musicExists;
    }
    // The count runs over the whole table. Two of the seven rows have the first setting off, so 2
    // means the other five asked for no system stream.
    EXPECT_EQ(systemStreams, 2);
    EXPECT_EQ(ScriptableApplications::system().music(), nullptr) << "no Music app on Linux";
}

TEST_F(PlayerSourcesTest, TheSystemPlayersCommandsGoToTheSystemAndItKnowsNoPosition)
{
    // The apps are empty and the first setting is off, so the list holds exactly the system player
    // and index 0 exists.
    const auto list = players(false, ScriptablePlayerApp(), sources());
    list[0].handler->send(PlayerCommand::nextTrack());
    EXPECT_EQ(systemPlayers.calls, QStringList{"Next"});
    EXPECT_EQ(list[0].handler->playerPosition(), std::nullopt);
}

// ---- The scripting-bridge stream ----

namespace {
// Reads a test answers by hand.
struct ManualReader {
    // Callbacks of the reads still open, oldest first.
    std::vector<std::function<void(std::optional<NowPlayingItem>)>> pending;
    int reads = 0;
    ItemReader reader()
    {
        // The function captures this, so the ManualReader has to outlive the stream that reads
        // through it. The subscription returned is a default one: dropping it leaves the callback
        // in pending.
        return [this](std::function<void(std::optional<NowPlayingItem>)> done) {
            ++reads;
            pending.push_back(std::move(done));
            return Subscription();
        };
    }
    void answer(qint64 id)
    {
        // The callback is moved out and erased before it is called, because calling it can start
        // the next read at once, and that read appends to pending. Running it in place would let
        // the vector move its elements under a running function. There must be an open read, since
        // front() on an empty vector is undefined.
        auto done = pending.front();
        pending.erase(pending.begin());
        done(NowPlayingItem::make(id, true));
    }
};

// Reduces items to their ids and keeps an absent item as nullopt, so a "nothing plays" element
// still counts in a comparison.
std::vector<std::optional<qint64>> ids(const std::vector<std::optional<NowPlayingItem>> &items)
{
    std::vector<std::optional<qint64>> result;
    for (const auto &i : items)
        result.push_back(i ? std::optional(i->id) : std::nullopt);
    return result;
}
} // namespace

TEST(ScriptablePlayerStream, StoppedYieldsNoneWithoutAReadAndAnythingElseReads)
{
    Channel<QVariantMap> notifications;
    ManualReader reader;
    test::Recorder<std::optional<NowPlayingItem>> items;
    auto sub = items.subscribe(scriptingBridgeStream(notifications.stream(), reader.reader()));
    EXPECT_EQ(reader.reads, 1) << "the current item before any notification";
    reader.answer(1);

    // The match is exact, in key, type and case. Only the string "Stopped" under playerStateKey
    // skips the read; "stopped", the number 0, an empty map and the same word under another key
    // all lead to a read.
    const std::vector<std::pair<QVariantMap, bool>> cases = {
        {{{playerStateKey, "Stopped"}}, false}, {{{playerStateKey, "stopped"}}, true},
        {{{playerStateKey, "Playing"}}, true},  {{}, true},
        {{{playerStateKey, 0}}, true},          {{{"Other", "Stopped"}}, true},
    };
    // Starts with the answer to the first read. The stop then adds a none, and the five other
    // notifications are answered with 2 to 6, so the whole run must be 1, none, 2, 3, 4, 5, 6.
    std::vector<std::optional<qint64>> expected = {1};
    qint64 next = 2;
    for (const auto &[userInfo, reads] : cases) {
        const int before = reader.reads;
        notifications.send(userInfo);
        // Checked before the answer is given, so it shows that the notification itself started the
        // read, or did not.
        EXPECT_EQ(reader.reads, before + (reads ? 1 : 0)) << userInfo.value(playerStateKey).toString().toStdString();
        if (reads) {
            reader.answer(next);
            expected.push_back(next++);
        } else {
            expected.push_back(std::nullopt);
        }
    }
    EXPECT_EQ(ids(items.values), expected);
}

TEST(ScriptablePlayerStream, NotificationsDuringAReadWaitTheirTurnAndEachGivesOneElement)
{
    Channel<QVariantMap> notifications;
    ManualReader reader;
    test::Recorder<std::optional<NowPlayingItem>> items;
    auto sub = items.subscribe(scriptingBridgeStream(notifications.stream(), reader.reader()));
    // All three arrive while the first read is still open. They have to be kept in order and not
    // merged, or the elements would be fewer than the notifications.
    notifications.send({});
    notifications.send({{playerStateKey, "Stopped"}});
    notifications.send({});
    EXPECT_EQ(reader.reads, 1) << "one read at a time";
    reader.answer(1);
    EXPECT_EQ(reader.reads, 2);
    // This one answer moves the queue on by two: the item 2 goes out, the queued stop yields its
    // none without a read, and the third notification starts read 3.
    reader.answer(2);
    EXPECT_EQ(reader.reads, 3) << "the stop waited its turn, then the next read";
    reader.answer(3);
    EXPECT_EQ(ids(items.values), (std::vector<std::optional<qint64>>{1, 2, std::nullopt, 3}));

    // Nothing is open or queued at this point, so the end of the notifications ends the stream at
    // once, and exactly once.
    notifications.finish();
    EXPECT_EQ(items.finished, 1);
}

// ---- The handlers ----

TEST_F(PlayerSourcesTest, MusicWaitsForLateArtworkAndCommandsOnlyWhileItRuns)
{
    // The artwork list is present but empty, the state in which the handler goes on asking.
    music->track
        = MusicTrack{42, QString("Song"), QString("Artist"), QString("Album"), 200.0, std::vector<MusicArtwork>{}};
    music->position = 12.0;
    music->state = PlayerStateCode::playing;
    AppleMusicHandler handler(music, clock, [] { return now; });
    // The outer optional tells whether the callback ran at all, the inner one whether it brought
    // an item. A single optional could not tell "still waiting" from "nothing plays".
    std::optional<std::optional<NowPlayingItem>> result;
    auto read = handler.currentItem([&](std::optional<NowPlayingItem> item) { result = item; });
    clock.advance(0.35);
    EXPECT_FALSE(result) << "still waiting for artwork";
    QImage cover(4, 4, QImage::Format_RGB32);
    cover.fill(Qt::red);
    // The cover turns up in the middle of the wait. The handler has to look at the track again to
    // see it, as nothing notifies it.
    music->track->artworks = std::vector<MusicArtwork>{MusicArtwork{cover}};
    clock.advance(0.1);
    clock.advance(0.1);
    ASSERT_TRUE(result && *result);
    const NowPlayingItem &item = **result;
    EXPECT_EQ(item.id, 42);
    EXPECT_EQ(item.title, "Song");
    EXPECT_EQ(item.elapsedTime, 12.0);
    EXPECT_EQ(item.timestamp, now);
    EXPECT_TRUE(item.isPlaying);
    EXPECT_EQ(item.client, NowPlayingClient(AppleMusicHandler::bundleIdentifier));
    // "0" is the id of an item without artwork, as the second read below shows, so any other value
    // means the cover arrived.
    EXPECT_NE(item.artworkID, "0");

    // Without artwork it gives up after ten reads.
    music->track->artworks = std::vector<MusicArtwork>{};
    // Cleared so that the old item can't pass for the answer to the next read.
    result.reset();
    const int before = music->trackReads;
    read = handler.currentItem([&](std::optional<NowPlayingItem> i) { result = i; });
    clock.advance(5.0);
    ASSERT_TRUE(result && *result);
    EXPECT_EQ((*result)->artworkID, "0");
    // Counted from before the read. The bound of 11 allows one track read beside the ten tries;
    // without a limit, five seconds of waiting would go on adding reads.
    EXPECT_LE(music->trackReads - before, 11);

    handler.send(PlayerCommand::repeatMode(NowPlayingItem::RepeatMode::repeatOne));
    handler.send(PlayerCommand::setTime(30));
    // From here on the application is not running. The playPause below must leave no entry in
    // commands, and the position is unknown although the fake still has one.
    music->running = false;
    handler.send(PlayerCommand::playPause());
    EXPECT_EQ(music->commands, (QStringList{"setSongRepeat kRp1", "setPlayerPosition 30"}));
    EXPECT_EQ(handler.playerPosition(), std::nullopt);
    result.reset();
    read = handler.currentItem([&](std::optional<NowPlayingItem> i) { result = i; });
    // No time passes here: an application that isn't running is answered at once, without the
    // artwork wait.
    clock.runDue();
    ASSERT_TRUE(result);
    EXPECT_FALSE(*result) << "a Music that doesn't run plays nothing";
}

TEST_F(PlayerSourcesTest, SpotifyReadsItsTrackAndDownloadsOnlyWebArtwork)
{
    QTemporaryDir folder;
    QImage cover(4, 4, QImage::Format_RGB32);
    cover.fill(Qt::blue);
    // A real, readable picture. If the item still has no image, the reason is the kind of address
    // and not a file that failed to load.
    const QString file = folder.filePath("cover.png");
    ASSERT_TRUE(cover.save(file));
    // The duration is given in milliseconds: 180500 has to come out as 180.5 seconds.
    spotify->track = SpotifyTrack{QString("spotify:track:1"), QString("Song"), QString("Artist"),
                                  QString("Album"),           180500,          QUrl::fromLocalFile(file).toString()};
    spotify->position = 3.0;
    spotify->state = PlayerStateCode::paused;
    SpotifyHandler handler(spotify, artwork, clock, [] { return now; });
    std::optional<std::optional<NowPlayingItem>> result;
    auto read = handler.currentItem([&](std::optional<NowPlayingItem> item) { result = item; });
    clock.runDue();
    // The clock's due work alone need not complete the read, so the wait lets the event loop run
    // until the callback has come.
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(*result);
    EXPECT_EQ((*result)->title, "Song");
    EXPECT_EQ((*result)->duration, 180.5);
    EXPECT_FALSE((*result)->isPlaying);
    // Either form passes: no artwork at all, or artwork that carries no image.
    EXPECT_TRUE(!(*result)->artwork || !(*result)->artwork->image) << "a file the player names is no artwork";
    EXPECT_EQ((*result)->client, NowPlayingClient(SpotifyHandler::bundleIdentifier));

    // Spotify's repeat is a yes or no, so repeatAll is sent as true.
    handler.send(PlayerCommand::repeatMode(NowPlayingItem::RepeatMode::repeatAll));
    handler.send(PlayerCommand::previousTrack());
    spotify->running = false;
    // Sent after running went false, so it must be missing from the commands compared below.
    handler.send(PlayerCommand::nextTrack());
    EXPECT_EQ(spotify->commands, (QStringList{"setRepeating true", "previousTrack"}));
}
