#include "Async/tests/ManualClock.h"
#include "MediaBridge/MediaRemote.h"
#include "Platform/MediaRemote/tests/FakeMediaRemote.h"
#include "Platform/MediaRemote/tests/TestPlayers.h"
#include "TestSupport/StreamRecorder.h"

#include <gtest/gtest.h>

using namespace orvane;
namespace K = orvane::MediaRemoteKey;

namespace {
const MediaRemoteClientObject mpv{QString("mpv"), std::nullopt, 100};
const MediaRemoteClientObject exempt{QString("tab"), MediaRemote::artworkExemptBundleIdentifier, 101};

QByteArray coverPng()
{
    return test::imageBytes(test::testCover());
}

QVariantMap track(const QString &title)
{
    return {{K::title, title}, {K::artist, "Artist"}, {K::duration, 200.0}, {K::elapsedTime, 10.0}, {K::playbackRate, 1.0}};
}

// With artwork, its identifier and the elapsed time: nothing to wait for.
QVariantMap completeTrack(const QString &title)
{
    QVariantMap info = track(title);
    info.insert(K::artworkData, coverPng());
    info.insert(K::artworkIdentifier, title + "-art");
    return info;
}

struct StreamsTest : ::testing::Test {
    ManualClock clock;
    FakeMediaRemote fake{clock};
    MediaRemote remote{fake, clock};
    test::Recorder<std::optional<NowPlayingItem>> items;
    Subscription subscription;

    StreamsTest() { fake.registerForNowPlayingNotifications(); }

    void start()
    {
        subscription = items.subscribe(remote.playingMediaStream());
        clock.runDue();
    }
    // A change: the service now plays info (none: nothing) for client.
    void change(std::optional<QVariantMap> info, std::optional<MediaRemoteClientObject> client = mpv,
                bool artworkAnnounced = false)
    {
        fake.info = std::move(info);
        fake.queue = FakeMediaRemote::queueAnnouncingArtwork(artworkAnnounced);
        fake.postInfoDidChange(client ? FakeMediaRemote::userInfoFor(*client) : QVariantMap());
        clock.runDue();
    }
    std::optional<QString> lastTitle() const
    {
        return items.values.empty() || !items.values.back() ? std::nullopt : items.values.back()->title;
    }
};
} // namespace

TEST_F(StreamsTest, TheFirstElementIsWhatPlaysWithItsClientAtOnce)
{
    fake.info = track("Now");
    fake.client = mpv;
    start();
    ASSERT_EQ(items.values.size(), 1u);
    ASSERT_TRUE(items.values[0]);
    EXPECT_EQ(items.values[0]->title, "Now");
    EXPECT_EQ(items.values[0]->client, NowPlayingClient("mpv", std::nullopt, 100));
}

TEST_F(StreamsTest, NothingPlayingAtTheStartIsNil)
{
    start();
    EXPECT_EQ(items.values, (std::vector<std::optional<NowPlayingItem>>{std::nullopt}));
}

TEST_F(StreamsTest, NilComesOneSecondAfterTheLastChangeWithoutAClient)
{
    fake.info = track("A");
    fake.client = mpv;
    start();
    change(track("A"), std::nullopt);
    clock.advance(0.999);
    EXPECT_EQ(items.values.size(), 1u);
    clock.advance(0.001);
    ASSERT_EQ(items.values.size(), 2u);
    EXPECT_FALSE(items.values[1]);

    // A change whose item is gone also turns into nil after a second, unless
    // another change comes first.
    change(track("B"));
    clock.advance(0.5);
    change(std::nullopt);
    clock.advance(0.7);
    change(track("C"));
    clock.advance(0.5);
    EXPECT_EQ(lastTitle(), "C");
    EXPECT_EQ(items.values.size(), 4u); // nil, then B, then C: the nil in between was cancelled
}

TEST_F(StreamsTest, IncompleteItemsWaitHalfASecondForTheNextChange)
{
    start();
    change(track("First"));
    clock.advance(0.3);
    change(track("Second"));
    clock.advance(0.499);
    EXPECT_EQ(items.values.size(), 1u);
    clock.advance(0.001);
    ASSERT_EQ(items.values.size(), 2u);
    EXPECT_EQ(lastTitle(), "Second");
}

TEST_F(StreamsTest, ACompleteItemGoesAtOnceAndCancelsTheWaitingOne)
{
    start();
    change(track("Waiting"));
    change(completeTrack("Complete"));
    ASSERT_EQ(items.values.size(), 2u);
    EXPECT_EQ(lastTitle(), "Complete");
    clock.advance(2.0);
    EXPECT_EQ(items.values.size(), 2u);
}

