#include "Async/tests/ManualClock.h"
#include "MediaBridge/NowPlayingStreams.h"
#include "Platform/Mpris/tests/FakeSystemPlayers.h"
#include "Platform/Mpris/tests/TestPlayers.h"
#include "TestSupport/StreamRecorder.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvane;

namespace {
// mpv playing a 200 s track at 10 s, read now.
MprisPlayerState track(const QString &title, const QString &status = "Playing")
{
    MprisPlayerState player;
    player.busName = "org.mpris.MediaPlayer2.mpv";
    player.pid = 100;
    applyPlayerProperties(
        player,
        {{"Metadata",
          QVariantMap{{"xesam:title", title}, {"xesam:artist", "Artist"}, {"mpris:length", qlonglong(200'000'000)}}},
         {"PlaybackStatus", status},
         {"Position", qlonglong(10'000'000)}},
        QDateTime::currentDateTimeUtc());
    return player;
}

// With artwork, its URL and the position: nothing to wait for.
MprisPlayerState completeTrack(const QString &title)
{
    MprisPlayerState player = track(title);
    player.metadata.insert("mpris:artUrl", title + "-art");
    player.artwork = test::imageBytes(test::testCover());
    return player;
}

struct StreamsTest : ::testing::Test {
    ManualClock clock;
    FakeSystemPlayers players;
    test::Recorder<std::optional<NowPlayingItem>> items;
    Subscription subscription;

    void start()
    {
        subscription = items.subscribe(nowPlayingItems(players.nowPlaying(), clock));
        clock.runDue();
    }
    // A change: the now-playing player is now `player` (none: no player).
    void change(std::optional<MprisPlayerState> player)
    {
        players.set(std::move(player));
        clock.runDue();
    }
    std::optional<QString> lastTitle() const
    {
        return items.values.empty() || !items.values.back() ? std::nullopt : items.values.back()->title;
    }
    // Each element as its title (or "nil") and, for items, "+" playing or "-" not.
    QStringList seen() const
    {
        QStringList list;
        for (const auto &item : items.values)
            list << (item ? item->title.value_or("") + (item->isPlaying ? "+" : "-") : QString("nil"));
        return list;
    }
};
} // namespace

TEST_F(StreamsTest, TheFirstElementIsWhatPlaysWithItsAppAtOnce)
{
    players.current = track("Now");
    start();
    ASSERT_EQ(items.values.size(), 1u);
    ASSERT_TRUE(items.values[0]);
    EXPECT_EQ(items.values[0]->title, "Now");
    EXPECT_EQ(items.values[0]->client, NowPlayingClient("mpv", std::nullopt, 100));
}

TEST_F(StreamsTest, NothingPlayingAtTheStartIsNil)
{
    start();
    EXPECT_EQ(seen(), QStringList{"nil"});
}

// The player going is a change of play state (at once, the last item
// paused) and, a second later, nil, unless another change comes first.
TEST_F(StreamsTest, NilComesOneSecondAfterThePlayerWentUnlessAnotherChangeComes)
{
    players.current = track("A");
    start();
    change(std::nullopt);
    EXPECT_EQ(seen(), (QStringList{"A+", "A-"}));
    clock.advance(0.999);
    EXPECT_EQ(items.values.size(), 2u);
    clock.advance(0.001);
    EXPECT_EQ(seen(), (QStringList{"A+", "A-", "nil"}));

    change(track("B")); // at once: nothing was sent since, so B as it is
    clock.advance(0.5);
    change(std::nullopt);
    clock.advance(0.7);
    change(track("C"));
    clock.advance(0.5);
    EXPECT_EQ(seen(), (QStringList{"A+", "A-", "nil", "B+", "B+", "B-", "B+", "C+"}))
        << "the nil between B and C was cancelled";
}

