#pragma once

#include "Async/Clock.h"
#include "ThemeSettings/Theme.h"

class QWidget;

namespace orvane {

class ThemeWidget;

// The one place that names every theme's views. A HUD view takes nothing
// but the HUD environment its container hands it; changing the theme means
// a new view (the old one's state goes with it).
ThemeWidget *hudView(Theme theme, QWidget *parent = nullptr, Clock &clock = Clock::main());

// The theme's settings page.
QWidget *settingsView(Theme theme, QWidget *parent = nullptr);

// The theme a screen uses: the notched screens' choice on a screen with a
// notch, the other one elsewhere.
Theme themeForScreen(const ThemeDisplayBehavior<Theme> &setting, bool screenHasNotch);

} // namespace orvane
