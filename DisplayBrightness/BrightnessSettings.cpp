#include "DisplayBrightness/BrightnessSettings.h"

namespace orvane {

namespace Keys {
// Each key is made on first use, which registers its default.
const Key<bool> &brightnessEnabled()
{
    static const Key<bool> k("brightnessEnabled", true);
    return k;
}
const Key<Alignment> &brightnessDisplayPosition()
{
    static const Key<Alignment> k("brightnessDisplayPosition", Alignment::bottom());
    return k;
}
} // namespace Keys

} // namespace orvane
