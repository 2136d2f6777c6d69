#include "BarHUD/OutsideLevelApps.h"

#include "BetterDisplaySupport/BetterDisplayLevelSource.h"
#include "LunarSupport/LunarLevelSource.h"

namespace orvane {

const ExternalLevelSources &outsideLevelApps()
{
    static const ExternalLevelSources apps{&LunarLevelSource::shared(), &BetterDisplayLevelSource::shared()};
    return apps;
}

} // namespace orvane
