#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace orvane {

// The subscriber's end of one stream. Dropping it (or calling cancel) ends that
// stream and lets the producer run its termination handler. Move-only.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}
    Subscription(Subscription &&other) noexcept : m_cancel(std::exchange(other.m_cancel, {})) {}
    Subscription &operator=(Subscription &&other) noexcept
    {
        if (this != &other) {
            cancel();
            m_cancel = std::exchange(other.m_cancel, {});
        }
        return *this;
    }
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;
    ~Subscription() { cancel(); }

    void cancel()
    {
        if (auto c = std::exchange(m_cancel, {}))
            c();
    }
    // False once cancelled (or for a default-made subscription).
    bool isActive() const { return bool(m_cancel); }

    // Two subscriptions that end together, the first first.
    static Subscription both(Subscription first, Subscription second)
    {
        auto pair = std::make_shared<std::pair<Subscription, Subscription>>(std::move(first), std::move(second));
        return Subscription([pair] {
            pair->first.cancel();
            pair->second.cancel();
        });
    }

private:
    std::function<void()> m_cancel;
};

} // namespace orvane
