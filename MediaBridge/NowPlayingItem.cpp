#include "MediaBridge/NowPlayingItem.h"

#include <cmath>

namespace orvane {

NowPlayingItem NowPlayingItem::make(qint64 id, bool isPlaying, std::optional<MediaImage> artwork)
{
    NowPlayingItem item;
    item.id = id;
    item.isPlaying = isPlaying;
    item.artwork = MediaImageWrapper::holding(std::move(artwork));
    return item;
}

NowPlayingItem NowPlayingItem::withFiniteNumbersOnly() const
{
    NowPlayingItem item = *this;
    for (std::optional<double> *field : {&item.duration, &item.elapsedTime, &item.playbackSpeed})
        if (*field && !std::isfinite(**field))
            field->reset();
    return item;
}

std::optional<NowPlayingItem::RepeatMode> repeatModeFromRaw(qint64 raw)
{
    switch (raw) {
    case 1: return NowPlayingItem::RepeatMode::disabled;
    case 2: return NowPlayingItem::RepeatMode::repeatAll;
    case 3: return NowPlayingItem::RepeatMode::repeatOne;
    default: return std::nullopt;
    }
}

QString description(NowPlayingItem::RepeatMode mode)
{
    switch (mode) {
    case NowPlayingItem::RepeatMode::disabled: return QStringLiteral("Disabled");
    case NowPlayingItem::RepeatMode::repeatAll: return QStringLiteral("Repeat All");
    case NowPlayingItem::RepeatMode::repeatOne: return QStringLiteral("Repeat One");
    }
    return QString();
}

const QDateTime &nowPlayingReferenceDate()
{
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

} // namespace orvane
