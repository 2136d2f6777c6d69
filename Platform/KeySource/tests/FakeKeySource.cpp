/*
 * Implements a keyboard in memory whose desk and sources work on one shared State. A source
 * attaches by storing itself, its watch and its callback there in start, and detaches in stop.
 * Typing a key checks that state and either calls the callback or records the key for the desktop.
 * The mutex guards the state, but it is released before the callback runs.
 */
#include "Platform/KeySource/tests/FakeKeySource.h"

namespace orvane {

struct FakeKeyDesk::State {
    mutable std::mutex mutex;
    // Serves only as an identity to compare with and is never dereferenced.
    const void *running = nullptr; // the source attached now
    MediaKeyWatch watch;
    MediaKeySource::Callback callback;
    // Each switch works once: the call that fails because of it also clears it.
    bool failStart = false, failChange = false;
    int starts = 0, stops = 0, changes = 0;
    std::vector<Typed> desktop;
    std::vector<MediaKey> givenBack;

    // Records what leaves the running watch for next.
    void giveBack(const MediaKeyWatch &next)
    {
        // Must run under the lock and before watch is overwritten. Going from up and down to up
        // and mute records down; if no key leaves, nothing is recorded.
        if (const MediaKey left = watch.keys - next.keys; !left.isEmpty())
            givenBack.push_back(left);
    }

    bool takes(MediaKey key, bool functionKey) const
    {
        // The check of running matters because watch keeps its last value after a stop.
        return running && watch.keys.contains(key) && (!functionKey || watch.functionKeys);
    }
};

namespace {
class FakeKeySource final : public MediaKeySource {
public:
    explicit FakeKeySource(std::shared_ptr<FakeKeyDesk::State> desk) : m_desk(std::move(desk)) {}
    // Detaches a source that is dropped while running; after an explicit stop this does nothing.
    ~FakeKeySource() override { stop(); }

    bool start(const MediaKeyWatch &watch, Callback callback) override
    {
        std::lock_guard lock(m_desk->mutex);
        // A failed start returns before it touches anything, so a source that was attached stays
        // attached.
        if (std::exchange(m_desk->failStart, false))
            return false;
        ++m_desk->starts;
        m_desk->running = this;
        m_desk->watch = watch;
        m_desk->callback = std::move(callback);
        return true;
    }

    bool changeWatch(const MediaKeyWatch &watch) override
    {
        std::lock_guard lock(m_desk->mutex);
        // The order matters: a source that is not running is refused without using up failChange.
        if (m_desk->running != this || std::exchange(m_desk->failChange, false))
            return false;
        ++m_desk->changes;
        m_desk->giveBack(watch);
        m_desk->watch = watch;
        return true;
    }

    void stop() override
    {
        std::lock_guard lock(m_desk->mutex);
        // Keeps a repeated stop from being counted twice, and a source that is not attached from
        // detaching another.
        if (m_desk->running != this)
            return;
        ++m_desk->stops;
        // Compared with an empty watch, all keys still watched count as given back.
        m_desk->giveBack({});
        m_desk->running = nullptr;
        m_desk->callback = nullptr;
    }

private:
    std::shared_ptr<FakeKeyDesk::State> m_desk;
};
} // namespace

FakeKeyDesk::FakeKeyDesk() : m_state(std::make_shared<State>()) {}
FakeKeyDesk::~FakeKeyDesk() = default;

MediaKeySource::Factory FakeKeyDesk::factory()
{
    // Captures the state and not the desk, so the factory and its sources may outlive the desk.
    return [state = m_state] { return std::make_unique<FakeKeySource>(state); };
}

FakeKeyDesk::Outcome FakeKeyDesk::send(const MediaKeySource::Event &event, bool functionKey)
{
    // The callback is copied under the lock and called after it is released. It may then use the
    // desk or stop its source, which would otherwise deadlock on the mutex, and the copy stays
    // valid if stop clears the original.
    MediaKeySource::Callback callback;
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->takes(event.key, functionKey)) {
            m_state->desktop.push_back({event.key, event.pressed, functionKey});
            return Outcome::reachedDesktop;
        }
        callback = m_state->callback;
    }
    callback(event);
    return Outcome::swallowed;
}

FakeKeyDesk::Outcome FakeKeyDesk::sendMediaKey(MediaKey key, bool pressed, bool repeat, std::optional<KeyModifiers> modifiers)
{
    return send({key, pressed, repeat, modifiers}, false);
}

FakeKeyDesk::Outcome FakeKeyDesk::sendFunctionKey(MediaKey brightnessKey, bool pressed, std::optional<KeyModifiers> modifiers)
{
    return send({brightnessKey, pressed, false, modifiers}, true);
}

void FakeKeyDesk::failNextStart()
{
    std::lock_guard lock(m_state->mutex);
    m_state->failStart = true;
}

void FakeKeyDesk::failNextChange()
{
    std::lock_guard lock(m_state->mutex);
    m_state->failChange = true;
}

bool FakeKeyDesk::isRunning() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->running != nullptr;
}

std::optional<MediaKeyWatch> FakeKeyDesk::watch() const
{
    std::lock_guard lock(m_state->mutex);
    // Without this check the watch of a stopped source would still be reported.
    if (!m_state->running)
        return std::nullopt;
    return m_state->watch;
}

int FakeKeyDesk::startCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->starts;
}

int FakeKeyDesk::stopCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->stops;
}

int FakeKeyDesk::changeCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->changes;
}

std::vector<MediaKey> FakeKeyDesk::givenBack() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->givenBack;
}

std::vector<FakeKeyDesk::Typed> FakeKeyDesk::reachedDesktop() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->desktop;
}

} // namespace orvane
