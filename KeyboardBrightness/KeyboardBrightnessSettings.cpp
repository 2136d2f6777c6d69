#include "KeyboardBrightness/KeyboardBrightnessSettings.h"

namespace orvane {

namespace Keys {
// Each key is made on first use, which registers its default.
const Key<bool> &keyboardBrightnessEnabled()
{
    static const Key<bool> k("keyboardBrightnessEnabled", true);
    return k;
}
const Key<Alignment> &keyboardBrightnessDisplayPosition()
{
    static const Key<Alignment> k("keyboardBrightnessDisplayPosition", Alignment::bottom());
    return k;
}
const Key<KeyboardBrightnessShortcut> &keyboardBrightnessShortcut()
{
    static const Key<KeyboardBrightnessShortcut> k("keyboardBrightnessShortcut",
                                                   KeyboardBrightnessShortcut::brightnessKeys);
    return k;
}
} // namespace Keys

} // namespace orvane
