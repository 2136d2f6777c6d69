/*
 * Maps a theme to its concrete HUD view or settings page, made anew on each call with the parent
 * passed in, and picks a screen's theme out of the setting.
 */
#include "ThemeSettings/ThemeViews.h"

#include "CircularTheme/CircularTheme.h"
#include "CircularTheme/CircularThemeSettings.h"
#include "ClassicTheme/ClassicTheme.h"
#include "ClassicTheme/ClassicThemeSettings.h"
#include "IOSTheme/IOSHUDView.h"
#include "IOSTheme/IOSThemeSettings.h"
#include "NotchTheme/NotchTheme.h"
#include "NotchTheme/NotchThemeSettings.h"

namespace orvane {

ThemeWidget *hudView(Theme theme, QWidget *parent, Clock &clock)
{
    switch (theme) {
    case Theme::classic: return new ClassicTheme(parent, clock);
    case Theme::ios: return new IOSHUDView(parent, clock);
    case Theme::circular: return new CircularTheme(parent, clock);
    case Theme::notch: return new NotchTheme(parent, clock);
    }
    // Reached only by a value outside the enum; it falls back to the iOS view, matching the
    // setting's default.
    return new IOSHUDView(parent, clock);
}

QWidget *settingsView(Theme theme, QWidget *parent)
{
    switch (theme) {
    case Theme::classic: return new ClassicThemeSettings(parent);
    case Theme::ios: return new IOSThemeSettings(parent);
    case Theme::circular: return new CircularThemeSettings(parent);
    case Theme::notch: return new NotchThemeSettings(parent);
    }
    return new IOSThemeSettings(parent);
}

Theme themeForScreen(const ThemeDisplayBehavior<Theme> &setting, bool screenHasNotch)
{
    // separate(notch, classic) gives notch on a notched screen and classic elsewhere;
    // all(circular) gives circular on both.
    return setting.value(screenHasNotch ? ThemeOption::withNotch : ThemeOption::withoutNotch);
}

} // namespace orvane