TEST_F(StreamsTest, TimingIsFilledInFromTheLastItemWithTheSameId)
{
    start(); // nil: the first element takes no part in the memory
    change(completeTrack("Song"));
    QVariantMap noDuration = completeTrack("Song");
    noDuration.remove(K::duration);
    noDuration[K::artworkIdentifier] = "Song-art-2"; // a change that passes duplicate removal
    change(noDuration);
    ASSERT_EQ(items.values.size(), 3u);
    EXPECT_EQ(items.values[2]->duration, 200.0);
    EXPECT_EQ(items.values[2]->elapsedTime, 10.0);

    // Only the elapsed time missing: both come from the memory.
    QVariantMap noElapsed = completeTrack("Song");
    noElapsed.remove(K::elapsedTime);
    noElapsed[K::duration] = 999.0;
    change(noElapsed);
    clock.advance(0.5); // without elapsed time it is incomplete
    ASSERT_EQ(items.values.size(), 4u);
    EXPECT_EQ(items.values[3]->duration, 200.0);
    EXPECT_EQ(items.values[3]->elapsedTime, 10.0);
    EXPECT_EQ(items.values[3]->artworkID, "Song-art");

    // Another track keeps its missing values.
    QVariantMap other = track("Other");
    other.remove(K::duration);
    change(other);
    clock.advance(0.5);
    ASSERT_EQ(items.values.size(), 5u);
    EXPECT_EQ(items.values[4]->title, "Other");
    EXPECT_FALSE(items.values[4]->duration);
    EXPECT_EQ(items.values[4]->elapsedTime, 10.0);
}

TEST_F(StreamsTest, AnnouncedArtworkHoldsTheItemBackUnlessTheParentIsExempt)
{
    start();
    change(track("Waiting"));
    change(track("Art coming"), mpv, true);
    clock.advance(5.0);
    EXPECT_EQ(items.values.size(), 1u) << "the held item and the earlier waiting one both stay away";

    // The same announcement from the exempt app's player goes on.
    change(track("Exempt"), exempt, true);
    clock.advance(0.5);
    EXPECT_EQ(lastTitle(), "Exempt");

    // The artwork arrives: the item is complete.
    change(completeTrack("Art coming"), mpv, false);
    EXPECT_EQ(lastTitle(), "Art coming");
}

TEST_F(StreamsTest, HalfAnArtworkNeverReachesTheConsumerUnlessTheParentIsExempt)
{
    start();
    QVariantMap pictureOnly = completeTrack("Picture only");
    pictureOnly.remove(K::artworkIdentifier);
    QVariantMap idOnly = completeTrack("Id only");
    idOnly.remove(K::artworkData);
    for (const auto &info : {pictureOnly, idOnly}) {
        change(info);
        clock.advance(1.0);
    }
    EXPECT_EQ(items.values.size(), 1u);
    change(idOnly, exempt);
    clock.advance(0.5);
    EXPECT_EQ(lastTitle(), "Id only");
}

TEST_F(StreamsTest, RepeatsUnderTheSevenFieldEqualityPassOnce)
{
    start();
    change(completeTrack("Song"));
    QVariantMap retitled = completeTrack("Song");
    retitled[K::genre] = "only the genre changed";
    change(retitled);
    EXPECT_EQ(items.values.size(), 2u);
    // nil, nil reaches the consumer once.
    change(std::nullopt, std::nullopt);
    clock.advance(1.0);
    change(std::nullopt, std::nullopt);
    clock.advance(1.0);
    EXPECT_EQ(items.values.size(), 3u);
    EXPECT_FALSE(items.values.back());
}

TEST_F(StreamsTest, ChangesAreTakenInOrderOneAtATime)
{
    start();
    // Three changes before the service answers any query: each is read in
    // turn, and only the complete last one is delivered.
    fake.queue = FakeMediaRemote::queueAnnouncingArtwork(false);
    fake.info = track("One");
    fake.postInfoDidChange(FakeMediaRemote::userInfoFor(mpv));
    fake.info = track("Two");
    fake.postInfoDidChange(FakeMediaRemote::userInfoFor(mpv));
    fake.info = completeTrack("Three");
    fake.postInfoDidChange(FakeMediaRemote::userInfoFor(mpv));
    clock.runDue();
    EXPECT_EQ(fake.infoQueries, 4);
    clock.advance(1.0);
    EXPECT_EQ(lastTitle(), "Three");
    EXPECT_EQ(items.values.size(), 2u);
}

TEST_F(StreamsTest, EachSubscriberHasItsOwnProducerUntilItLetsGo)
{
    start();
    test::Recorder<std::optional<NowPlayingItem>> second;
    {
        auto other = second.subscribe(remote.playingMediaStream());
        clock.runDue();
        change(completeTrack("Both"));
        EXPECT_EQ(lastTitle(), "Both");
        EXPECT_EQ(second.values.size(), 2u);
    }
    change(completeTrack("First only"));
    EXPECT_EQ(lastTitle(), "First only");
    EXPECT_EQ(second.values.size(), 2u);
}
