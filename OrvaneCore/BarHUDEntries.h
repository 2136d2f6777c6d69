#pragma once

#include "OrvaneCore/HUDEnvironment.h"

#include <QPointer>

#include <functional>

namespace orvane {

// The callbacks a bar-HUD container hands its theme, made once with its
// model; each does nothing once the model is gone. The value and
// visibility bindings move the model's shown state only; setValue is the
// container's own drag setter.
struct BarHUDCallbacks {
    Binding<float> value;
    Binding<bool> visible;
    EnvironmentCallback<void(Duration)> setHideTimeout;
    EnvironmentCallback<void(float)> setValue;

    // Model: a QObject and a HUDInfoProtocol.
    template <class Model>
    static BarHUDCallbacks of(Model *model, std::function<void(Model &, float)> setValue)
    {
        QPointer<Model> weak(model);
        BarHUDCallbacks out;
        out.value = {[weak] { return weak ? weak->value() : 0.0f; },
                     [weak](const float &v) {
                         if (weak)
                             weak->setValue(v);
                     }};
        out.visible = {[weak] { return weak && weak->visible(); },
                       [weak](const bool &v) {
                           if (weak)
                               weak->setVisible(v);
                       }};
        out.setHideTimeout = [weak](Duration d) {
            if (weak)
                weak->show(d);
        };
        out.setValue = [weak, setValue](float v) {
            if (weak)
                setValue(*weak, v);
        };
        return out;
    }
};

// What every bar-HUD container writes from its model and its settings.
struct BarHUDState {
    float value = 0;
    bool visible = false;
    bool overshoot = false;
    Alignment position;
    bool focusVisibility = true;
    bool operator==(const BarHUDState &) const = default;
};

// The window's entries with the eleven that every bar-HUD container of kind
// writes over them; editMode is on while the window positions this kind.
HUDEnvironment barHUDEnvironment(const HUDEnvironment &window, BarHUDKind kind, const BarHUDState &state,
                                 const BarHUDCallbacks &callbacks);
// The HUD state of that environment, without building it.
HUDState barHUDState(const HUDEnvironment &window, BarHUDKind kind, const BarHUDState &state);

} // namespace orvane
