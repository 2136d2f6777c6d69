/*
 * Builds player states from property maps and checks the NowPlayingItem that fromPlayer() makes of
 * each. Properties and metadata become fields, the title, artist and album decide the id, and
 * picture bytes, which are set on the state separately, become a recompressed artwork. The last
 * test leaves players aside and checks how a title is shortened.
 */
#include "MediaBridge/NowPlayingItem.h"
#include "Platform/Mpris/MprisPlayerState.h"
#include "Platform/Mpris/tests/TestPlayers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvane;

namespace {
// One moment for all the states, so that a test can expect it back as the item's timestamp.
const QDateTime readAt = QDateTime::currentDateTimeUtc();

MprisPlayerState playerWith(const QVariantMap &properties)
{
    return test::playerState(properties, readAt);
}
} // namespace

TEST(NowPlayingItemFromPlayer, APlayerThatSaidNothingGivesAStoppedItemWithItsIdAndApp)
{
    const NowPlayingItem item = NowPlayingItem::fromPlayer(playerWith({}));
    EXPECT_EQ(item.shuffle, false);
    EXPECT_EQ(item.isMusicApp, false);
    EXPECT_FALSE(item.isPlaying);
    // The speed is a present 0.0, not missing as in an item made from an empty info.
    EXPECT_EQ(item.playbackSpeed, 0.0);
    EXPECT_EQ(item.client, NowPlayingClient("test"));
    EXPECT_FALSE(item.artist || item.title || item.album || item.artwork || item.duration || item.elapsedTime
                 || item.genre || item.totalTrackCount || item.trackNumber || item.totalQueueCount || item.timestamp
                 || item.repeat || item.artworkID);
    EXPECT_EQ(item.id, NowPlayingItem::fromPlayer(MprisPlayerState()).id);
}

TEST(NowPlayingItemFromPlayer, MetadataAndPropertiesBecomeTheFields)
{
    // Length and position are in microseconds and become seconds: 200,500,000 is 200.5 and
    // 12,250,000 is 12.25. Several artists are joined with a comma and a space.
    const QVariantMap metadata = {{"xesam:title", "Title"},
                                  {"xesam:artist", QStringList{"A", "B"}},
                                  {"xesam:album", "Album"},
                                  {"xesam:genre", QStringList{"Rock"}},
                                  {"xesam:trackNumber", 4},
                                  {"mpris:length", qlonglong(200'500'000)},
                                  {"mpris:artUrl", "file:///cover.png"}};
    MprisPlayerState player = playerWith(
        {{"Metadata", metadata}, {"PlaybackStatus", "Playing"}, {"Rate", 1.5}, {"Position", qlonglong(12'250'000)}});
    player.pid = 4711;
    // The desktop entry becomes the client id; the state without one gave "test" above.
    player.desktopEntry = "org.videolan.VLC";
    NowPlayingItem item = NowPlayingItem::fromPlayer(player);
    EXPECT_EQ(item.title, "Title");
    EXPECT_EQ(item.artist, "A, B");
    EXPECT_EQ(item.album, "Album");
    EXPECT_EQ(item.genre, "Rock");
    EXPECT_EQ(item.trackNumber, 4);
    EXPECT_EQ(item.duration, 200.5);
    EXPECT_EQ(item.elapsedTime, 12.25);
    EXPECT_EQ(item.timestamp, readAt);
    EXPECT_EQ(item.playbackSpeed, 1.5);
    EXPECT_TRUE(item.isPlaying);
    EXPECT_EQ(item.client, NowPlayingClient("org.videolan.VLC", std::nullopt, 4711));
    EXPECT_FALSE(item.artwork || item.artworkID) << "not loaded yet";

    // The picture and its id (the art URL) come together.
    player.artwork = test::imageBytes(test::testCover());
    // The item does not follow the state, so it has to be made again once the bytes are there.
    item = NowPlayingItem::fromPlayer(player);
    EXPECT_TRUE(item.artwork && item.artwork->image);
    EXPECT_EQ(item.artworkID, "file:///cover.png");
}

TEST(NowPlayingItemFromPlayer, ModesAndTheSpeed)
{
    struct Case {
        QVariantMap properties;
        bool shuffle;
        std::optional<NowPlayingItem::RepeatMode> repeat;
        bool isPlaying;
        double speed;
    };
    using R = NowPlayingItem::RepeatMode;
    // The speed combines two properties: the rate counts only while playing and is 1.0 if none is
    // given, so a paused player with rate 2.0 gives 0.0. A missing LoopStatus leaves repeat empty,
    // which is not the same as disabled, whereas a missing Shuffle reads as false.
    const std::vector<Case> cases = {
        {{{"Shuffle", true}}, true, {}, false, 0.0},
        {{{"Shuffle", false}}, false, {}, false, 0.0},
        {{{"LoopStatus", "None"}}, false, R::disabled, false, 0.0},
        {{{"LoopStatus", "Playlist"}}, false, R::repeatAll, false, 0.0},
        {{{"LoopStatus", "Track"}}, false, R::repeatOne, false, 0.0},
        {{{"PlaybackStatus", "Playing"}}, false, {}, true, 1.0},
        {{{"PlaybackStatus", "Playing"}, {"Rate", 2.0}}, false, {}, true, 2.0},
        {{{"PlaybackStatus", "Paused"}, {"Rate", 2.0}}, false, {}, false, 0.0},
        {{{"PlaybackStatus", "Stopped"}}, false, {}, false, 0.0},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const NowPlayingItem item = NowPlayingItem::fromPlayer(playerWith(cases[i].properties));
        EXPECT_EQ(item.shuffle, cases[i].shuffle) << i;
        EXPECT_EQ(item.repeat, cases[i].repeat) << i;
        EXPECT_EQ(item.isPlaying, cases[i].isPlaying) << i;
        EXPECT_EQ(item.playbackSpeed, cases[i].speed) << i;
    }
}

