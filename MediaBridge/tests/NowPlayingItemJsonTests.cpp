/*
 * Checks the JSON form in which items travel, from the accepted input to the exact bytes written.
 * Items are encoded with their picture as base64 TIFF and decoded back, and since equality looks
 * at a few fields only, the others are compared one by one. Further tests cover what a sender does
 * before encoding, dropping non-finite numbers and cutting long texts, and what a receiver relies
 * on: 64-bit ids, a size limit for pictures and a memo that spares repeated decoding.
 */
#include "MediaBridge/NowPlayingItem.h"
#include "Platform/Mpris/tests/TestPlayers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvane;

namespace {
// For input that must decode. The result has two levels, since decoding can succeed with "null"
// and yield no item. In both failing cases a default item is returned, so that the calling test
// goes on and reports its own mismatches too.
NowPlayingItem decodeItem(const QByteArray &json)
{
    const auto decoded = decodeNowPlayingItem(json);
    EXPECT_TRUE(decoded) << json.toStdString() << ": " << decoded.error.toStdString();
    return decoded && *decoded.value ? **decoded.value : NowPlayingItem();
}

QImage picture()
{
    QImage image(8, 6, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30));
    // The red quarter at the top left shows a flipped or shifted picture, which a single colour
    // would not. The painter is a temporary, so painting has ended before the image is returned.
    QPainter(&image).fillRect(QRect(0, 0, 4, 3), QColor(250, 0, 0));
    return image;
}

// Writes the TIFF with the test's own helper and not the encoder under test, to stand for another
// sender.
QString base64Tiff(const QImage &image)
{
    return QString::fromLatin1(test::imageBytes(image, "TIFF").toBase64());
}

NowPlayingItem fullItem()
{
    // Every field gets a value, so that a field forgotten by the encoder or the decoder shows. The
    // id is negative on purpose: ids use the whole signed range.
    NowPlayingItem item = NowPlayingItem::make(-42, true, MediaImage(picture()));
    item.artist = "Artist";
    item.title = "Title (Live)";
    item.album = "Album";
    item.duration = 200.5;
    item.elapsedTime = 12.25;
    item.genre = "Genre";
    item.totalTrackCount = 12;
    item.trackNumber = 3;
    item.totalQueueCount = 40;
    // The odd milliseconds check that fractions survive: 789,123,456,789 ms is written as
    // 789123456.789 seconds.
    item.timestamp = nowPlayingReferenceDate().addMSecs(789'123'456'789);
    item.shuffle = true;
    item.repeat = NowPlayingItem::RepeatMode::repeatOne;
    item.isMusicApp = false;
    item.playbackSpeed = 1;
    item.artworkID = "art-1";
    item.client = NowPlayingClient("mpv", QString("parent"), 1234);
    return item;
}
} // namespace

TEST(NowPlayingItemJson, AcceptsAndRejects)
{
    // Valid base64 around bytes that are no picture; the "***" row covers text that is not base64
    // at all.
    const QString garbage = QString::fromLatin1(QByteArray("no picture at all").toBase64());
    struct Case {
        QString json;
        bool accepted;
    };
    // Null and unknown keys are harmless, but a present value of the wrong kind fails the whole
    // item. Whole numbers count however they are written, so 5.0 is an id and 5.5 is not; 1e19 is
    // past the 64-bit range, whose top is about 9.22e18. Repeat must be a whole number from 1 to
    // 3.
    const std::vector<Case> cases = {
        {R"({"id":5,"isPlaying":false})", true},
        {R"({"id":5,"isPlaying":true,"title":null,"unknown":[1,2]})", true},
        {R"({"id":5,"isPlaying":true,"artwork":{}})", true},
        {R"({"id":5,"isPlaying":true,"artwork":{"image":null}})", true},
        {R"({"id":5.0,"isPlaying":true})", true},
        {R"({"id":5,"isPlaying":true,"repeat":1})", true},
        {R"({"id":5,"isPlaying":true,"repeat":3})", true},
        {R"({"id":5,"isPlaying":true,"duration":3})", true},
        {R"({"id":5})", false},
        {R"({"isPlaying":true})", false},
        {R"({"id":"5","isPlaying":true})", false},
        {R"({"id":5,"isPlaying":1})", false},
        {R"({"id":5.5,"isPlaying":true})", false},
        {R"({"id":1e19,"isPlaying":true})", false},
        {R"({"id":5,"isPlaying":true,"title":7})", false},
        {R"({"id":5,"isPlaying":true,"trackNumber":2.5})", false},
        {R"({"id":5,"isPlaying":true,"duration":"3"})", false},
        {R"({"id":5,"isPlaying":true,"repeat":0})", false},
        {R"({"id":5,"isPlaying":true,"repeat":4})", false},
        {R"({"id":5,"isPlaying":true,"repeat":2.5})", false},
        {R"({"id":5,"isPlaying":true,"timestamp":1e300})", false},
        {R"({"id":5,"isPlaying":true,"artwork":"x"})", false},
        {R"({"id":5,"isPlaying":true,"artwork":{"image":7}})", false},
        {R"({"id":5,"isPlaying":true,"artwork":{"image":"***"}})", false},
        {QString(R"({"id":5,"isPlaying":true,"artwork":{"image":"%1"}})").arg(garbage), false},
        {R"({"id":5,"isPlaying":true,"client":{"pid":1}})", false},
        {R"({"id":5,"isPlaying":true,"client":"mpv"})", false},
        {R"([5])", false},
        {R"({"id":5,"isPlaying":tru)", false},
        {"", false},
    };
    for (const auto &c : cases) {
        const auto decoded = decodeNowPlayingItem(c.json.toUtf8());
        EXPECT_EQ(bool(decoded), c.accepted) << c.json.toStdString() << " " << decoded.error.toStdString();
        if (decoded) {
            // Success alone is not enough: an object must yield an item, and only "null" may
            // succeed without one.
            EXPECT_TRUE(decoded.value->has_value()) << c.json.toStdString();
        }
    }
    const auto nothing = decodeNowPlayingItem("null");
    ASSERT_TRUE(nothing);
    EXPECT_FALSE(nothing.value->has_value());
}

