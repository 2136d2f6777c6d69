/*
 * Turns the state of one MPRIS player into an item and shortens titles for display. fromPlayer
 * copies the texts first, since the id is hashed from them, then sets modes, timing, artwork and
 * client. The artwork passes through a one-picture cache held per thread, the only state kept
 * between calls.
 */
#include "MediaBridge/NowPlayingItem.h"

#include "Platform/Mpris/MprisPlayerState.h"

#include <QHashFunctions>
#include <QRegularExpression>

namespace orvane {

namespace {
// Title, artist and album, each as a presence mark and then its text, with
// this process's hash seed: equal texts give equal ids within one run.
qint64 identity(const std::optional<QString> &title, const std::optional<QString> &artist,
                const std::optional<QString> &album)
{
    size_t hash = QHashSeed::globalSeed();
    for (const std::optional<QString> *part : {&title, &artist, &album}) {
        // The mark keeps an absent text apart from an empty one and ties a text to its place:
        // title "A" alone hashes 1, A, 0, 0, artist "A" alone 0, 1, A, 0.
        hash = ::qHash(quint8(part->has_value() ? 1 : 0), hash);
        if (*part)
            hash = ::qHash(**part, hash);
    }
    return qint64(hash);
}

// The artwork decoded and recompressed. A player's state carries the same
// artwork again with every change of position or state; the last one is
// kept, so that it is decoded once.
std::optional<std::optional<MediaImage>> recompressedArtwork(const QByteArray &data)
{
    // Two levels of optional: the outer is empty when the data is no picture, the inner when
    // recompressing gave none.
    struct Last {
        QByteArray data;
        std::optional<std::optional<MediaImage>> artwork;
    };
    thread_local Last last;
    if (last.artwork && last.data == data)
        return last.artwork;
    std::optional<std::optional<MediaImage>> artwork;
    if (const auto image = MediaImage::fromData(data))
        artwork = image->recompressed(0.5);
    last = {data, artwork};
    return artwork;
}

std::shared_ptr<MediaImageWrapper> artworkFrom(const QByteArray &data)
{
    const auto artwork = recompressedArtwork(data);
    if (!artwork)
        return nullptr; // no picture
    return MediaImageWrapper::holding(*artwork);
}

// An absent or unknown loop status equals none of the three names and leaves the mode absent
// rather than disabled.
std::optional<NowPlayingItem::RepeatMode> repeatFrom(const std::optional<QString> &loopStatus)
{
    if (loopStatus == QLatin1String("None"))
        return NowPlayingItem::RepeatMode::disabled;
    if (loopStatus == QLatin1String("Playlist"))
        return NowPlayingItem::RepeatMode::repeatAll;
    if (loopStatus == QLatin1String("Track"))
        return NowPlayingItem::RepeatMode::repeatOne;
    return std::nullopt;
}

// Line breaks don't count, while a no-break space does.
bool isSpaceOrTab(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}
} // namespace

NowPlayingItem NowPlayingItem::fromPlayer(const MprisPlayerState &player)
{
    NowPlayingItem item;
    item.artist = player.artist();
    item.title = player.title();
    item.album = player.album();
    item.id = identity(item.title, item.artist, item.album);
    item.genre = player.genre();
    item.trackNumber = player.trackNumber();
    item.shuffle = player.shuffle.value_or(false);
    item.repeat = repeatFrom(player.loopStatus);
    item.isMusicApp = false;
    item.isPlaying = player.isPlaying();
    item.playbackSpeed = item.isPlaying ? player.rate.value_or(1.0) : 0.0;
    item.duration = player.length();
    // A position without a valid time still gives elapsedTime, but no timestamp.
    if (player.position) {
        item.elapsedTime = player.position;
        if (player.positionTime.isValid())
            item.timestamp = player.positionTime;
    }
    // The id is set even when the data can't be decoded; passesArtworkFilter then sees an id
    // without artwork and drops the item, unless its parent is exempt.
    if (player.artwork) {
        item.artwork = artworkFrom(*player.artwork);
        item.artworkID = player.artUrl().value_or(QString());
    }
    item.client = NowPlayingClient(clientId(player), std::nullopt, player.pid);
    return item;
}

QString NowPlayingItem::shortenedTitle() const
{
    if (!title)
        return QString();
    // Greedy: the match runs from the first opening to the last closing mark, so nested pairs go
    // whole, and so does text between two pairs. "Song (Live) [Mix]" becomes "Song" once the ends
    // are trimmed.
    static const QRegularExpression parentheses(QStringLiteral("\\(.*\\)"));
    static const QRegularExpression brackets(QStringLiteral("\\[.*\\]"));
    QString shortened = *title;
    shortened.remove(parentheses);
    shortened.remove(brackets);
    qsizetype start = 0, end = shortened.size();
    while (start < end && isSpaceOrTab(shortened.at(start)))
        ++start;
    while (end > start && isSpaceOrTab(shortened.at(end - 1)))
        --end;
    return shortened.mid(start, end - start);
}

} // namespace orvane