TEST_F(StreamsTest, IncompleteItemsWaitHalfASecondForTheNextChange)
{
    players.current = track("Start");
    start();
    change(track("First"));
    clock.advance(0.3);
    change(track("Second"));
    clock.advance(0.499);
    EXPECT_EQ(items.values.size(), 1u);
    clock.advance(0.001);
    EXPECT_EQ(seen(), (QStringList{"Start+", "Second+"}));
}

TEST_F(StreamsTest, ACompleteItemGoesAtOnceAndCancelsTheWaitingOnes)
{
    players.current = track("Start");
    start();
    change(track("One"));
    change(track("Two"));
    change(completeTrack("Complete"));
    EXPECT_EQ(seen(), (QStringList{"Start+", "Complete+"}));
    clock.advance(2.0);
    EXPECT_EQ(items.values.size(), 2u);
}

TEST_F(StreamsTest, TimingIsFilledInFromTheLastItemWithTheSameId)
{
    players.current = track("Start"); // the first element takes no part in the memory
    start();
    change(completeTrack("Song"));
    MprisPlayerState noDuration = completeTrack("Song");
    noDuration.metadata.remove("mpris:length");
    noDuration.metadata["mpris:artUrl"] = "Song-art-2"; // a change that passes duplicate removal
    change(noDuration);
    ASSERT_EQ(items.values.size(), 3u);
    EXPECT_EQ(items.values[2]->duration, 200.0);
    EXPECT_EQ(items.values[2]->elapsedTime, 10.0);

    // Only the position missing: both come from the memory.
    MprisPlayerState noPosition = completeTrack("Song");
    noPosition.position.reset();
    noPosition.metadata["mpris:length"] = qlonglong(999'000'000);
    change(noPosition);
    clock.advance(0.5); // without a position it is incomplete
    ASSERT_EQ(items.values.size(), 4u);
    EXPECT_EQ(items.values[3]->duration, 200.0);
    EXPECT_EQ(items.values[3]->elapsedTime, 10.0);
    EXPECT_EQ(items.values[3]->artworkID, "Song-art");

    // Another track keeps its missing values.
    MprisPlayerState other = track("Other");
    other.metadata.remove("mpris:length");
    change(other);
    clock.advance(0.5);
    ASSERT_EQ(items.values.size(), 5u);
    EXPECT_EQ(items.values[4]->title, "Other");
    EXPECT_FALSE(items.values[4]->duration);
    EXPECT_EQ(items.values[4]->elapsedTime, 10.0);
}

TEST_F(StreamsTest, ArtworkOnTheWayHoldsTheItemBack)
{
    players.current = track("Start");
    start();
    change(track("Waiting"));
    MprisPlayerState coming = track("Art coming");
    coming.metadata.insert("mpris:artUrl", "http://covers/1.png");
    coming.artworkLoading = true;
    change(coming);
    clock.advance(5.0);
    EXPECT_EQ(items.values.size(), 1u) << "the held item and the earlier waiting one both stay away";

    // The artwork arrives: the item is complete.
    coming.artworkLoading = false;
    coming.artwork = test::imageBytes(test::testCover());
    change(coming);
    EXPECT_EQ(seen(), (QStringList{"Start+", "Art coming+"}));
    EXPECT_EQ(items.values[1]->artworkID, "http://covers/1.png");
}

TEST_F(StreamsTest, HalfAnArtworkNeverReachesTheConsumerUnlessTheParentIsExempt)
{
    players.current = track("Start");
    start();
    MprisPlayerState broken = completeTrack("Broken picture");
    broken.artwork = QByteArray("not a picture");
    change(broken);
    clock.advance(1.0);
    EXPECT_EQ(items.values.size(), 1u);

    NowPlayingItem half = NowPlayingItem::make(1, true);
    half.artwork.reset();
    half.artworkID = "art";
    half.client = NowPlayingClient("tab");
    EXPECT_FALSE(passesArtworkFilter(half));
    half.client->parentId = artworkExemptParent;
    EXPECT_TRUE(passesArtworkFilter(half));
    EXPECT_TRUE(passesArtworkFilter(std::nullopt));
}

