#pragma once

#include "OrvaneCore/Alignment.h"
#include "OrvaneCore/HUDModelTypes.h"
#include "Platform/Settings/Key.h"

#include <QWidget>

#include <array>

namespace orvane {

// The Classic theme's settings.
namespace Keys {
const Key<bool> &classicThemeShowIcon();
const Key<Edge> &classicThemeAudioIconPlacement();
const Key<Edge> &classicThemeBrightnessIconPlacement();
const Key<Edge> &classicThemeKbBrightnessIconPlacement();
const Key<HorizontalAlignment> &classicThemeAudioInnerAlignment();
const Key<HorizontalAlignment> &classicThemeBrightnessInnerAlignment();
const Key<HorizontalAlignment> &classicThemeKbBrightnessInnerAlignment();
const Key<bool> &classicThemeShowOutputDeviceIcon();
const Key<bool> &classicThemeTwofingerDrag();
const Key<bool> &classicThemeDraggable();
const Key<bool> &classicThemeUseAccentColor();
} // namespace Keys

// The settings as the Classic HUD reads them (with the core's
// "reduceTranslucency"), placements and inner alignments by BarHUDKind.
struct ClassicSettings {
    bool showIcon = true;
    std::array<Edge, 3> iconPlacement{Edge::leading, Edge::leading, Edge::leading};
    std::array<HorizontalAlignment, 3> innerAlignment{HorizontalAlignment::leading, HorizontalAlignment::leading,
                                                      HorizontalAlignment::leading};
    bool showOutputDeviceIcon = true;
    bool twofingerDrag = false;
    bool draggable = true;
    bool useAccentColor = false;
    bool reduceTranslucency = false;

    static ClassicSettings read();
    // Whether a settings key by this name is one the HUD reads.
    static bool isKey(const QString &name);
    bool operator==(const ClassicSettings &) const = default;
};

// Folds the settings of before the Classic theme had its own keys into its
// keys: the bar fill alignments, the show-icon switches and the icon
// placements. Each old key that held a value is removed, except the
// "…IconPlacementFlipped" ones, which are only read. Runs at every start,
// before every other settings migration.
void migrateClassicThemeSettings();

// The Classic theme's settings page: rows without a container of their own.
// There is no "Use Liquid Glass" row here and the glass style is never in
// use, so "Use Accent Color" is always enabled.
class ClassicThemeSettings : public QWidget {
    Q_OBJECT
public:
    explicit ClassicThemeSettings(QWidget *parent = nullptr);

private:
    Subscription m_changes;
};

} // namespace orvane
