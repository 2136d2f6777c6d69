/*
 * Defines the version constants; the included extern declarations give them external linkage.
 */
#include "ViewTweaks/ViewTweaks.h"

extern "C" {
const double ViewTweaksVersionNumber = 1.0;
const unsigned char ViewTweaksVersionString[] = "1.0.0";
}
