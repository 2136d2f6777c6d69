#pragma once

#include "ViewTweaks/ViewTweaksGlobal.h"

// The library's version, as its clients read it: 1.0 and "1.0.0".
extern "C" {
VIEWTWEAKS_EXPORT extern const double ViewTweaksVersionNumber;
VIEWTWEAKS_EXPORT extern const unsigned char ViewTweaksVersionString[];
}
