/*
 * Builds and adjusts items by value: the with… methods change a copy and leave the original as it
 * was. Texts are limited by their UTF-8 size without splitting a character. The repeat-mode
 * conversions and the date that MediaRemote's timestamps count from are here too.
 */
#include "MediaBridge/NowPlayingItem.h"

#include <cmath>

namespace orvane {

NowPlayingItem NowPlayingItem::make(qint64 id, bool isPlaying, std::optional<MediaImage> artwork)
{
    NowPlayingItem item;
    item.id = id;
    item.isPlaying = isPlaying;
    // The box is made even when no picture is given, so look at the image inside it to learn
    // whether there is one.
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

QString cutToUtf8Bytes(const QString &text, qsizetype maxBytes)
{
    // Every UTF-16 unit takes at most 3 bytes, and at least one.
    if (text.size() * 3 <= maxBytes)
        return text;
    QStringView head = QStringView(text).left(maxBytes);
    // The cut can fall inside a surrogate pair, and half a pair has no UTF-8 form.
    if (!head.isEmpty() && head.back().isHighSurrogate())
        head.chop(1);
    QByteArray utf8 = head.toUtf8();
    if (utf8.size() <= maxBytes)
        return head.size() == text.size() ? text : head.toString();
    // Cutting "abcé" to 4 bytes: the encoding has 5, and the byte at index 4 is the second of é,
    // so end steps back to 3 and "abc" remains. The first index is valid because utf8 is longer
    // than maxBytes here.
    qsizetype end = maxBytes;
    // Back off over continuation bytes to the start of the cut character.
    while (end > 0 && (quint8(utf8[end]) & 0xC0) == 0x80)
        --end;
    utf8.truncate(end);
    return QString::fromUtf8(utf8);
}

NowPlayingItem NowPlayingItem::withTextsCut(qsizetype maxBytes) const
{
    NowPlayingItem item = *this;
    // The limit holds for each text on its own, not for their sum; absent texts stay absent.
    for (std::optional<QString> *field : {&item.artist, &item.title, &item.album, &item.genre, &item.artworkID})
        if (*field)
            **field = cutToUtf8Bytes(**field, maxBytes);
    if (item.client) {
        item.client->id = cutToUtf8Bytes(item.client->id, maxBytes);
        if (item.client->parentId)
            *item.client->parentId = cutToUtf8Bytes(*item.client->parentId, maxBytes);
    }
    return item;
}

std::optional<NowPlayingItem::RepeatMode> repeatModeFromRaw(qint64 raw)
{
    switch (raw) {
    case 1: return NowPlayingItem::RepeatMode::disabled;
    case 2: return NowPlayingItem::RepeatMode::repeatAll;
    case 3: return NowPlayingItem::RepeatMode::repeatOne;
    // 0 and other unknown numbers give no mode, which differs from disabled.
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
