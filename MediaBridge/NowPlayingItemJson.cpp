/*
 * Writes items as JSON for the app and reads them back. Encoding collects the fields in an object,
 * writes it compactly with an empty image text, then inserts the base64 picture into the finished
 * bytes. Decoding reads field by field through one JsonFields, which gathers failures, so the
 * readers can return filler values after an error. Both directions must agree on keys, units and
 * the three forms of artwork: absent, empty box, picture.
 */
#include "MediaBridge/NowPlayingItem.h"

#include "OrvaneCore/JsonFields.h"

#include <QJsonDocument>

#include <cmath>

namespace orvane {

namespace {
// Seconds from the reference date that a date can hold (about ±3,000 years).
constexpr double largestTimestamp = 1e11;

// An absent value leaves no key at all, not a null.
template <class T>
void put(QJsonObject &json, const char *key, const std::optional<T> &value)
{
    if (value)
        json.insert(QLatin1String(key), *value);
}

std::optional<EncodeError> putNumbers(QJsonObject &json, const NowPlayingItem &item)
{
    const std::pair<const char *, const std::optional<double> *> numbers[]
        = {{"duration", &item.duration}, {"elapsedTime", &item.elapsedTime}, {"playbackSpeed", &item.playbackSpeed}};
    for (const auto &[key, value] : numbers) {
        // JSON has no form for NaN or infinity, so the whole encoding fails here instead of
        // sending a changed value.
        if (*value && !std::isfinite(**value))
            return EncodeError::invalidValue;
        put(json, key, *value);
    }
    // Whole milliseconds as seconds: 1500 ms after the reference date is written as 1.5.
    if (item.timestamp)
        json.insert(QStringLiteral("timestamp"), double(nowPlayingReferenceDate().msecsTo(*item.timestamp)) / 1000.0);
    return std::nullopt;
}

// The picture's base64 text is large: it is set into the written text
// afterwards (spliceImage) rather than passed through the JSON writer twice.
std::optional<EncodeError> putArtwork(QJsonObject &json, const NowPlayingItem &item, QByteArray *base64Image)
{
    // No artwork writes no key and an empty box writes {}, so the reader can restore the same
    // difference.
    if (!item.artwork)
        return std::nullopt;
    QJsonObject box;
    if (item.artwork->image) {
        const auto tiff = item.artwork->image->tiffRepresentation();
        if (!tiff)
            return EncodeError::imageError;
        *base64Image = tiff->toBase64();
        // A placeholder that spliceImage looks for; the box must hold no other key before it.
        box.insert(QStringLiteral("image"), QString());
    }
    json.insert(QStringLiteral("artwork"), box);
    return std::nullopt;
}

// Only our own key can write these bytes: inside a text value the quotes
// would stand escaped.
void spliceImage(QByteArray &text, const QByteArray &base64Image)
{
    // These bytes match compact JSON only; with spaces or line breaks the search would find
    // nothing and the picture would stay out.
    static const QByteArray emptyImage = QByteArrayLiteral("\"artwork\":{\"image\":\"\"");
    const qsizetype at = text.indexOf(emptyImage);
    // The pattern is 21 bytes long, so the insertion point is 20 bytes after its start, between
    // the two quotes of the empty text.
    if (at >= 0)
        text.insert(at + emptyImage.size() - 1, base64Image);
}

std::optional<double> finiteNumber(JsonFields &fields, const QString &key)
{
    const auto n = fields.number(key);
    if (n && !std::isfinite(*n)) {
        fields.fail(QStringLiteral("The number for key \"%1\" is not finite").arg(key));
        return std::nullopt;
    }
    return n;
}

std::optional<QDateTime> readTimestamp(JsonFields &fields)
{
    const auto seconds = finiteNumber(fields, QStringLiteral("timestamp"));
    if (!seconds)
        return std::nullopt;
    // Checked before the conversion: at the limit the product is 1e14 ms, which fits 64 bits,
    // while a far larger number would have no defined result in llround.
    if (std::abs(*seconds) > largestTimestamp) {
        fields.fail(QStringLiteral("The timestamp %1 is out of range").arg(*seconds));
        return std::nullopt;
    }
    // Rounding undoes the small error of the division by 1000 when written, where cutting off
    // could lose a millisecond.
    return nowPlayingReferenceDate().addMSecs(std::llround(*seconds * 1000.0));
}

// The memo is replaced only after a successful decoding, so a broken picture leaves the last good
// one in place. A single invalid base64 character rejects the text instead of being skipped.
std::optional<MediaImage> readPicture(const QByteArray &base64, ArtworkMemo *memo)
{
    if (memo && memo->image && memo->base64 == base64)
        return memo->image;
    const auto data = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    auto image = data ? MediaImage::fromData(*data) : std::nullopt;
    if (memo && image)
        *memo = {base64, image};
    return image;
}

std::shared_ptr<MediaImageWrapper> readArtwork(JsonFields &fields, ArtworkMemo *memo)
{
    const auto box = fields.object(QStringLiteral("artwork"));
    if (!box)
        return nullptr;
    JsonFields inner(*box);
    const auto base64 = inner.string(QStringLiteral("image"));
    // The inner object records its errors separately. They must be handed on before the test for a
    // missing image, or a broken value could pass as an empty box.
    if (!inner.ok()) {
        fields.fail(inner.error());
        return nullptr;
    }
    if (!base64)
        return MediaImageWrapper::holding(std::nullopt);
    auto image = readPicture(base64->toLatin1(), memo);
    if (!image) {
        fields.fail(QStringLiteral("The artwork's data is corrupted"));
        return nullptr;
    }
    return MediaImageWrapper::holding(std::move(image));
}

std::optional<NowPlayingClient> readClient(JsonFields &fields)
{
    const auto object = fields.object(QStringLiteral("client"));
    if (!object)
        return std::nullopt;
    auto client = NowPlayingClient::fromJson(*object);
    if (!client)
        fields.fail(client.error);
    return client.value;
}

// Only id and isPlaying are required. The 0 and false given in their place are fillers for a
// decoding that has already failed.
NowPlayingItem readItem(JsonFields &fields, ArtworkMemo *memo)
{
    NowPlayingItem item;
    item.id = fields.required(QStringLiteral("id"), &JsonFields::integer).value_or(0);
    item.artist = fields.string(QStringLiteral("artist"));
    item.title = fields.string(QStringLiteral("title"));
    item.album = fields.string(QStringLiteral("album"));
    item.artwork = readArtwork(fields, memo);
    item.duration = finiteNumber(fields, QStringLiteral("duration"));
    item.elapsedTime = finiteNumber(fields, QStringLiteral("elapsedTime"));
    item.genre = fields.string(QStringLiteral("genre"));
    item.totalTrackCount = fields.integer(QStringLiteral("totalTrackCount"));
    item.trackNumber = fields.integer(QStringLiteral("trackNumber"));
    item.totalQueueCount = fields.integer(QStringLiteral("totalQueueCount"));
    item.timestamp = readTimestamp(fields);
    item.shuffle = fields.boolean(QStringLiteral("shuffle"));
    if (const auto raw = fields.integer(QStringLiteral("repeat"))) {
        item.repeat = repeatModeFromRaw(*raw);
        // A missing mode is fine, an unknown number is not: 2 gives repeatAll, 7 fails the
        // decoding.
        if (!item.repeat)
            fields.fail(QStringLiteral("%1 is no repeat mode").arg(*raw));
    }
    item.isMusicApp = fields.boolean(QStringLiteral("isMusicApp"));
    item.playbackSpeed = finiteNumber(fields, QStringLiteral("playbackSpeed"));
    item.artworkID = fields.string(QStringLiteral("artworkID"));
    item.client = readClient(fields);
    item.isPlaying = fields.required(QStringLiteral("isPlaying"), &JsonFields::boolean).value_or(false);
    return item;
}
} // namespace

EncodedItem encodeNowPlayingItem(const std::optional<NowPlayingItem> &item)
{
    if (!item)
        return {QByteArrayLiteral("null"), std::nullopt};
    QJsonObject json;
    // Inserted as an integer: the id is a hash using all 64 bits, and a double holds only 53
    // exactly.
    json.insert(QStringLiteral("id"), item->id);
    put(json, "artist", item->artist);
    put(json, "title", item->title);
    put(json, "album", item->album);
    put(json, "genre", item->genre);
    put(json, "totalTrackCount", item->totalTrackCount);
    put(json, "trackNumber", item->trackNumber);
    put(json, "totalQueueCount", item->totalQueueCount);
    put(json, "shuffle", item->shuffle);
    if (item->repeat)
        json.insert(QStringLiteral("repeat"), int(*item->repeat));
    put(json, "isMusicApp", item->isMusicApp);
    put(json, "artworkID", item->artworkID);
    if (item->client)
        json.insert(QStringLiteral("client"), item->client->toJson());
    json.insert(QStringLiteral("isPlaying"), item->isPlaying);
    // Numbers come before the artwork, so a bad one ends the encoding before the picture is turned
    // into TIFF and base64.
    if (auto error = putNumbers(json, *item))
        return {{}, error};
    QByteArray base64Image;
    if (auto error = putArtwork(json, *item, &base64Image))
        return {{}, error};
    // Compact is required here, as spliceImage searches for exact bytes.
    QByteArray text = QJsonDocument(json).toJson(QJsonDocument::Compact);
    if (!base64Image.isEmpty())
        spliceImage(text, base64Image);
    return {text, std::nullopt};
}

Decoded<std::optional<NowPlayingItem>> decodeNowPlayingItem(const QByteArray &json, ArtworkMemo *memo)
{
    using Result = Decoded<std::optional<NowPlayingItem>>;
    Result result;
    // Sets the outer optional and leaves the inner one empty: "no item" was read successfully,
    // which is not the same as a failure.
    if (json.trimmed() == "null") {
        result.value.emplace(std::nullopt);
        return result;
    }
    auto decoded = decodeJsonObject<NowPlayingItem>(json, [memo](JsonFields &fields) { return readItem(fields, memo); });
    if (!decoded)
        return Result::failure(decoded.error);
    result.value.emplace(std::move(*decoded.value));
    return result;
}

} // namespace orvane
