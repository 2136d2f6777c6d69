#pragma once

#include "Async/Stream.h"
#include "OrvaneCore/HUDModelTypes.h"

#include <optional>

namespace orvane {

// What the HUD windows of all screens share, and all they ask of the app:
// the HUD the settings window is positioning (edit mode) and the bar HUD
// made visible last on any screen (only one compact HUD shows at a time).
// The app holds one and hands it to every window it makes.
struct SharedHUDState {
    // The HUD kind the settings window is positioning, if any.
    Published<std::optional<HUDKind>> editMode;
    // The bar HUD made visible last, on any screen.
    Published<std::optional<BarHUDKind>> currentVisibleSmallHUD;
};

} // namespace orvane
