/*
 * Gives each app setting one shared Key object that ties its name to its default.
 */
#include "Orvane/AppSettings.h"

namespace orvane::Keys {

// The static local is built on the first call, so no key depends on the initialisation order
// between source files.
#define ORVANE_KEY(Type, fn, name, def)       \
    const Key<Type> &fn()                      \
    {                                          \
        static const Key<Type> key(name, def); \
        return key;                            \
    }

ORVANE_KEY(LockscreenMode, compactHUDVisibilityMode, "compactHUDVisibilityMode", LockscreenMode::always)
ORVANE_KEY(bool, overshooting, "overshooting", true)
ORVANE_KEY(int, compactHUDInset, "compactHUDInset", 10)
ORVANE_KEY(bool, showMenuBarIcon, "showMenuBarIcon", true)
ORVANE_KEY(bool, hasLaunchedBefore, "hasLaunchedBefore", false)
#undef ORVANE_KEY

} // namespace orvane::Keys
