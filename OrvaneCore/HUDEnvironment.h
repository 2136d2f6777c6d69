#pragma once

#include "Async/Clock.h"
#include "OrvaneCore/Alignment.h"
#include "OrvaneCore/HUDModelTypes.h"
#include "OrvaneCore/MatchedGeometry.h"
#include "OrvaneCore/PopupTransition.h"

#include <QIcon>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace orvane {

// A callback entry of the environment. The closure is shared, not copied:
// handing an environment down copies a pointer, whatever the closure holds.
// An empty one does nothing and gives the result type's default.
template <class Signature>
class EnvironmentCallback;

template <class R, class... Args>
class EnvironmentCallback<R(Args...)> {
public:
    EnvironmentCallback() = default;
    template <class F,
              class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, EnvironmentCallback> && std::is_invocable_r_v<R, F &, Args...>>>
    EnvironmentCallback(F fn)
    {
        std::function<R(Args...)> function(std::move(fn));
        if (function)
            m_fn = std::make_shared<const std::function<R(Args...)>>(std::move(function));
    }

    R operator()(Args... args) const
    {
        if (m_fn)
            return (*m_fn)(std::forward<Args>(args)...);
        if constexpr (!std::is_void_v<R>)
            return R{};
    }
    explicit operator bool() const { return m_fn != nullptr; }

private:
    std::shared_ptr<const std::function<R(Args...)>> m_fn;
};

// Two-way access to a value kept elsewhere. An empty one reads the type's
// default and ignores writes.
template <class T>
struct Binding {
    EnvironmentCallback<T()> get;
    EnvironmentCallback<void(const T &)> set;
};

// What a HUD view is handed from above: its model's state, the facts about
// its screen that its window host and layers work out (margins, lock, the
// notch), and callbacks into both. What a view can read from its own
// widget it reads there: its window, its screen, the palette's accent. A container copies the
// environment it was given, overrides what it knows and hands the copy down.
// Every default is one a view can render with outside any container. A copy
// is cheap: the callbacks are shared, and the rest are small values.
struct HUDEnvironment {
    // From the HUD containers (their model)
    float hudValue = 0;
    Binding<float> hudValueBinding; // reads 0
    bool hudValueDisabled = false;
    bool overshoot = false;
    std::optional<QIcon> altImage;
    Alignment displayAlignment = Alignment::bottom();
    BarHUDKind hudKind = BarHUDKind::volume;
    bool hudIsVisible = false;
    Binding<bool> hudIsVisibleBinding; // reads false
    bool editMode = true; // outside any container a view counts as being positioned
    bool focusVisibility = true;
    EnvironmentCallback<void(float)> setHUDValue;
    EnvironmentCallback<void(Duration)> setHUDHideTimeout;

    // From the HUD window
    bool showWindow = false;
    PopupTransition windowTransition = PopupTransition::blurGrow;
    EdgeInsets screenSafeAreaInsets;
    bool systemIsLocked = false;
    std::optional<quint32> screenID;
    bool screenHasNotch = false;
    EnvironmentCallback<void()> showNotchWindow;
    EnvironmentCallback<void(Duration)> hideNotchWindow;
    EnvironmentCallback<void()> stopNotchHover;
    bool mouseInsideNotch = false; // the pointer has settled in the notch panel
    std::optional<double> notchWidth;
    QSizeF notchSize{0, 0}; // the screen's notch as the notch window measures it; empty: none
    // Where the notch window's now-playing view publishes its size ("NotchSize").
    std::shared_ptr<const GeometryNamespace> geometryNamespace;

    // From the app shell and the settings
    std::optional<HUDKind> editModeKind;
    bool focusFilterAllowed = true;
};

// What changes with every key: the entries of a HUD's environment that its
// model and the decision to show it write. A view that already has its
// window's entries takes only these on a value change, so a key press copies
// a dozen small values and no closure.
struct HUDState {
    float value = 0;
    BarHUDKind kind = BarHUDKind::volume;
    bool disabled = false;
    bool overshoot = false;
    std::optional<QIcon> glyph;
    Alignment alignment = Alignment::bottom();
    bool visible = false;
    bool focusVisibility = true;
    bool editMode = true;
    bool shown = false;
    PopupTransition transition = PopupTransition::blurGrow;
};

inline HUDState hudState(const HUDEnvironment &env)
{
    return {env.hudValue, env.hudKind,          env.hudValueDisabled, env.overshoot,
            env.altImage, env.displayAlignment, env.hudIsVisible,     env.focusVisibility,
            env.editMode, env.showWindow,       env.windowTransition};
}

inline void setHUDState(HUDEnvironment &env, const HUDState &state)
{
    env.hudValue = state.value;
    env.hudKind = state.kind;
    env.hudValueDisabled = state.disabled;
    env.overshoot = state.overshoot;
    env.altImage = state.glyph;
    env.displayAlignment = state.alignment;
    env.hudIsVisible = state.visible;
    env.focusVisibility = state.focusVisibility;
    env.editMode = state.editMode;
    env.showWindow = state.shown;
    env.windowTransition = state.transition;
}

} // namespace orvane