TEST(NowPlayingItemJson, DecodedFieldsAndEncodedKeys)
{
    const NowPlayingItem minimal = decodeItem(R"({"id":5,"isPlaying":false,"title":null})");
    EXPECT_EQ(minimal.id, 5);
    EXPECT_FALSE(minimal.isPlaying);
    EXPECT_FALSE(minimal.title || minimal.artwork || minimal.timestamp || minimal.client);

    const NowPlayingItem empty = decodeItem(R"({"id":5,"isPlaying":true,"artwork":{}})");
    // An empty artwork object is kept as an artwork without a picture, which differs from no
    // artwork.
    ASSERT_TRUE(empty.artwork);
    EXPECT_FALSE(empty.artwork->image);
    EXPECT_EQ(decodeItem(R"({"id":5,"isPlaying":true,"repeat":2})").repeat, NowPlayingItem::RepeatMode::repeatAll);
    EXPECT_EQ(decodeItem(R"({"id":5,"isPlaying":true,"timestamp":0})").timestamp,
              QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));

    // A default item has no artwork and writes no key for it, whereas make() gives it an empty
    // one, written as {}. The two must stay apart on the wire.
    NowPlayingItem bare;
    bare.id = 9;
    EXPECT_EQ(encodeNowPlayingItem(bare).json, R"({"id":9,"isPlaying":false})");
    EXPECT_EQ(encodeNowPlayingItem(NowPlayingItem::make(9, true)).json, R"({"artwork":{},"id":9,"isPlaying":true})");
    EXPECT_EQ(encodeNowPlayingItem(std::nullopt).json, "null");

    const QJsonObject written = QJsonDocument::fromJson(encodeNowPlayingItem(fullItem()).json).object();
    // QJsonObject returns its keys sorted, so the list has to be in alphabetical order. A new
    // encoded field must be added here.
    EXPECT_EQ(written.keys(),
              (QStringList{"album", "artist", "artwork", "artworkID", "client", "duration", "elapsedTime", "genre",
                           "id", "isMusicApp", "isPlaying", "playbackSpeed", "repeat", "shuffle", "timestamp", "title",
                           "totalQueueCount", "totalTrackCount", "trackNumber"}));
    EXPECT_EQ(written.value("repeat"), 3);
    EXPECT_EQ(written.value("timestamp").toDouble(), 789'123'456.789);
    EXPECT_EQ(written.value("client").toObject(), (QJsonObject{{"id", "mpv"}, {"parentId", "parent"}, {"pid", 1234}}));
}

