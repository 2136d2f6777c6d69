/*
 * Checks the NowPlayingItem that fromInfo() makes of a map of now-playing values. Each key is read
 * on its own and in the kind it expects, so a wrong value costs its own field and not the item;
 * whether the item plays is derived from the playback rate. Title, artist and album decide the id,
 * and picture bytes are recompressed on the way in. The last test covers title shortening, which
 * needs no map.
 */
#include "MediaBridge/NowPlayingItem.h"
#include "Platform/MediaRemote/MediaRemoteFramework.h"
#include "Platform/MediaRemote/tests/TestPlayers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvane;
namespace K = orvane::MediaRemoteKey;

TEST(NowPlayingItemFromInfo, AnEmptyInfoGivesAPlayingItemWithItsId)
{
    const NowPlayingItem item = NowPlayingItem::fromInfo({});
    EXPECT_EQ(item.shuffle, false);
    EXPECT_EQ(item.isMusicApp, false);
    // No rate means playing, unlike an item from a player that said nothing; the speed itself
    // stays empty.
    EXPECT_TRUE(item.isPlaying);
    EXPECT_FALSE(item.artist || item.title || item.album || item.artwork || item.duration || item.elapsedTime
                 || item.genre || item.totalTrackCount || item.trackNumber || item.totalQueueCount || item.timestamp
                 || item.repeat || item.playbackSpeed || item.artworkID || item.client);
    EXPECT_EQ(item.id, NowPlayingItem::fromInfo({}).id);
}

TEST(NowPlayingItemFromInfo, FieldsByKeyAndKind)
{
    const QDateTime when = QDateTime::currentDateTimeUtc();
    // Counts are given both as int and as qint64, and both integer kinds are read.
    const QVariantMap info = {{K::artist, "Artist"},
                              {K::title, "Title"},
                              {K::album, "Album"},
                              {K::genre, "Genre"},
                              {K::totalTrackCount, qint64(10)},
                              {K::trackNumber, 3},
                              {K::totalQueueCount, qint64(99)},
                              {K::duration, 200.0},
                              {K::elapsedTime, 10.5},
                              {K::timestamp, when},
                              {K::artworkIdentifier, "art"},
                              {K::playbackRate, 1.0}};
    const NowPlayingItem item = NowPlayingItem::fromInfo(info);
    EXPECT_EQ(item.artist, "Artist");
    EXPECT_EQ(item.title, "Title");
    EXPECT_EQ(item.album, "Album");
    EXPECT_EQ(item.genre, "Genre");
    EXPECT_EQ(item.totalTrackCount, 10);
    EXPECT_EQ(item.trackNumber, 3);
    EXPECT_EQ(item.totalQueueCount, 99);
    EXPECT_EQ(item.duration, 200.0);
    EXPECT_EQ(item.elapsedTime, 10.5);
    EXPECT_EQ(item.timestamp, when);
    EXPECT_EQ(item.artworkID, "art");
    EXPECT_EQ(item.playbackSpeed, 1.0);

    // A value of another kind than its key expects counts as missing.
    const QVariantMap mistyped = {{K::artist, 5},
                                  {K::title, QStringList{"Title"}},
                                  {K::totalTrackCount, 10.0},
                                  {K::trackNumber, "3"},
                                  {K::duration, "200"},
                                  {K::elapsedTime, qint64(10)},
                                  {K::timestamp, 12.0},
                                  {K::artworkIdentifier, QByteArray("art")}};
    // Qt could convert several of these, such as "3" to 3 or 10.0 to 10, so the kind has to be
    // checked before the value is taken. An integer is refused for the elapsed time as well,
    // although the JSON decoder accepts one for the duration.
    const NowPlayingItem odd = NowPlayingItem::fromInfo(mistyped);
    EXPECT_FALSE(odd.artist || odd.title || odd.totalTrackCount || odd.trackNumber || odd.duration || odd.elapsedTime
                 || odd.timestamp || odd.artworkID);
}

