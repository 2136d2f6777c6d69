#pragma once

#include "Orvane/Settings/SettingsSection.h"
#include "OrvaneCore/HUDModelTypes.h"
#include "Platform/Settings/Key.h"

namespace orvane {

// The app's own settings that the HUD windows and the launch read; the
// settings window and onboarding edit them.
namespace Keys {
// "Show HUD": always, while unlocked (automatic) or never; default always.
const Key<LockscreenMode> &compactHUDVisibilityMode();
// "Min/Max Value Overshooting"; default on.
const Key<bool> &overshooting();
// "Compact HUD Inset": extra distance of a bar HUD from the screen's edges,
// in points; default 10.
const Key<int> &compactHUDInset();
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
