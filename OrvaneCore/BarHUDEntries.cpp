#include "OrvaneCore/BarHUDEntries.h"

namespace orvane {

namespace {
HUDKind hudKindOf(BarHUDKind kind)
{
    switch (kind) {
    case BarHUDKind::volume: return HUDKind::volume;
    case BarHUDKind::brightness: return HUDKind::brightness;
    case BarHUDKind::keyboardBrightness: return HUDKind::keyboardBrightness;
    }
    return HUDKind::volume;
}
} // namespace

HUDEnvironment barHUDEnvironment(const HUDEnvironment &window, BarHUDKind kind, const BarHUDState &state,
                                 const BarHUDCallbacks &callbacks)
{
    HUDEnvironment env = window;
    env.hudValueBinding = callbacks.value;
    env.hudValue = state.value;
    env.displayAlignment = state.position;
    env.focusVisibility = state.focusVisibility;
    env.hudIsVisible = state.visible;
    env.hudIsVisibleBinding = callbacks.visible;
    env.editMode = window.editModeKind == hudKindOf(kind);
    env.hudKind = kind;
    env.overshoot = state.overshoot;
    env.setHUDHideTimeout = callbacks.setHideTimeout;
    env.setHUDValue = callbacks.setValue;
    return env;
}

} // namespace orvane