TEST(NowPlayingItemJson, RoundTripKeepsEveryFieldAndThePictureThroughTiff)
{
    const NowPlayingItem item = fullItem();
    const EncodedItem encoded = encodeNowPlayingItem(item);
    ASSERT_TRUE(encoded);
    const QString image
        = QJsonDocument::fromJson(encoded.json).object().value("artwork").toObject().value("image").toString();
    // TIFF data opens with its byte order, "II" for little-endian and "MM" for big-endian; either
    // is accepted.
    EXPECT_TRUE(QByteArray::fromBase64(image.toLatin1()).startsWith("II*")
                || QByteArray::fromBase64(image.toLatin1()).startsWith("MM"))
        << "not TIFF data";

    const NowPlayingItem back = decodeItem(encoded.json);
    // This compares seven fields only, so it would pass with a lost title or client. The lines
    // below check the rest.
    EXPECT_EQ(back, item);
    EXPECT_EQ(back.artist, item.artist);
    EXPECT_EQ(back.title, item.title);
    EXPECT_EQ(back.album, item.album);
    EXPECT_EQ(back.duration, item.duration);
    EXPECT_EQ(back.genre, item.genre);
    EXPECT_EQ(back.totalTrackCount, item.totalTrackCount);
    EXPECT_EQ(back.trackNumber, item.trackNumber);
    EXPECT_EQ(back.totalQueueCount, item.totalQueueCount);
    EXPECT_EQ(back.isMusicApp, item.isMusicApp);
    EXPECT_EQ(back.client, item.client);
    EXPECT_EQ(back.isPlaying, item.isPlaying);
    ASSERT_TRUE(back.artwork && back.artwork->image);
    // Decoding may pick another pixel format, so the image is converted before comparing. The
    // pixels must match exactly, hence no lossy step is allowed for a picture that was not
    // recompressed.
    EXPECT_EQ(back.artwork->image->image().convertToFormat(QImage::Format_ARGB32), picture());

    // A picture sent as TIFF by someone else reads the same.
    const auto other
        = decodeItem(QString(R"({"id":1,"isPlaying":true,"artwork":{"image":"%1"}})").arg(base64Tiff(picture())).toUtf8());
    ASSERT_TRUE(other.artwork && other.artwork->image);
    EXPECT_EQ(other.artwork->image->image().convertToFormat(QImage::Format_ARGB32), picture());
}

// The id is a full 64-bit integer on both ends, never a double.
TEST(NowPlayingItemJson, IdsAtTheEndsOfTheRangeSurvive)
{
    // 9007199254740993 is 2^53 + 1, the first positive integer a double cannot hold: it would come
    // back as 9007199254740992. The largest value minus one would likewise be rounded, up to 2^63.
    for (const qint64 id : {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                            std::numeric_limits<qint64>::max() - 1, qint64(9007199254740993)}) {
        NowPlayingItem item;
        item.id = id;
        const QByteArray json = encodeNowPlayingItem(item).json;
        EXPECT_TRUE(json.contains(QByteArray::number(id))) << json.toStdString();
        EXPECT_EQ(decodeItem(json).id, id);
    }
    EXPECT_EQ(decodeItem(R"({"id":-9223372036854775808,"isPlaying":true})").id, std::numeric_limits<qint64>::min());
    EXPECT_EQ(decodeItem(R"({"id":9223372036854775807,"isPlaying":true})").id, std::numeric_limits<qint64>::max());
    // One past the largest id is refused, neither wrapped to a negative number nor rounded down.
    EXPECT_FALSE(decodeNowPlayingItem(R"({"id":9223372036854775808,"isPlaying":true})"));
}

TEST(NowPlayingItemJson, EqualityLooksAtSevenFieldsAndNaNEqualsNothing)
{
    const NowPlayingItem a = fullItem();
    // Two items may differ in any of these and still be equal, so whoever needs to notice such a
    // change cannot rely on ==.
    const std::vector<std::function<void(NowPlayingItem &)>> ignored = {[](auto &i) { i.isPlaying = !i.isPlaying; },
                                                                        [](auto &i) { i.duration = 1; },
                                                                        [](auto &i) { i.title = "other"; },
                                                                        [](auto &i) { i.artist.reset(); },
                                                                        [](auto &i) { i.client.reset(); },
                                                                        [](auto &i) { i.artwork.reset(); },
                                                                        [](auto &i) { i.genre = "x"; },
                                                                        [](auto &i) { i.trackNumber = 99; },
                                                                        [](auto &i) { i.isMusicApp = true; }};
    for (const auto &change : ignored) {
        NowPlayingItem b = a;
        change(b);
        EXPECT_EQ(a, b);
    }
    // These touch all seven compared fields. The elapsed time appears twice, once changed and once
    // removed, because a missing value must differ from a present one.
    const std::vector<std::function<void(NowPlayingItem &)>> counted = {
        [](auto &i) { i.id += 1; },           [](auto &i) { i.elapsedTime = 1; },    [](auto &i) { i.artworkID = "b"; },
        [](auto &i) { i.playbackSpeed = 0; }, [](auto &i) { i.shuffle = false; },    [](auto &i) { i.repeat.reset(); },
        [](auto &i) { i.timestamp.reset(); }, [](auto &i) { i.elapsedTime.reset(); }};
    for (const auto &change : counted) {
        NowPlayingItem b = a;
        change(b);
        EXPECT_NE(a, b);
    }
    NowPlayingItem nan = a;
    // NaN is unequal to itself, so even an exact copy differs; an item that holds one always looks
    // changed.
    nan.elapsedTime = std::nan("");
    const NowPlayingItem copy = nan;
    EXPECT_NE(nan, copy);
}

