#pragma once

#include "Async/Stream.h"
#include "OrvaneCore/HUDEnvironment.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace orvane {

// The environment a bar-HUD container writes on its content: the window's
// entries with the container's over them. It is built again only when the
// window's entries changed; a change of the container's inputs alone (the
// values its entries are made of, a key press) rewrites only the HUD state
// in place. Either is published only when something changed.
template <class Inputs>
class HUDEnvironmentPublisher {
public:
    using Build = std::function<HUDEnvironment(const HUDEnvironment &window, const Inputs &inputs)>;
    using BuildState = std::function<HUDState(const HUDEnvironment &window, const Inputs &inputs)>;

    HUDEnvironmentPublisher(Build build, BuildState buildState)
        : m_build(std::move(build)), m_buildState(std::move(buildState))
    {}

    void setWindow(const HUDEnvironment &window)
    {
        m_window = window;
        m_windowChanged = true;
    }
    const HUDEnvironment &window() const { return m_window; }

    // Builds and publishes when something changed; true when it did.
    bool update(const Inputs &inputs)
    {
        if (m_published == inputs && !m_windowChanged)
            return false;
        m_stateOnly = m_published && !m_windowChanged;
        m_published = inputs;
        m_windowChanged = false;
        if (m_stateOnly) {
            m_state = m_buildState(m_window, inputs);
            setHUDState(m_environment, m_state);
        } else {
            m_environment = m_build(m_window, inputs);
            m_state = hudState(m_environment);
        }
        m_channel.send(m_environment);
        return true;
    }
    // Whether the last update changed the HUD state alone.
    bool stateOnly() const { return m_stateOnly; }
    const HUDState &state() const { return m_state; }
    // The inputs last published from; none before the first.
    const std::optional<Inputs> &published() const { return m_published; }
    const HUDEnvironment &current() const { return m_environment; }

    // What current() gives at subscription, then every environment
    // published; nothing once the container (guard) is gone.
    Stream<HUDEnvironment> stream(QPointer<QObject> guard, std::function<const HUDEnvironment &()> current) const
    {
        const Stream<HUDEnvironment> published = m_channel.stream();
        return Stream<HUDEnvironment>([guard, current, published](Stream<HUDEnvironment>::ValueFn onValue,
                                                                  Stream<HUDEnvironment>::FinishFn onFinished) {
            if (!guard) {
                if (onFinished)
                    onFinished();
                return Subscription();
            }
            onValue(current());
            return published.subscribe(onValue, onFinished);
        });
    }

private:
    Build m_build;
    BuildState m_buildState;
    HUDEnvironment m_window;
    bool m_windowChanged = false;
    std::optional<Inputs> m_published;
    HUDEnvironment m_environment;
    HUDState m_state;
    bool m_stateOnly = false;
    Channel<HUDEnvironment> m_channel;
};

} // namespace orvane
