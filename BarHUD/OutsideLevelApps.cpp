/*
 * Holds one process-wide function pointer, called at each request for the outside apps; setting
 * null restores the empty default.
 */
#include "BarHUD/OutsideLevelApps.h"

namespace orvane {

namespace {
const ExternalLevelSources &noApps()
{
    static const ExternalLevelSources none;
    return none;
}

const ExternalLevelSources &(*g_apps)() = &noApps;
} // namespace

const ExternalLevelSources &outsideLevelApps()
{
    return g_apps();
}

void setOutsideLevelApps(const ExternalLevelSources &(*apps)())
{
    g_apps = apps ? apps : &noApps;
}

} // namespace orvane
