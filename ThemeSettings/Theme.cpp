/*
 * Translates themes to and from their stored strings, gives their display names, and defines the
 * "theme" setting. Its older form was a bare string, which the OldTheme codec reads.
 * migrateThemeSetting() rewrites such a value as a ThemeDisplayBehavior, and leaves the setting
 * alone when no old value is found.
 */
#include "ThemeSettings/Theme.h"

#include "OrvaneCore/Migration.h"

#include <QCoreApplication>

namespace orvane {

QString rawValue(Theme theme)
{
    switch (theme) {
    case Theme::classic: return QStringLiteral("classic");
    case Theme::ios: return QStringLiteral("ios");
    case Theme::circular: return QStringLiteral("circular");
    case Theme::notch: return QStringLiteral("notch");
    }
    return {};
}

std::optional<Theme> themeFromRawValue(const QString &raw)
{
    // Searching through rawValue() keeps both directions in agreement. The match is exact:
    // "Classic" or an empty string finds nothing.
    for (auto t : allThemes)
        if (rawValue(t) == raw)
            return t;
    return std::nullopt;
}

QString description(Theme theme)
{
    switch (theme) {
    case Theme::classic: return QCoreApplication::translate("ThemeSettings", "Classic");
    case Theme::ios: return QCoreApplication::translate("ThemeSettings", "iOS");
    case Theme::circular: return QCoreApplication::translate("ThemeSettings", "Circular");
    case Theme::notch: return QCoreApplication::translate("ThemeSettings", "Notch");
    }
    return {};
}

namespace {
// The old plain form: exactly one of the four raw strings.
enum class OldTheme {
    classic,
    ios,
    circular,
    notch
};
} // namespace

// Theme and OldTheme are converted by number. "notch" decodes to Theme::notch, then to the
// OldTheme of equal number, which migrateThemeSetting() casts back to Theme::notch.
template <>
struct SettingCodec<OldTheme> {
    static std::optional<QJsonValue> encode(OldTheme t) { return QJsonValue(rawValue(Theme(int(t)))); }
    static std::optional<OldTheme> decode(const QJsonValue &j)
    {
        if (!j.isString())
            return std::nullopt;
        auto t = themeFromRawValue(j.toString());
        return t ? std::optional<OldTheme>(OldTheme(int(*t))) : std::nullopt;
    }
};

namespace Keys {
const Key<ThemeDisplayBehavior<Theme>> &theme()
{
    // Built on the first call, then shared by every caller.
    static const Key<ThemeDisplayBehavior<Theme>> key("theme", ThemeDisplayBehavior<Theme>::all(Theme::ios));
    return key;
}
} // namespace Keys

void migrateThemeSetting()
{
    const auto old = OptionalKey<OldTheme>("theme").persistent();
    if (!old)
        return;
    Keys::theme().set(ThemeDisplayBehavior<Theme>::all(Theme(int(*old))));
}

} // namespace orvane
