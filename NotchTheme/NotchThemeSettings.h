#pragma once

#include "Platform/Settings/Key.h"

#include <QWidget>

namespace orvane {

// The Notch theme's settings. "iOSThemeDraggable" and "iOSThemeTwofingerDrag"
// are the iOS-like theme's keys, declared here again with the same names and
// defaults: one stored value switches dragging for both themes.
namespace Keys {
const Key<bool> &notchThemeShowOutputDeviceIcon();
const Key<bool> &notchThemeShowPercentageLabel();
const Key<bool> &notchThemeDraggable(); // "iOSThemeDraggable"
const Key<bool> &notchThemeTwofingerDrag(); // "iOSThemeTwofingerDrag"
} // namespace Keys

struct NotchSettings {
    bool showOutputDevice = true;
    bool showPercentageLabel = false;
    bool draggable = true;
    bool twofingerDrag = false;

    static NotchSettings read();
    static bool isKey(const QString &name);
    bool operator==(const NotchSettings &) const = default;
};

// The Notch theme's two rows; its drag switches are on the iOS-like
// theme's page.
class NotchThemeSettings : public QWidget {
    Q_OBJECT
public:
    explicit NotchThemeSettings(QWidget *parent = nullptr);
};

} // namespace orvane
