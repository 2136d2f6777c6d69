/*
 * Defines the HUD windows' settings as function-local statics: each key is built on first use, and
 * later calls return that same object.
 */
#include "Orvane/Settings/HUDWindowSettings.h"

namespace orvane::Keys {

const Key<LockscreenMode> &compactHUDVisibilityMode()
{
    static const Key<LockscreenMode> key("compactHUDVisibilityMode", LockscreenMode::always);
    return key;
}

const Key<bool> &overshooting()
{
    static const Key<bool> key("overshooting", true);
    return key;
}

const Key<int> &compactHUDInset()
{
    static const Key<int> key("compactHUDInset", 10, ValueRange<int>{0, 100}); // the stepper's range
    return key;
}

} // namespace orvane::Keys
