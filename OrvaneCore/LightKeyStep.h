#pragma once

#include "Presslane/MediaKey.h"

#include <optional>

namespace orvane {

// What a display-brightness or keyboard-backlight key press does under its
// modifiers. Only the device-independent flags count (the low bits are
// dropped), and only exact sets: none given, the regular step;
// Shift+Command, to the end of the range; Shift+Option, the granular step;
// Option alone, the settings pane opens and nothing changes; any other set
// (Shift alone, Command alone, Shift+Option+Command, ...), the regular step.
enum class LightKeyStep {
    regular,
    toTheEnd,
    granular,
    openSettings
};
LightKeyStep lightKeyStep(std::optional<ModifierFlags> modifiers);

} // namespace orvane
