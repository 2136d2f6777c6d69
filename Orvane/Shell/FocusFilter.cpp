/*
 * Holds the Focus filter's logic: it applies four HUD switches to the running app and converts
 * them to and from JSON and a settings string. One table pairs each JSON key and title with its
 * member, and the subtitle and both JSON directions loop over that table. perform() names the
 * members itself, so a new switch must be added in both places. It copies the switches into the
 * shared manager before it stores the filter that current() reads back.
 */
#include "Orvane/Shell/FocusFilter.h"

#include "OrvaneCore/FocusFilterManager.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QStringList>

#include <array>

namespace orvane {

namespace {

struct Switch {
    const char *key;
    const char *title;
    // A pointer to member lets one table entry serve both reads through this->* and writes through
    // filter.*.
    bool FFilters::*field;
};

// Field order: the subtitle and perform follow it.
constexpr std::array<Switch, 4> switches{{
    {"showNowPlaying", QT_TRANSLATE_NOOP("FFilters", "Show Now Playing"), &FFilters::showNowPlaying},
    {"showVolume", QT_TRANSLATE_NOOP("FFilters", "Show Volume"), &FFilters::showVolume},
    {"showBrightness", QT_TRANSLATE_NOOP("FFilters", "Show Display Brightness"), &FFilters::showBrightness},
    {"showKeyboardBrightness", QT_TRANSLATE_NOOP("FFilters", "Show Keyboard Brightness"), &FFilters::showKeyboardBrightness},
}};

// "Show Display Brightness" → "Display Brightness".
QString withoutFirstWord(const QString &title)
{
    // split() keeps empty parts by default and so returns at least one part, which removeFirst()
    // needs. A translated title of a single word leaves an empty string.
    QStringList words = title.split(QLatin1Char(' '));
    words.removeFirst();
    return words.join(QLatin1Char(' '));
}

} // namespace

QString FFilters::title()
{
    return QCoreApplication::translate("FFilters", "Filter HUDs");
}

QString FFilters::subtitle() const
{
    QStringList off;
    for (const Switch &s : switches)
        if (!(this->*s.field))
            off << withoutFirstWord(QCoreApplication::translate("FFilters", s.title));
    if (off.isEmpty())
        return QCoreApplication::translate("FFilters", "Everything is enabled.");
    const QString verb = off.size() == 1 ? QStringLiteral("is") : QStringLiteral("are");
    return off.join(QStringLiteral(", ")) + QLatin1Char(' ') + verb + QStringLiteral(" disabled.");
}

void FFilters::perform() const
{
    FocusFilterManager &manager = FocusFilterManager::shared();
    manager.showNowPlaying = showNowPlaying;
    manager.showVolume = showVolume;
    manager.showBrightness = showBrightness;
    manager.showKeyboardBrightness = showKeyboardBrightness;
    Keys::focusFilter().set(*this);
}

std::optional<FFilters> FFilters::current()
{
    return Keys::focusFilter().get();
}

std::optional<FFilters> FFilters::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    FFilters filter;
    // The filter starts with its switches on, so {"showVolume": false} turns off the volume alone.
    // Keys outside the table are ignored.
    for (const Switch &s : switches) {
        const QJsonValue value = object.value(QLatin1String(s.key));
        if (value.isUndefined())
            continue;
        // A JSON null is not undefined, so {"showVolume": null} refuses the whole filter instead
        // of counting as a missing key.
        if (!value.isBool())
            return std::nullopt;
        filter.*s.field = value.toBool();
    }
    return filter;
}

QJsonValue FFilters::toJson() const
{
    QJsonObject object;
    for (const Switch &s : switches)
        object.insert(QLatin1String(s.key), this->*s.field);
    return object;
}

std::optional<QJsonValue> FFilters::toSetting() const
{
    return QJsonValue(compactJson(toJson()));
}

std::optional<FFilters> FFilters::fromSetting(const QJsonValue &stored)
{
    return decodeJsonString<FFilters>(stored, fromJson);
}

namespace Keys {
const OptionalKey<FFilters> &focusFilter()
{
    static const OptionalKey<FFilters> key("focusFilter");
    return key;
}
} // namespace Keys

} // namespace orvane