TEST_F(StreamsTest, RepeatsUnderTheSevenFieldEqualityPassOnce)
{
    players.current = track("Start");
    start();
    const MprisPlayerState song = completeTrack("Song");
    change(song);
    MprisPlayerState regenred = song;
    regenred.metadata["xesam:genre"] = "only the genre changed";
    change(regenred);
    EXPECT_EQ(items.values.size(), 2u);
    // nil, nil reaches the consumer once.
    change(std::nullopt);
    clock.advance(1.0);
    change(std::nullopt);
    clock.advance(1.0);
    EXPECT_EQ(seen(), (QStringList{"Start+", "Song+", "Song-", "nil"}));
}

// Paused a minute ago at 10 s: on resume the position goes on from 10 s
// now, not from a minute ago (the app would show 70 s until the next item).
TEST_F(StreamsTest, APlayStateGoesOutAtOnceWithThePositionCarried)
{
    MprisPlayerState paused = completeTrack("Song");
    applyPlayerProperties(paused, {{"PlaybackStatus", "Paused"}}, QDateTime::currentDateTimeUtc());
    paused.positionTime = QDateTime::currentDateTimeUtc().addSecs(-60);
    players.current = paused;
    start();
    ASSERT_EQ(seen(), QStringList{"Song-"});

    MprisPlayerState resumed = paused;
    resumed.playbackStatus = "Playing";
    resumed.positionTime = QDateTime::currentDateTimeUtc(); // read again with the change
    change(resumed);
    ASSERT_GE(items.values.size(), 2u);
    const NowPlayingItem resumedItem = *items.values[1];
    EXPECT_TRUE(resumedItem.isPlaying);
    EXPECT_EQ(resumedItem.elapsedTime, 10.0);
    ASSERT_TRUE(resumedItem.timestamp);
    EXPECT_LT(std::abs(resumedItem.timestamp->msecsTo(QDateTime::currentDateTimeUtc())), 5000);

    // Paused again a moment later: what played is carried, the clock stops.
    ASSERT_EQ(seen(), (QStringList{"Song-", "Song+", "Song+"})) << "the carried item, then the state's own";
    change(paused);
    ASSERT_EQ(seen(), (QStringList{"Song-", "Song+", "Song+", "Song-", "Song-"}));
    const NowPlayingItem &pausedAgain = *items.values[3];
    EXPECT_FALSE(pausedAgain.isPlaying);
    EXPECT_GE(*pausedAgain.elapsedTime, 10.0);
    EXPECT_LT(*pausedAgain.elapsedTime, 15.0);
    EXPECT_GE(*pausedAgain.timestamp, *resumedItem.timestamp);
}

TEST_F(StreamsTest, APlayStateBeforeAnyItemSendsTheStatesOwnItem)
{
    start();
    change(track("Asked"));
    EXPECT_EQ(seen(), (QStringList{"nil", "Asked+"})) << "at once, not after the wait of an incomplete item";
    // Not kept as the last item: the next play state takes the state's again.
    change(track("Asked", "Paused"));
    EXPECT_EQ(seen(), (QStringList{"nil", "Asked+", "Asked-"}));
    clock.advance(0.5);
    EXPECT_EQ(seen(), (QStringList{"nil", "Asked+", "Asked-", "Asked-"})) << "then the item itself";
}

TEST_F(StreamsTest, EachSubscriberHasItsOwnProducerUntilItLetsGo)
{
    players.current = track("Start");
    start();
    test::Recorder<std::optional<NowPlayingItem>> second;
    {
        auto other = second.subscribe(nowPlayingItems(players.nowPlaying(), clock));
        change(completeTrack("Both"));
        EXPECT_EQ(lastTitle(), "Both");
        EXPECT_EQ(second.values.size(), 2u);
    }
    change(completeTrack("First only"));
    EXPECT_EQ(lastTitle(), "First only");
    EXPECT_EQ(second.values.size(), 2u);
}
