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
// window's entries or the container's inputs (the values its entries are
// made of) changed, and only then published.
template <class Inputs>
class HUDEnvironmentPublisher {
public:
    using Build = std::function<HUDEnvironment(const HUDEnvironment &window, const Inputs &inputs)>;

    explicit HUDEnvironmentPublisher(Build build) : m_build(std::move(build)) {}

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
        m_published = inputs;
        m_windowChanged = false;
        m_environment = m_build(m_window, inputs);
        m_channel.send(m_environment);
        return true;
    }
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
    HUDEnvironment m_window;
    bool m_windowChanged = false;
    std::optional<Inputs> m_published;
    HUDEnvironment m_environment;
    Channel<HUDEnvironment> m_channel;
};

} // namespace orvane
