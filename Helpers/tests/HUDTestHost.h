#pragma once

#include "Async/tests/ManualClock.h"
#include "Helpers/ThemeWidget.h"
#include "OrvaneCore/Hideable.h"

#include <functional>
#include <vector>

namespace orvane::test {

// A stand-in for a HUD container: a model that shows and hides on the manual
// clock, and the environment it hands a theme view after every change. What
// the view writes back (values, hide timeouts) is kept in order.
class HUDTestHost {
public:
    class Model final : public HUDInfoProtocol {
    public:
        Model(Clock &clock, std::function<void()> changed)
            : HUDInfoProtocol(1, false, clock), m_changed(std::move(changed))
        {}
        bool visible() const override { return m_visible; }
        void setVisible(bool v) override
        {
            m_visible = v;
            m_changed();
        }
        float value() const override { return m_value; }
        void setValue(float v) override
        {
            m_value = v;
            m_changed();
        }

    private:
        std::function<void()> m_changed;
        bool m_visible = false;
        float m_value = 0;
    };

    explicit HUDTestHost(ManualClock &clock, HUDEnvironment base = {})
        : env(std::move(base)), model(clock, [this] { publish(); })
    {
        env.setHUDValue = [this](float v) {
            values.push_back(v);
            model.setValue(v);
        };
        env.setHUDHideTimeout = [this](Duration d) {
            timeouts.push_back(toSeconds(d));
            model.show(d);
        };
    }

    // The model's state into the environment, and on to the view.
    void publish()
    {
        env.hudValue = model.value();
        env.hudIsVisible = model.visible();
        env.showWindow = model.visible();
        if (view)
            view->setEnvironment(env);
    }

    HUDEnvironment env;
    Model model;
    ThemeWidget *view = nullptr;
    std::vector<float> values;
    std::vector<double> timeouts; // seconds
};

} // namespace orvane::test
