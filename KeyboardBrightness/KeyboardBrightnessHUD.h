#pragma once

#include "BarHUD/BarHUD.h"
#include "KeyboardBrightness/KeyboardBacklightModel.h"

namespace orvane {

// Joins one screen's keyboard-backlight model to the theme's HUD view. A drag
// sets the backlight to the dragged level (clamped to 0...1; NaN, which an
// unsized view can give, is refused) and shows it, whichever screen is
// preferred. Themes draw their own keyboard glyph: no image replaces it.
class KeyboardBrightnessHUD : public BarHUDOf<KeyboardBacklightModel> {
public:
    KeyboardBrightnessHUD(DisplayID screenID, bool isNotch, ContentFactory content,
                          KeyboardBacklightModel::Services services = {},
                          FocusFilterManager &focusFilter = FocusFilterManager::shared(), QObject *parent = nullptr);

    // The drag setter the theme is handed.
    static void dragTo(KeyboardBacklightModel &model, float level);
};

} // namespace orvane