TEST(NowPlayingItemJson, NonFiniteFloatsFailTheEncodingUnlessLeftOut)
{
    for (const double bad :
         {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), std::nan("")}) {
        // Pointers to members let one body test each of the three float fields in turn, with the
        // other two left finite.
        for (auto field : {&NowPlayingItem::duration, &NowPlayingItem::elapsedTime, &NowPlayingItem::playbackSpeed}) {
            NowPlayingItem item = fullItem();
            item.*field = bad;
            // JSON has no form for infinity or NaN, so the encoder reports an error instead of
            // writing something else.
            EXPECT_EQ(encodeNowPlayingItem(item).error, EncodeError::invalidValue);
            // Works on a copy and empties the bad field alone. Encoding then succeeds, at the
            // price of that one value.
            const NowPlayingItem cleaned = item.withFiniteNumbersOnly();
            EXPECT_FALSE(cleaned.*field);
            ASSERT_TRUE(encodeNowPlayingItem(cleaned));
            EXPECT_EQ(cleaned.title, item.title);
        }
    }
    NowPlayingItem noPicture = fullItem();
    // An artwork that holds a null image is an error of its own kind, unlike an artwork without
    // any image, which is written as {}.
    noPicture.artwork = MediaImageWrapper::holding(MediaImage(QImage()));
    EXPECT_EQ(encodeNowPlayingItem(noPicture).error, EncodeError::imageError);
}

TEST(NowPlayingItemJson, TextsAreCutAtACharacterBoundary)
{
    const QString euro(QChar(0x20AC)); // three bytes
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E"); // four bytes, a surrogate pair
    // The limit counts UTF-8 bytes, not characters. "ab" with two euro signs takes 2 + 3 + 3 = 8
    // bytes: at 8 it stays whole, at 7 the second sign goes entirely and 5 bytes remain. A single
    // four-byte character under a limit of 3 leaves the empty text.
    const struct {
        QString text;
        qsizetype maxBytes;
        QString expected;
    } cases[] = {
        {"short", 8, "short"},
        {"exactly8", 8, "exactly8"},
        {"ninebytes", 8, "ninebyte"},
        {"ab" + euro + euro, 7, "ab" + euro},
        {"ab" + euro + euro, 8, "ab" + euro + euro},
        {"a" + clef + clef, 8, "a" + clef},
        {"abc" + clef, 4, "abc"},
        {clef, 3, ""},
    };
    for (const auto &c : cases) {
        const QString cut = cutToUtf8Bytes(c.text, c.maxBytes);
        EXPECT_EQ(cut, c.expected) << c.text.toStdString() << " " << c.maxBytes;
        // The result may be shorter than the limit, but not longer.
        EXPECT_LE(cut.toUtf8().size(), c.maxBytes);
    }

    NowPlayingItem item = fullItem();
    // ASCII only, so bytes and characters are the same number and the cut text must have exactly
    // maxTextBytes of them.
    const QString longText(5000, QLatin1Char('w'));
    item.title = item.artist = item.album = item.genre = item.artworkID = longText;
    item.client = NowPlayingClient(longText, longText, 7);
    const NowPlayingItem cut = item.withTextsCut();
    for (const auto &text : {cut.title, cut.artist, cut.album, cut.genre, cut.artworkID, cut.client->parentId})
        EXPECT_EQ(text, QString(NowPlayingItem::maxTextBytes, QLatin1Char('w')));
    EXPECT_EQ(cut.client->id.size(), NowPlayingItem::maxTextBytes);
    EXPECT_EQ(cut.client->pid, 7);
    // The id is carried over and not made again from the shortened texts, so a cut item still
    // belongs to the same track.
    EXPECT_EQ(cut.id, item.id);
    EXPECT_EQ(fullItem().withTextsCut().title, "Title (Live)");
}

