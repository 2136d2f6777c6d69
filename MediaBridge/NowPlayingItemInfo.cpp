#include "MediaBridge/NowPlayingItem.h"

#include "Platform/MediaRemote/MediaRemoteFramework.h"

#include <QHashFunctions>
#include <QRegularExpression>

namespace orvane {

namespace {
// A value of another kind than a key expects counts as missing.
std::optional<QString> text(const QVariantMap &info, const QString &key)
{
    const QVariant v = info.value(key);
    if (v.metaType().id() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

std::optional<qint64> integer(const QVariantMap &info, const QString &key)
{
    return infoInteger(info.value(key));
}

std::optional<double> floatingPoint(const QVariantMap &info, const QString &key)
{
    const QVariant v = info.value(key);
    if (v.metaType().id() != QMetaType::Double && v.metaType().id() != QMetaType::Float)
        return std::nullopt;
    return v.toDouble();
}

std::optional<QDateTime> date(const QVariantMap &info, const QString &key)
{
    const QVariant v = info.value(key);
    if (v.metaType().id() != QMetaType::QDateTime || !v.toDateTime().isValid())
        return std::nullopt;
    return v.toDateTime();
}

// Title, artist and album, each as a presence mark and then its text, with
// this process's hash seed: equal texts give equal ids within one run.
qint64 identity(const std::optional<QString> &title, const std::optional<QString> &artist,
                const std::optional<QString> &album)
{
    size_t hash = QHashSeed::globalSeed();
    for (const std::optional<QString> *part : {&title, &artist, &album}) {
        hash = ::qHash(quint8(part->has_value() ? 1 : 0), hash);
        if (*part)
            hash = ::qHash(**part, hash);
    }
    return qint64(hash);
}

// The artwork decoded and recompressed. A player's info carries the same
// artwork again with every change of position or state; the last one is
// kept, so that it is decoded once.
std::optional<std::optional<MediaImage>> recompressedArtwork(const QByteArray &data)
{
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

std::shared_ptr<MediaImageWrapper> artworkFrom(const QVariantMap &info)
{
    const QVariant data = info.value(MediaRemoteKey::artworkData);
    if (data.metaType().id() != QMetaType::QByteArray)
        return nullptr;
    const auto artwork = recompressedArtwork(data.toByteArray());
    if (!artwork)
        return nullptr; // no picture
    return MediaImageWrapper::holding(*artwork);
}

bool isSpaceOrTab(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}
} // namespace

NowPlayingItem NowPlayingItem::fromInfo(const QVariantMap &info)
{
    NowPlayingItem item;
    item.artist = text(info, MediaRemoteKey::artist);
    item.title = text(info, MediaRemoteKey::title);
    item.album = text(info, MediaRemoteKey::album);
    item.id = identity(item.title, item.artist, item.album);
    item.genre = text(info, MediaRemoteKey::genre);
    item.totalTrackCount = integer(info, MediaRemoteKey::totalTrackCount);
    item.trackNumber = integer(info, MediaRemoteKey::trackNumber);
    item.totalQueueCount = integer(info, MediaRemoteKey::totalQueueCount);
    item.shuffle = integer(info, MediaRemoteKey::shuffleMode) == 2;
    item.artwork = artworkFrom(info);
    if (const auto repeat = integer(info, MediaRemoteKey::repeatMode))
        item.repeat = repeatModeFromRaw(*repeat);
    item.isMusicApp = integer(info, MediaRemoteKey::isMusicApp) == 1;
    item.playbackSpeed = floatingPoint(info, MediaRemoteKey::playbackRate);
    item.duration = floatingPoint(info, MediaRemoteKey::duration);
    item.elapsedTime = floatingPoint(info, MediaRemoteKey::elapsedTime);
    item.timestamp = date(info, MediaRemoteKey::timestamp);
    item.artworkID = text(info, MediaRemoteKey::artworkIdentifier);
    // NaN is no 0: a rate that is not a number counts as playing.
    item.isPlaying = !item.playbackSpeed || *item.playbackSpeed != 0;
    return item;
}

QString NowPlayingItem::shortenedTitle() const
{
    if (!title)
        return QString();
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
