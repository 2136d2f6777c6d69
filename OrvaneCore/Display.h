#pragma once

#include "Platform/Screens/ScreenProvider.h"

namespace orvane {

namespace Display {
// Every display reconfiguration from now on; each call registers anew.
Stream<DisplayReconfiguration> reconfigurations();
// "Add, Moved": the set flags' names in a fixed order; empty for none.
QString description(quint32 flags);
} // namespace Display

// The first current screen with that display identifier.
std::optional<ScreenInfo> screenWithDisplayID(DisplayID display);

} // namespace orvane
