#pragma once

#include "ThemeSettings/Theme.h"

class QWidget;

namespace orvane {

class ThemeWidget;

// The HUD view of a theme, to be fed a HUD environment by its container. The
// classic, circular and notch themes do not exist yet: they get the iOS-like
// view until they do.
ThemeWidget *hudView(Theme theme, QWidget *parent = nullptr);

// The theme's settings page; likewise the iOS-like page for the others.
QWidget *settingsView(Theme theme, QWidget *parent = nullptr);

} // namespace orvane
