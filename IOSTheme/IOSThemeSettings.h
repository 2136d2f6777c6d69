#pragma once

#include "Helpers/SettingsRows.h"
#include "Platform/Settings/Key.h"

#include <QWidget>

namespace orvane {

// The iOS-like theme's settings. "iOSThemeDraggable" and
// "iOSThemeTwofingerDrag" are shared with the notch theme (one stored value
// per key).
namespace Keys {
const Key<bool> &iOSThemeShrink();
const Key<int> &iOSThemeShrinkAfter();
const Key<bool> &iOSThemeDraggable();
const Key<bool> &iOSThemeTwofingerDrag();
const Key<int> &iOSThemeHighContrast();
const Key<bool> &iOSThemeBordered();
const Key<bool> &iOSThemeShowOutputDeviceIcon();
const Key<bool> &iOSThemeShowPercentage();
} // namespace Keys

// The eight settings as the HUD reads them.
struct IOSSettings {
    bool shrinkEnabled = false;
    int shrinkAfter = 4;
    bool draggable = true;
    bool twofingerDrag = false;
    int highContrast = 2;
    bool bordered = false;
    bool outputDeviceIcon = true;
    bool showPercentage = false;

    static IOSSettings read();
    // Whether a settings key by this name is one of them.
    static bool isKey(const QString &name);
    bool operator==(const IOSSettings &) const = default;
};

// An earlier release stored "iOSThemeShowOutputDeviceIcon" as an integer;
// turns a stored integer into the Bool (non-zero is true).
void migrateIOSThemeSettings();

// The theme's settings page: nine rows without a container of their own (the
// page around supplies heading and spacing). The "Use Liquid Glass" row does
// not exist here, and the glass style is never in use, so "Contrast" and
// "Bordered" are always enabled.
class IOSThemeSettings : public QWidget {
    Q_OBJECT
public:
    explicit IOSThemeSettings(QWidget *parent = nullptr);
};

} // namespace orvane
