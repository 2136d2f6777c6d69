#include "ThemeSettings/ThemeViews.h"

#include "IOSTheme/IOSHUDView.h"
#include "IOSTheme/IOSThemeSettings.h"

namespace orvane {

ThemeWidget *hudView(Theme theme, QWidget *parent)
{
    switch (theme) {
    case Theme::ios:
    case Theme::classic:
    case Theme::circular:
    case Theme::notch: return new IOSHUDView(parent);
    }
    return new IOSHUDView(parent);
}

QWidget *settingsView(Theme theme, QWidget *parent)
{
    switch (theme) {
    case Theme::ios:
    case Theme::classic:
    case Theme::circular:
    case Theme::notch: return new IOSThemeSettings(parent);
    }
    return new IOSThemeSettings(parent);
}

} // namespace orvane