TEST(NowPlayingItemFromInfo, NumberedModesAndTheRate)
{
    struct Case {
        QVariantMap info;
        bool shuffle;
        std::optional<NowPlayingItem::RepeatMode> repeat;
        bool isMusicApp;
        bool isPlaying;
        std::optional<double> speed;
    };
    using R = NowPlayingItem::RepeatMode;
    // Of the numbers tried, only 2 turns shuffle on, and only 1 marks a music app. Repeat is left
    // empty for 0 and 4, which lie outside its range. A rate of 0.0 is the one value here that
    // stops the item: a zero given as an integer or a text is of the wrong kind, counts as missing
    // and so leaves it playing.
    const std::vector<Case> cases = {
        {{{K::shuffleMode, 1}}, false, {}, false, true, {}},
        {{{K::shuffleMode, 3}}, false, {}, false, true, {}},
        {{{K::shuffleMode, 2}}, true, {}, false, true, {}},
        {{{K::repeatMode, 0}}, false, {}, false, true, {}},
        {{{K::repeatMode, 4}}, false, {}, false, true, {}},
        {{{K::repeatMode, 1}}, false, R::disabled, false, true, {}},
        {{{K::repeatMode, 3}}, false, R::repeatOne, false, true, {}},
        {{{K::isMusicApp, 1}}, false, {}, true, true, {}},
        {{{K::isMusicApp, 2}}, false, {}, false, true, {}},
        {{{K::playbackRate, 0.0}}, false, {}, false, false, 0.0},
        {{{K::playbackRate, 1.0}}, false, {}, false, true, 1.0},
        {{{K::playbackRate, "0"}}, false, {}, false, true, {}},
        {{{K::playbackRate, 0}}, false, {}, false, true, {}}, // an integer is no float
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const NowPlayingItem item = NowPlayingItem::fromInfo(cases[i].info);
        EXPECT_EQ(item.shuffle, cases[i].shuffle) << i;
        EXPECT_EQ(item.repeat, cases[i].repeat) << i;
        EXPECT_EQ(item.isMusicApp, cases[i].isMusicApp) << i;
        EXPECT_EQ(item.isPlaying, cases[i].isPlaying) << i;
        EXPECT_EQ(item.playbackSpeed, cases[i].speed) << i;
    }
    // A rate that is not a number counts as playing.
    const NowPlayingItem nan = NowPlayingItem::fromInfo({{K::playbackRate, std::nan("")}});
    // NaN is unequal to 0.0, so a comparison with zero takes it for playing. The value is kept as
    // it is; it takes withFiniteNumbersOnly() to remove it before encoding.
    EXPECT_TRUE(nan.isPlaying);
    EXPECT_TRUE(nan.playbackSpeed && std::isnan(*nan.playbackSpeed));
}

TEST(NowPlayingItemFromInfo, TheIdFollowsTitleArtistAndAlbumOnly)
{
    // The duration is in the map to show, through sameTrack, that it has no part in the id.
    const QVariantMap a = {{K::title, "T"}, {K::artist, "A"}, {K::album, "B"}, {K::duration, 100.0}};
    QVariantMap sameTrack = a;
    sameTrack[K::duration] = 300.0;
    QVariantMap otherAlbum = a;
    otherAlbum[K::album] = "C";
    QVariantMap moved = {{K::title, "A"}, {K::artist, "T"}, {K::album, "B"}}; // texts swapped between fields
    QVariantMap missingAlbum = {{K::title, "T"}, {K::artist, "A"}};
    QVariantMap emptyAlbum = {{K::title, "T"}, {K::artist, "A"}, {K::album, ""}};
    const qint64 id = NowPlayingItem::fromInfo(a).id;
    EXPECT_EQ(NowPlayingItem::fromInfo(sameTrack).id, id);
    EXPECT_NE(NowPlayingItem::fromInfo(otherAlbum).id, id);
    EXPECT_NE(NowPlayingItem::fromInfo(moved).id, id);
    // Missing and empty give different ids, so a missing album must not be replaced by an empty
    // text before the id is made.
    EXPECT_NE(NowPlayingItem::fromInfo(missingAlbum).id, NowPlayingItem::fromInfo(emptyAlbum).id);
}

TEST(NowPlayingItemFromInfo, ArtworkIsRecompressedOrLeftOut)
{
    QImage cover(40, 30, QImage::Format_RGB32);
    cover.fill(QColor(0, 120, 255));
    // No artwork identifier is given: the picture does not depend on one.
    const NowPlayingItem item = NowPlayingItem::fromInfo({{K::artworkData, test::imageBytes(cover)}});
    ASSERT_TRUE(item.artwork && item.artwork->image);
    EXPECT_EQ(item.artwork->image->image().size(), QSize(40, 30));
    // The picture was encoded again on the way in, so its pixels are close to the fill colour but
    // need not equal it.
    const QColor middle = item.artwork->image->image().pixelColor(20, 15);
    EXPECT_NEAR(middle.blue(), 255, 12);
    EXPECT_NEAR(middle.green(), 120, 12);

    // Bytes that are no picture and a value that is no byte array end the same way, without
    // artwork.
    EXPECT_FALSE(NowPlayingItem::fromInfo({{K::artworkData, QByteArray("not a picture")}}).artwork);
    EXPECT_FALSE(NowPlayingItem::fromInfo({{K::artworkData, QString("text")}}).artwork);

    // The recompression is JPEG at quality 0.5.
    const auto recompressed = MediaImage(cover).recompressed(0.5);
    ASSERT_TRUE(recompressed);
    EXPECT_EQ(recompressed->image().size(), cover.size());
    EXPECT_FALSE(MediaImage(QImage()).recompressed(0.5));
}

TEST(NowPlayingItemFromInfo, ShortenedTitles)
{
    // "Song ([Bonus] Mix) [x]" loses the parentheses with the brackets nested in them, the "[x]",
    // and then the spaces left at the end. Trimming has to follow the cuts, or "  [Intro]  " would
    // not end up empty. Tabs and no-break spaces are trimmed like spaces.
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
