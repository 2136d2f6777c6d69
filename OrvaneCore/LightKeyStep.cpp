#include "OrvaneCore/LightKeyStep.h"

namespace orvane {

namespace {
// The modifier bits that do not depend on the keyboard (the upper half of the flags).
constexpr quint64 deviceIndependentFlagsMask = 0xFFFF0000;
constexpr quint64 shift = ModifierFlags::shift, option = ModifierFlags::option, command = ModifierFlags::command;
} // namespace

LightKeyStep lightKeyStep(std::optional<ModifierFlags> modifiers)
{
    if (!modifiers)
        return LightKeyStep::regular;
    switch (modifiers->rawValue & deviceIndependentFlagsMask) {
    case shift | command: return LightKeyStep::toTheEnd;
    case shift | option: return LightKeyStep::granular;
    case option: return LightKeyStep::openSettings;
    default: return LightKeyStep::regular;
    }
}

} // namespace orvane
