#pragma once

#include "OrvaneCore/HUDModelTypes.h"
#include "Platform/Settings/SettingCodec.h"

#include <QColor>
#include <QIcon>
#include <QString>

#include <array>
#include <optional>

namespace orvane {

// The sections of the settings window, in sidebar order; stored by raw value.
enum class SettingsSection : int {
    general = 0,
    audio = 1,
    brightness = 2,
    keyboardBrightness = 3,
    nowPlaying = 4,
    style = 5,
    notch = 6,
    advanced = 7,
    about = 8
};
inline constexpr std::array<SettingsSection, 9> allSettingsSections
    = {SettingsSection::general,    SettingsSection::audio,
       SettingsSection::brightness, SettingsSection::keyboardBrightness,
       SettingsSection::nowPlaying, SettingsSection::style,
       SettingsSection::notch,      SettingsSection::advanced,
       SettingsSection::about};
// Any raw value outside 0…8 gives none.
std::optional<SettingsSection> settingsSectionFromRaw(qint64 raw);

// The title ("General" …), in the app's own texts.
QString title(SettingsSection section);
// The symbol in the section's sidebar tile, and the tile's colour.
QString iconSymbol(SettingsSection section);
QColor tileColor(SettingsSection section);
// The sidebar tile: the white symbol on a gradient of the tile colour in a
// 6-point rounded square, 20 points a side.
QIcon sidebarTile(SettingsSection section);
// The HUD that the section's page positions, if any: it shows in edit mode
// while the page is open.
std::optional<HUDKind> editedHUD(SettingsSection section);

// The tabs of the style page, stored by raw value.
enum class StyleSettingsKind : int {
    systemHUD = 0,
    nowPlaying = 1
};

template <>
struct SettingCodec<SettingsSection> {
    static std::optional<QJsonValue> encode(SettingsSection s) { return QJsonValue(int(s)); }
    static std::optional<SettingsSection> decode(const QJsonValue &j)
    {
        auto n = SettingCodec<qint64>::decode(j);
        return n ? settingsSectionFromRaw(*n) : std::nullopt;
    }
};

template <>
struct SettingCodec<StyleSettingsKind> {
    static std::optional<QJsonValue> encode(StyleSettingsKind k) { return QJsonValue(int(k)); }
    static std::optional<StyleSettingsKind> decode(const QJsonValue &j)
    {
        auto n = SettingCodec<qint64>::decode(j);
        if (!n || *n < 0 || *n > 1)
            return std::nullopt;
        return StyleSettingsKind(*n);
    }
};

} // namespace orvane
