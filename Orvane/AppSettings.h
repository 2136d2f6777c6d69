#pragma once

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
} // namespace Keys

} // namespace orvane
