/*
 * Maps the modifiers of a key press to a step by comparing the whole raw value, so one extra
 * modifier bit already leads to the regular step.
 */
#include "OrvaneCore/LightKeyStep.h"

namespace orvane {

namespace {
constexpr quint8 shift = KeyModifiers::shift, alt = KeyModifiers::alt, super = KeyModifiers::super;
} // namespace

LightKeyStep lightKeyStep(std::optional<KeyModifiers> modifiers)
{
    if (!modifiers)
        return LightKeyStep::regular;
    switch (modifiers->rawValue) {
    case shift | super: return LightKeyStep::toTheEnd;
    case shift | alt: return LightKeyStep::granular;
    case alt: return LightKeyStep::openSettings;
    default: return LightKeyStep::regular;
    }
}

} // namespace orvane
