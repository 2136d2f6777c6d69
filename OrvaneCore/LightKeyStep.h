#pragma once

#include "Platform/KeySource/MediaKey.h"

#include <optional>

namespace orvane {

// What a display-brightness or keyboard-backlight key press does under its
// modifiers. Only exact sets count: none given, the regular step;
// Shift+Super, to the end of the range; Shift+Alt, the granular step; Alt
// alone, the settings pane opens and nothing changes; any other set (Shift
// alone, Super alone, Shift+Alt+Super, ...), the regular step.
enum class LightKeyStep {
    regular,
    toTheEnd,
    granular,
    openSettings
};
LightKeyStep lightKeyStep(std::optional<KeyModifiers> modifiers);

} // namespace orvane
