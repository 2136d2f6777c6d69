#pragma once

#include "MediaBridge/MediaImage.h"
#include "MediaBridge/NowPlayingClient.h"
#include "OrvaneCore/JsonCoding.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace orvane {

struct MprisPlayerState;

// One snapshot of what plays: the track's texts, artwork, timing, modes, the
// playing app and whether it plays now. Built from the now-playing MPRIS
// player's state in the helper (fromPlayer) and by the app's own players;
// the helper sends it to the app as JSON.
//
// Equality compares only id, artworkID, elapsedTime, timestamp, shuffle,
// repeat and playbackSpeed (floats by plain ==, so NaN equals nothing): the
// streams pass an item on only when one of those changed.
struct NowPlayingItem {
    enum class RepeatMode {
        disabled = 1,
        repeatAll = 2,
        repeatOne = 3
    };

    qint64 id = 0;
    std::optional<QString> artist;
    std::optional<QString> title;
    std::optional<QString> album;
    // Shared by copies of the item; absent, or a box that may be empty.
    std::shared_ptr<MediaImageWrapper> artwork;
    std::optional<double> duration;
    std::optional<double> elapsedTime;
    std::optional<QString> genre;
    std::optional<qint64> totalTrackCount;
    std::optional<qint64> trackNumber;
    std::optional<qint64> totalQueueCount;
    // When elapsedTime was measured.
    std::optional<QDateTime> timestamp;
    std::optional<bool> shuffle;
    std::optional<RepeatMode> repeat;
    std::optional<bool> isMusicApp;
    std::optional<double> playbackSpeed;
    std::optional<QString> artworkID;
    std::optional<NowPlayingClient> client;
    bool isPlaying = false;

    // As the app's players build items: the artwork box always exists,
    // empty without a picture; repeat starts absent.
    static NowPlayingItem make(qint64 id, bool isPlaying, std::optional<MediaImage> artwork = std::nullopt);

    // From an MPRIS player's state; never fails. The id hashes title,
    // artist and album with this process's seed; the client is the
    // player's app. Paused or stopped, the speed is 0.
    static NowPlayingItem fromPlayer(const MprisPlayerState &player);

    // The title without what stands in parentheses and brackets.
    QString shortenedTitle() const;

    // The item with every float that is not finite left out.
    NowPlayingItem withFiniteNumbersOnly() const;

    // The most UTF-8 bytes of one text field that travel to the app.
    static constexpr qsizetype maxTextBytes = 4096;
    // The item with every text (title, artist, album, genre, artwork id, the
    // client's ids) cut to maxBytes of UTF-8 at a character boundary, so
    // that any player's item fits one message.
    NowPlayingItem withTextsCut(qsizetype maxBytes = maxTextBytes) const;

    friend bool operator==(const NowPlayingItem &a, const NowPlayingItem &b)
    {
        return a.id == b.id && a.artworkID == b.artworkID && a.elapsedTime == b.elapsedTime && a.timestamp == b.timestamp
            && a.shuffle == b.shuffle && a.repeat == b.repeat && a.playbackSpeed == b.playbackSpeed;
    }
};

std::optional<NowPlayingItem::RepeatMode> repeatModeFromRaw(qint64 raw);
// text cut to at most maxBytes of UTF-8, never inside a character.
QString cutToUtf8Bytes(const QString &text, qsizetype maxBytes);
QString description(NowPlayingItem::RepeatMode mode);

// What can make an item unencodable.
enum class EncodeError {
    imageError, // the artwork's picture has no TIFF representation
    invalidValue, // a float is NaN or infinite
};

struct EncodedItem {
    QByteArray json;
    std::optional<EncodeError> error;
    explicit operator bool() const { return !error; }
};

// The JSON of an optional item: null, or the item object (absent fields
// left out, the timestamp as seconds since 2001-01-01 UTC, the picture as
// base64 TIFF).
EncodedItem encodeNowPlayingItem(const std::optional<NowPlayingItem> &item);
// The last picture a reader decoded, by its base64 text. The helper sends
// the cover again with every change of position or state; with a memo the
// same text gives the same picture without decoding it again.
struct ArtworkMemo {
    QByteArray base64;
    std::optional<MediaImage> image;
};

// Reads what encodeNowPlayingItem writes: the text null gives no item; any
// broken rule fails the whole decoding.
Decoded<std::optional<NowPlayingItem>> decodeNowPlayingItem(const QByteArray &json, ArtworkMemo *memo = nullptr);

// The reference date of the JSON's timestamps.
const QDateTime &nowPlayingReferenceDate();

} // namespace orvane
