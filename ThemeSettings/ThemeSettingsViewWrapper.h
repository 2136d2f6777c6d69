#pragma once

#include "ThemeSettings/ThemePreview.h"

class QWidget;

namespace orvane {

// The theme picker for the setting "theme", one theme for every display or
// one per kind of display as the settings kit's per-display editor decides.
// The style page shows it with the chosen theme's settings and the
// transition row (showSettings) and the "All Displays" switch
// (showToolbar); onboarding shows the picker alone.
QWidget *themeSettingsViewWrapper(bool showSettings, bool showToolbar, PreviewSamples samples, QWidget *parent = nullptr);

} // namespace orvane
