#pragma once

#include "ExternalAppSupport/ExternalLevelSource.h"

namespace orvane {

// The outside apps that report the levels of the volume and display HUDs
// (Lunar, BetterDisplay): the app's shared clients, which the app names at
// start (setOutsideLevelApps); none before, so a model built without the
// app follows no outside app.
const ExternalLevelSources &outsideLevelApps();

// Where outsideLevelApps() gets the clients, asked on first use.
void setOutsideLevelApps(const ExternalLevelSources &(*apps)());

} // namespace orvane