TEST(NowPlayingItemFromPlayer, TheIdFollowsTitleArtistAndAlbumOnly)
{
    const auto idOf = [](const QVariantMap &metadata) {
        return NowPlayingItem::fromPlayer(playerWith({{"Metadata", metadata}})).id;
    };
    const QVariantMap a = {{"xesam:title", "T"}, {"xesam:artist", "A"}, {"xesam:album", "B"}, {"mpris:length", 100}};
    QVariantMap sameTrack = a;
    // A length that changes while a track plays must not make it look like a new track.
    sameTrack["mpris:length"] = 300;
    QVariantMap otherAlbum = a;
    otherAlbum["xesam:album"] = "C";
    // The same three texts as in a: an id that ignored which field a text stands in would not tell
    // them apart.
    const QVariantMap moved = {{"xesam:title", "A"}, {"xesam:artist", "T"}, {"xesam:album", "B"}};
    const QVariantMap missingAlbum = {{"xesam:title", "T"}, {"xesam:artist", "A"}};
    const QVariantMap emptyAlbum = {{"xesam:title", "T"}, {"xesam:artist", "A"}, {"xesam:album", ""}};
    const qint64 id = idOf(a);
    EXPECT_EQ(idOf(sameTrack), id);
    EXPECT_NE(idOf(otherAlbum), id);
    EXPECT_NE(idOf(moved), id) << "texts swapped between fields";
    // An absent album and an empty one must stay distinguishable in the id.
    EXPECT_NE(idOf(missingAlbum), idOf(emptyAlbum));
}

TEST(NowPlayingItemFromPlayer, ArtworkIsRecompressedOrLeftOut)
{
    QImage cover(40, 30, QImage::Format_RGB32);
    cover.fill(QColor(0, 120, 255));
    MprisPlayerState player = playerWith({{"Metadata", QVariantMap{{"mpris:artUrl", "file:///c.png"}}}});
    player.artwork = test::imageBytes(cover);
    const NowPlayingItem item = NowPlayingItem::fromPlayer(player);
    ASSERT_TRUE(item.artwork && item.artwork->image);
    EXPECT_EQ(item.artwork->image->image().size(), QSize(40, 30));
    // A single flat colour survives JPEG nearly unchanged, so one pixel in the middle, with a
    // tolerance of 12, is enough to check it.
    const QColor middle = item.artwork->image->image().pixelColor(20, 15);
    EXPECT_NEAR(middle.blue(), 255, 12);
    EXPECT_NEAR(middle.green(), 120, 12);

    // Unreadable bytes cost only the picture. The artwork id stays, because it depends on there
    // being bytes and not on their being readable.
    player.artwork = QByteArray("not a picture");
    const NowPlayingItem broken = NowPlayingItem::fromPlayer(player);
    EXPECT_FALSE(broken.artwork);
    EXPECT_EQ(broken.artworkID, "file:///c.png") << "half an artwork, which the streams drop";

    // The recompression is JPEG at quality 0.5.
    const auto recompressed = MediaImage(cover).recompressed(0.5);
    ASSERT_TRUE(recompressed);
    EXPECT_EQ(recompressed->image().size(), cover.size());
    EXPECT_FALSE(MediaImage(QImage()).recompressed(0.5));
}

TEST(NowPlayingItemFromPlayer, ShortenedTitles)
{
    // Parentheses are cut from the first opening one to the last closing one, so "A (b) c (d)"
    // loses the c as well. Square brackets are cut apart from them: "Title [Deluxe] - Part (2)"
    // keeps the dash and "Part", with both spaces that stood around "[Deluxe]". A bracket that is
    // not closed stays.
    const std::vector<std::pair<std::optional<QString>, QString>> cases = {
        {QString("Song (Live)"), "Song"},
        {QString("A (b) c (d)"), "A"},
        {QString("Title [Deluxe] - Part (2)"), "Title  - Part"},
        {QString("  [Intro]  "), ""},
        {QString("Song (Live"), "Song (Live"},
        {QString("Song ([Bonus] Mix) [x]"), "Song"},
        {QString("\tSong\u00a0"), "Song"},
        {QString("A (x\ny) B"), "A (x\ny) B"}, // a pair split by a line break stays
        {QString("Song\n"), "Song\n"}, // line breaks are not trimmed
        {std::nullopt, ""},
    };
    for (const auto &[title, shortened] : cases) {
        NowPlayingItem item;
        item.title = title;
        EXPECT_EQ(item.shortenedTitle(), shortened) << title.value_or("(none)").toStdString();
    }
}
