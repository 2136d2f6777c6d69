#pragma once

#include "CircularTheme/CircularGaugeStyle.h"
#include "Platform/Settings/Key.h"

#include <QWidget>

namespace orvane {

// The Circular theme's settings.
namespace Keys {
const Key<bool> &circularThemeUseDot();
const Key<CircleStyle> &circularThemeCircleStyle();
const Key<bool> &circularThemeUseAccentColor();
const Key<CircleColorScheme> &circularThemeColorScheme();
const Key<int> &circularThemeHighContrast();
const Key<ThemeSize> &circularThemeSize();
const Key<bool> &circularThemeShowOutputDeviceIcon();
} // namespace Keys

// The settings as the Circular HUD reads them.
struct CircularSettings {
    bool useDot = true;
    CircleStyle circleStyle = CircleStyle::labeled;
    bool useAccentColor = false;
    CircleColorScheme colorScheme = CircleColorScheme::automatic;
    int highContrast = 3; // 1 (thinnest background) … 5 (thickest)
    ThemeSize themeSize = ThemeSize::normal;
    bool showOutputDevice = true;

    static CircularSettings read();
    static bool isKey(const QString &name);
    bool operator==(const CircularSettings &) const = default;
};

// The Circular theme's settings page: rows without a container of their
// own. There is no "Use Liquid Glass" row here and the glass style is never
// in use, so "Use Accent Color" and "Contrast" are always enabled.
class CircularThemeSettings : public QWidget {
    Q_OBJECT
public:
    explicit CircularThemeSettings(QWidget *parent = nullptr);

private:
    Subscription m_changes;
};

} // namespace orvane
