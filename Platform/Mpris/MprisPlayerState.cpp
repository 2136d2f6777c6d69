/*
 * Takes loosely typed values from a media player on D-Bus and keeps the ones that make sense.
 * plainDBusValue strips the wrappers first, applyPlayerProperties then checks each property and
 * stores it, and the accessors read metadata with checks of their own. A refused property leaves
 * the old value standing, and refused metadata reads as none. Positions are stored with the time
 * they were read, from which estimatedPosition works out where playback is now.
 */
#include "Platform/Mpris/MprisPlayerState.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QStringList>

#include <cmath>
#include <limits>

namespace orvane {

namespace {
// The const reference matters: it picks QDBusArgument's reading overloads, where a non-const one
// would pick those for writing. Nested containers come back here through plainDBusValue.
QVariantMap plainMap(const QDBusArgument &arg)
{
    QVariantMap map;
    arg.beginMap();
    while (!arg.atEnd()) {
        arg.beginMapEntry();
        const QVariant key = plainDBusValue(arg.asVariant());
        // Read even if the key is then dropped, since each read moves the argument on and the
        // entry must be used up before endMapEntry().
        const QVariant value = plainDBusValue(arg.asVariant());
        arg.endMapEntry();
        // Object path keys have become text by now and are kept; keys of other types have no place
        // in a QVariantMap and are left out.
        if (key.metaType().id() == QMetaType::QString)
            map.insert(key.toString(), value);
    }
    arg.endMap();
    return map;
}

QVariantList plainList(const QDBusArgument &arg)
{
    QVariantList list;
    arg.beginArray();
    while (!arg.atEnd())
        list << plainDBusValue(arg.asVariant());
    arg.endArray();
    return list;
}

bool isText(const QVariant &v)
{
    return v.metaType().id() == QMetaType::QString;
}

// A whole number of any D-Bus integer type (or an integral double) that
// fits in 64 signed bits.
std::optional<qint64> integerValue(const QVariant &v)
{
    // Doubles are handled here because dbusInteger refuses them: 4.0 gives 4, while 4.5 gives
    // none.
    if (v.metaType().id() != QMetaType::Double)
        return dbusInteger(v);
    const double d = v.toDouble();
    // Within ±2^63, exclusive, so the cast is defined.
    if (!std::isfinite(d) || std::trunc(d) != d || std::abs(d) >= 9.2233720368547758e18)
        return std::nullopt;
    return qint64(d);
}

// Texts, or lists of texts joined as a player would show them.
std::optional<QString> textValue(const QVariant &v)
{
    // A lone text is returned as it is, even when empty; only lists have empty texts removed.
    if (isText(v))
        return v.toString();
    QStringList parts;
    if (v.metaType().id() == QMetaType::QStringList)
        parts = v.toStringList();
    else if (v.metaType().id() == QMetaType::QVariantList)
        for (const QVariant &e : v.toList())
            if (isText(e))
                parts << e.toString();
    // Keeps stray separators out: "A", "" and "B" become "A, B". A list left with nothing counts
    // as no text.
    parts.removeAll(QString());
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(", "));
}

// The match is exact and case-sensitive, so "playing" is refused where "Playing" is allowed.
std::optional<QString> oneOf(const QVariant &v, std::initializer_list<const char *> allowed)
{
    if (!isText(v))
        return std::nullopt;
    for (const char *a : allowed)
        if (v.toString() == QLatin1String(a))
            return v.toString();
    return std::nullopt;
}

} // namespace

QVariant plainDBusValue(const QVariant &value)
{
    const QMetaType type = value.metaType();
    // Recurses, as a variant may hold another variant or a container.
    if (type == QMetaType::fromType<QDBusVariant>())
        return plainDBusValue(value.value<QDBusVariant>().variant());
    if (type == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    if (type == QMetaType::fromType<QDBusArgument>()) {
        const QDBusArgument arg = value.value<QDBusArgument>();
        switch (arg.currentType()) {
        case QDBusArgument::MapType: return plainMap(arg);
        case QDBusArgument::ArrayType: return plainList(arg);
        // Structures and other kinds have no plain form here and become an invalid QVariant, which
        // the type checks later on refuse.
        default: return QVariant();
        }
    }
    if (type.id() == QMetaType::QVariantMap) {
        QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            it.value() = plainDBusValue(it.value());
        return map;
    }
    return value;
}

std::optional<double> microsecondsToSeconds(const QVariant &value)
{
    // Doubles are converted directly, so a fraction of a microsecond is kept; integerValue would
    // refuse it.
    if (value.metaType().id() == QMetaType::Double) {
        const double us = value.toDouble();
        if (!std::isfinite(us) || us < 0)
            return std::nullopt;
        return us / 1e6;
    }
    const auto us = integerValue(value);
    if (!us || *us < 0)
        return std::nullopt;
    return double(*us) / 1e6;
}

std::optional<qint64> dbusInteger(const QVariant &v)
{
    // The types in the first group always fit in 64 signed bits. Bool is not listed, so true does
    // not pass for 1.
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar: return v.toLongLong();
    case QMetaType::ULongLong:
        // Compared while still unsigned: 2^63 is one too many and gives none, where a cast would
        // make it negative.
        if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(v.toULongLong());
    default: return std::nullopt;
    }
}

