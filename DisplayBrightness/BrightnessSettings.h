#pragma once

#include "OrvaneCore/Alignment.h"
#include "Platform/Settings/Key.h"

namespace orvane {

// The display-brightness HUD's settings; the windows, the status menu and
// the settings page read them. Neither holds a number.
namespace Keys {
const Key<bool> &brightnessEnabled();
const Key<Alignment> &brightnessDisplayPosition();
} // namespace Keys

} // namespace orvane
