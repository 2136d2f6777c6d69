#pragma once

#include "OrvaneCore/HUDModelTypes.h"
#include "Platform/Settings/Key.h"

#include <array>
#include <optional>

namespace orvane {

// The four HUD themes, in picker order.
enum class Theme {
    classic,
    ios,
    circular,
    notch
};
inline constexpr std::array<Theme, 4> allThemes = {Theme::classic, Theme::ios, Theme::circular, Theme::notch};

QString rawValue(Theme theme);
std::optional<Theme> themeFromRawValue(const QString &raw);
// The display name, translated ("Classic", "iOS", "Circular", "Notch").
QString description(Theme theme);

template <>
struct ValueCoding<Theme> {
    static QJsonValue toJson(Theme t) { return rawValue(t); }
    static std::optional<Theme> fromJson(const QJsonValue &j)
    {
        return j.isString() ? themeFromRawValue(j.toString()) : std::nullopt;
    }
    static QString text(Theme t) { return description(t); }
};

namespace Keys {
// Which theme each kind of display uses; default all(ios).
const Key<ThemeDisplayBehavior<Theme>> &theme();
} // namespace Keys

// Before screens could differ, "theme" held one theme's plain raw value;
// turns that into all(theme). Anything else stored is left alone.
void migrateThemeSetting();

} // namespace orvane
