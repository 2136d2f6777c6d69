/*
 * Ties the shared bar HUD to the keyboard backlight's position setting, focus-filter switch and
 * drag setter; a drag goes to the backlight and the shown level together.
 */
#include "KeyboardBrightness/KeyboardBrightnessHUD.h"

#include "KeyboardBrightness/KeyboardBrightnessSettings.h"

#include <algorithm>
#include <cmath>

namespace orvane {

KeyboardBrightnessHUD::KeyboardBrightnessHUD(DisplayID screenID, bool isNotch, ContentFactory content,
                                             KeyboardBacklightModel::Services services, FocusFilterManager &focusFilter,
                                             QObject *parent)
    : BarHUDOf(screenID, isNotch, std::move(services), focusFilter,
               {BarHUDKind::keyboardBrightness, Keys::keyboardBrightnessDisplayPosition(),
                &FocusFilterManager::showKeyboardBrightness, &KeyboardBrightnessHUD::dragTo},
               parent)
{
    makeContent(content);
}

void KeyboardBrightnessHUD::dragTo(KeyboardBacklightModel &model, float level)
{
    // Clamping wouldn't catch NaN, as its comparisons are false; infinities do clamp to an end.
    if (std::isnan(level))
        return;
    const float clamped = std::clamp(level, 0.0f, 1.0f);
    if (KeyboardBacklight *client = model.client())
        client->setBrightness(clamped);
    // Shows the dragged level itself, not one rounded to the keyboard's levels, and works without
    // a backlight too.
    model.setValue(clamped);
}

} // namespace orvane
