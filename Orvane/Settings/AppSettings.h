#pragma once

#include "Orvane/Settings/HUDWindowSettings.h"
#include "Orvane/Settings/SettingsSection.h"
#include "OrvaneCore/HUDModelTypes.h"
#include "Platform/Settings/Key.h"

namespace orvane {

// The app's own settings that the launch reads (those of the HUD windows
// are theirs); the settings window and onboarding edit them.
namespace Keys {
// Whether the tray icon shows; default on.
const Key<bool> &showMenuBarIcon();
// Set by onboarding when it finishes; default off.
const Key<bool> &hasLaunchedBefore();
// The settings window's section and the style page's tab, so both reopen
// where they were left; defaults general and the system-HUD tab.
const Key<SettingsSection> &settingsTabSelection();
const Key<StyleSettingsKind> &styleTabSelection();
} // namespace Keys

// Folds the older per-HUD lock-screen keys into "compactHUDVisibilityMode"
// (the last one holding a value wins) and drops the retired compatibility
// keys. Runs at every launch, before any window.
void migrateVisibleModeSettings();

} // namespace orvane
