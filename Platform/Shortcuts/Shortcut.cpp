/*
 * Converts a shortcut to and from its stored JSON. The readers all end in fromJson(), which gives
 * a whole shortcut or none, never one half filled with defaults.
 */
#include "Platform/Shortcuts/Shortcut.h"

#include <QJsonObject>

#include <cmath>

namespace orvane {

namespace {
std::optional<int> integer(const QJsonValue &v)
{
    if (!v.isDouble())
        return std::nullopt;
    // 12.0 gives 12, while 1.5 and 3000000000 give none. The range is checked before the cast
    // because converting a double that doesn't fit an int is undefined.
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d || d < std::numeric_limits<int>::min()
        || d > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(d);
}
} // namespace

QString Shortcut::toJsonText() const
{
    return compactJson(QJsonObject{{"carbonKeyCode", carbonKeyCode}, {"carbonModifiers", carbonModifiers}});
}

std::optional<Shortcut> Shortcut::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    const auto key = integer(o.value(QLatin1String("carbonKeyCode")));
    const auto modifiers = integer(o.value(QLatin1String("carbonModifiers")));
    if (!key || !modifiers)
        return std::nullopt;
    return Shortcut{*key, *modifiers};
}

std::optional<Shortcut> Shortcut::fromJsonText(const QString &text)
{
    const auto parsed = parseJsonText(text);
    return parsed ? fromJson(*parsed) : std::nullopt;
}

std::optional<Shortcut> Shortcut::fromSetting(const QJsonValue &stored)
{
    return decodeJsonString<Shortcut>(stored, &Shortcut::fromJson);
}

OptionalKey<Shortcut> shortcutKey(const QString &name, SettingsDomain &domain)
{
    return OptionalKey<Shortcut>(name, domain);
}

} // namespace orvane