TEST(NowPlayingItemJson, RepeatModesAndTheirTexts)
{
    // Raw values start at 1, so a zero is no mode and does not read as disabled.
    EXPECT_EQ(repeatModeFromRaw(0), std::nullopt);
    EXPECT_EQ(repeatModeFromRaw(4), std::nullopt);
    EXPECT_EQ(repeatModeFromRaw(1), NowPlayingItem::RepeatMode::disabled);
    EXPECT_EQ(description(NowPlayingItem::RepeatMode::disabled), "Disabled");
    EXPECT_EQ(description(NowPlayingItem::RepeatMode::repeatAll), "Repeat All");
    EXPECT_EQ(description(NowPlayingItem::RepeatMode::repeatOne), "Repeat One");
}

TEST(NowPlayingItemJson, CopiesShareTheirArtworkBox)
{
    NowPlayingItem a = NowPlayingItem::make(1, true);
    NowPlayingItem b = a;
    // Copying an item copies the reference to the box, not the picture: what is put in through b
    // shows in a. To change one copy alone, give it a new box instead of writing into this one.
    b.artwork->image = MediaImage(picture());
    EXPECT_TRUE(a.artwork->image);
}

// A picture that claims to be huge becomes no picture, not a huge allocation.
TEST(NowPlayingItemJson, OversizedPicturesAreRefused)
{
    // 3000 × 3000 at four bytes a pixel is 36,000,000 bytes, over the 16 MiB limit, while the
    // plain white PNG itself stays small. The length of the input therefore says nothing about the
    // cost of decoding it.
    QImage big(3000, 3000, QImage::Format_RGB32);
    big.fill(Qt::white);
    const QByteArray png = test::imageBytes(big);
    EXPECT_FALSE(MediaImage::fromData(png));
    const auto decoded = decodeNowPlayingItem(
        QString(R"({"id":1,"isPlaying":true,"artwork":{"image":"%1"}})").arg(QString::fromLatin1(png.toBase64())).toUtf8());
    // The refused picture fails the whole message; the item is not delivered without its artwork.
    EXPECT_FALSE(decoded);
}

// The helper sends the cover with every change of position or state: a
// reader with a memo decodes the same bytes once, and a new cover (or a
// broken one in between) is read as without it.
TEST(NowPlayingItemJson, AMemoDecodesAnUnchangedPictureOnce)
{
    QImage other = picture();
    other.fill(Qt::blue);
    // The elapsed time makes each message different while the encoded picture in it stays the
    // same, so a memo keyed on the whole message would not help.
    const auto message = [](const QImage &image, double elapsed) {
        NowPlayingItem item = NowPlayingItem::make(1, true, MediaImage(image));
        item.elapsedTime = elapsed;
        return encodeNowPlayingItem(item).json;
    };
    // Returns a null image when a level is missing, so that a failure is reported without
    // dereferencing an empty value.
    const auto pictureOf = [](const Decoded<std::optional<NowPlayingItem>> &decoded) {
        EXPECT_TRUE(decoded && *decoded.value && (*decoded.value)->artwork && (*decoded.value)->artwork->image);
        return decoded && *decoded.value && (*decoded.value)->artwork && (*decoded.value)->artwork->image
            ? (*decoded.value)->artwork->image->image()
            : QImage();
    };
    ArtworkMemo memo;
    const QImage first = pictureOf(decodeNowPlayingItem(message(picture(), 1), &memo));
    const QImage again = pictureOf(decodeNowPlayingItem(message(picture(), 2), &memo));
    // Copies of a QImage share their cache key as long as they share their data, so equal keys
    // prove that nothing was decoded anew. Comparing pixels could not show that.
    EXPECT_EQ(again.cacheKey(), first.cacheKey()) << "the same bytes: the picture decoded before";
    EXPECT_NE(pictureOf(decodeNowPlayingItem(message(picture(), 2))).cacheKey(), first.cacheKey()) << "without a memo";

    // "AAAA" is valid base64 for three bytes that are no picture. It must fail although the memo
    // holds a good picture, and must leave the memo usable for the messages after it.
    EXPECT_FALSE(decodeNowPlayingItem(R"({"id":1,"isPlaying":true,"artwork":{"image":"AAAA"}})", &memo));
    const QImage blue = pictureOf(decodeNowPlayingItem(message(other, 3), &memo));
    EXPECT_NE(blue.cacheKey(), first.cacheKey());
    EXPECT_EQ(blue.pixelColor(0, 0), QColor(Qt::blue));
    // Going back to the first cover must not bring up the blue one remembered last; red is the
    // colour of its top left corner.
    EXPECT_EQ(pictureOf(decodeNowPlayingItem(message(picture(), 4), &memo)).pixelColor(0, 0), QColor(250, 0, 0));
}
