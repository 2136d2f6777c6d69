#pragma once

#include "ExternalAppSupport/ExternalLevelSource.h"

namespace orvane {

// The outside apps that report the levels of the volume and display HUDs
// (Lunar, BetterDisplay): the app's shared clients.
const ExternalLevelSources &outsideLevelApps();

} // namespace orvane