std::optional<QString> MprisPlayerState::title() const
{
    // A missing key yields an invalid QVariant, which textValue turns into none. The other text
    // accessors rely on this too.
    return textValue(metadata.value(QStringLiteral("xesam:title")));
}

std::optional<QString> MprisPlayerState::artist() const
{
    return textValue(metadata.value(QStringLiteral("xesam:artist")));
}

std::optional<QString> MprisPlayerState::album() const
{
    return textValue(metadata.value(QStringLiteral("xesam:album")));
}

std::optional<QString> MprisPlayerState::genre() const
{
    return textValue(metadata.value(QStringLiteral("xesam:genre")));
}

std::optional<qint64> MprisPlayerState::trackNumber() const
{
    const auto track = integerValue(metadata.value(QStringLiteral("xesam:trackNumber")));
    if (!track || *track < 0)
        return std::nullopt;
    return track;
}

std::optional<QString> MprisPlayerState::artUrl() const
{
    const QVariant v = metadata.value(QStringLiteral("mpris:artUrl"));
    if (!isText(v) || v.toString().isEmpty())
        return std::nullopt;
    return v.toString();
}

std::optional<QString> MprisPlayerState::trackId() const
{
    const QVariant v = metadata.value(QStringLiteral("mpris:trackid"));
    // Object paths were turned into text on the way in, so the leading slash is what tells a path
    // from other text.
    if (!isText(v) || !v.toString().startsWith(QLatin1Char('/')))
        return std::nullopt;
    return v.toString();
}

std::optional<double> MprisPlayerState::length() const
{
    return microsecondsToSeconds(metadata.value(QStringLiteral("mpris:length")));
}

std::optional<double> MprisPlayerState::estimatedPosition(const QDateTime &now) const
{
    if (!position)
        return std::nullopt;
    double p = *position;
    // Time is added only while playing, and a missing rate counts as 1. Read at 10 s with rate
    // 0.5, the position 4000 ms later is 10 + 4 * 0.5 = 12 s.
    if (isPlaying() && positionTime.isValid())
        p += double(positionTime.msecsTo(now)) / 1000.0 * rate.value_or(1.0);
    // The sum can fall below zero if now is earlier than the reading. The length is applied
    // afterwards and is never negative, so the result stays at zero or above.
    p = std::max(0.0, p);
    if (const auto l = length())
        p = std::min(p, *l);
    return p;
}

bool applyPlayerProperties(MprisPlayerState &player, const QVariantMap &properties, const QDateTime &now)
{
    // Set once a property passes its checks; each continue below skips that, leaving the field as
    // it was. One bad property does not hold back the others in the same map.
    bool taken = false;
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        const QVariant v = plainDBusValue(it.value());
        const QString &key = it.key();
        if (key == QLatin1String("Metadata") && v.metaType().id() == QMetaType::QVariantMap) {
            // Replaces the whole map rather than merging, so a title or length missing from the
            // new track does not linger from the old one.
            player.metadata = v.toMap();
        } else if (key == QLatin1String("PlaybackStatus")) {
            const auto status = oneOf(v, {"Playing", "Paused", "Stopped"});
            if (!status)
                continue;
            // Stored by value, so an empty status means that none has been accepted yet.
            player.playbackStatus = *status;
        } else if (key == QLatin1String("Rate") && v.metaType().id() == QMetaType::Double) {
            // A rate of 0 or less is not one MPRIS allows; NaN and infinities neither.
            if (!std::isfinite(v.toDouble()) || v.toDouble() <= 0)
                continue;
            player.rate = v.toDouble();
        } else if (key == QLatin1String("Shuffle") && v.metaType().id() == QMetaType::Bool) {
            player.shuffle = v.toBool();
        } else if (key == QLatin1String("LoopStatus")) {
            const auto loop = oneOf(v, {"None", "Track", "Playlist"});
            if (!loop)
                continue;
            player.loopStatus = loop;
        } else if (key == QLatin1String("Position")) {
            const auto seconds = microsecondsToSeconds(v);
            if (!seconds)
                continue;
            // Position and time must change together, since estimatedPosition counts the elapsed
            // time from this stamp.
            player.position = seconds;
            player.positionTime = now;
        } else {
            continue;
        }
        taken = true;
    }
    return taken;
}

QString clientIdFromBusName(const QString &busName)
{
    // A name without the prefix is used whole.
    QString id = busName.startsWith(mprisBusPrefix) ? busName.mid(mprisBusPrefix.size()) : busName;
    const qsizetype instance = id.lastIndexOf(QStringLiteral(".instance"));
    // Above zero rather than at least zero, so a name that begins with ".instance" is not cut to
    // nothing. For "vlc.instance4711" the index is 3, which leaves "vlc".
    if (instance > 0)
        id.truncate(instance);
    return id;
}

QString clientId(const MprisPlayerState &player)
{
    // An empty desktop entry counts as missing, so the bus name is used instead.
    return player.desktopEntry && !player.desktopEntry->isEmpty() ? *player.desktopEntry
                                                                  : clientIdFromBusName(player.busName);
}

} // namespace orvane
