#include "Platform/KeySource/tests/FakeKeySource.h"

#include <algorithm>

namespace orvane {

struct FakeKeyDesk::State {
    mutable std::mutex mutex;
    const void *running = nullptr; // the source attached now
    KeyWatch watch;
    KeySource::Callback callback;
    std::optional<KeySourceFailure> nextFailure, nextChangeFailure;
    int starts = 0, stops = 0, reenables = 0, changes = 0;
    std::vector<KeySourceEvent> desktop;
    std::vector<int> givenBackTypes, givenBackCodes;

    // Records what leaves the running watch for next.
    void giveBack(const KeyWatch &next)
    {
        for (int type : watch.systemKeyTypes)
            if (std::find(next.systemKeyTypes.begin(), next.systemKeyTypes.end(), type) == next.systemKeyTypes.end())
                givenBackTypes.push_back(type);
        for (int code : watch.extendedKeyCodes)
            if (std::find(next.extendedKeyCodes.begin(), next.extendedKeyCodes.end(), code) == next.extendedKeyCodes.end())
                givenBackCodes.push_back(code);
    }
};

namespace {
class FakeKeySource final : public KeySource {
public:
    explicit FakeKeySource(std::shared_ptr<FakeKeyDesk::State> desk) : m_desk(std::move(desk)) {}
    ~FakeKeySource() override { stop(); }

    std::optional<KeySourceFailure> start(const KeyWatch &watch, Callback callback) override
    {
        std::lock_guard lock(m_desk->mutex);
        if (auto failure = std::exchange(m_desk->nextFailure, std::nullopt))
            return failure;
        ++m_desk->starts;
        m_desk->running = this;
        m_desk->watch = watch;
        m_desk->callback = std::move(callback);
        return std::nullopt;
    }

    std::optional<KeySourceFailure> changeWatch(const KeyWatch &watch) override
    {
        std::lock_guard lock(m_desk->mutex);
        if (m_desk->running != this)
            return KeySourceFailure::refused;
        if (auto failure = std::exchange(m_desk->nextChangeFailure, std::nullopt))
            return failure;
        ++m_desk->changes;
        m_desk->giveBack(watch);
        m_desk->watch = watch;
        return std::nullopt;
    }

    void stop() override
    {
        std::lock_guard lock(m_desk->mutex);
        if (m_desk->running != this)
            return;
        ++m_desk->stops;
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

KeySource::Factory FakeKeyDesk::factory()
{
    return [state = m_state] { return std::make_unique<FakeKeySource>(state); };
}

namespace {
// Whether a tap asking for mask gets the event at all.
bool inMask(const KeySourceEvent &event, quint64 mask)
{
    using Kind = KeySourceEvent::Kind;
    switch (event.kind) {
    case Kind::mediaKey: return mask & TapMask::mediaKeys;
    case Kind::ordinaryKey: return mask & (event.pressed ? TapMask::keyDown : TapMask::keyUp);
    case Kind::disabledByTimeout:
    case Kind::disabledByUserInput: return true;
    }
    return false;
}
} // namespace

FakeKeyDesk::Outcome FakeKeyDesk::send(const KeySourceEvent &event)
{
    KeySource::Callback callback;
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->running && inMask(event, m_state->watch.eventMask))
            callback = m_state->callback;
    }
    TapVerdict verdict = callback ? callback(event) : TapVerdict::pass;
    std::lock_guard lock(m_state->mutex);
    if (verdict == TapVerdict::swallow)
        return Outcome::swallowed;
    if (verdict == TapVerdict::reenable)
        ++m_state->reenables;
    m_state->desktop.push_back(event);
    return Outcome::reachedDesktop;
}

FakeKeyDesk::Outcome FakeKeyDesk::sendMediaKey(int keyType, bool pressed, bool repeat, std::optional<quint64> flags)
{
    return send({KeySourceEvent::Kind::mediaKey, keyType, pressed, repeat, flags});
}

FakeKeyDesk::Outcome FakeKeyDesk::sendKey(int keyCode, bool down, std::optional<quint64> flags)
{
    return send({KeySourceEvent::Kind::ordinaryKey, keyCode, down, false, flags});
}

void FakeKeyDesk::failNextStart(KeySourceFailure failure)
{
    std::lock_guard lock(m_state->mutex);
    m_state->nextFailure = failure;
}

void FakeKeyDesk::failNextChange(KeySourceFailure failure)
{
    std::lock_guard lock(m_state->mutex);
    m_state->nextChangeFailure = failure;
}

bool FakeKeyDesk::isRunning() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->running != nullptr;
}

std::optional<KeyWatch> FakeKeyDesk::watch() const
{
    std::lock_guard lock(m_state->mutex);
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

int FakeKeyDesk::reenableCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->reenables;
}

int FakeKeyDesk::changeCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->changes;
}

std::vector<int> FakeKeyDesk::givenBackKeyTypes() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->givenBackTypes;
}

std::vector<int> FakeKeyDesk::givenBackKeyCodes() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->givenBackCodes;
}

std::vector<KeySourceEvent> FakeKeyDesk::reachedDesktop() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->desktop;
}

} // namespace orvane
