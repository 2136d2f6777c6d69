#pragma once

#include "OrvaneCore/HUDModelTypes.h"
#include "Platform/Settings/Key.h"

namespace orvane::Keys {

// The settings the HUD windows read; the settings window edits them.
// "Show HUD": always, while unlocked (automatic) or never; default always.
const Key<LockscreenMode> &compactHUDVisibilityMode();
// "Min/Max Value Overshooting"; default on.
const Key<bool> &overshooting();
// "Compact HUD Inset": extra distance of a bar HUD from the screen's edges,
// in points; default 10.
const Key<int> &compactHUDInset();

} // namespace orvane::Keys
