/*
 * Lays a bar HUD's own state and callbacks over the entries its window hands down.
 * barHUDEnvironment takes its state entries from barHUDState, so a full build and a state-only
 * update give the same values.
 */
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

HUDState barHUDState(const HUDEnvironment &window, BarHUDKind kind, const BarHUDState &state)
{
    // Starting from the window's state keeps the entries that are not set below: disabled, glyph,
    // shown and transition.
    HUDState out = hudState(window);
    out.value = state.value;
    out.alignment = state.position;
    out.focusVisibility = state.focusVisibility;
    out.visible = state.visible;
    // An empty editModeKind equals no kind, so editMode is off then.
    out.editMode = window.editModeKind == hudKindOf(kind);
    out.kind = kind;
    out.overshoot = state.overshoot;
    return out;
}

HUDEnvironment barHUDEnvironment(const HUDEnvironment &window, BarHUDKind kind, const BarHUDState &state,
                                 const BarHUDCallbacks &callbacks)
{
    HUDEnvironment env = window;
    setHUDState(env, barHUDState(window, kind, state));
    env.hudValueBinding = callbacks.value;
    env.hudIsVisibleBinding = callbacks.visible;
    env.setHUDHideTimeout = callbacks.setHideTimeout;
    env.setHUDValue = callbacks.setValue;
    return env;
}

} // namespace orvane
