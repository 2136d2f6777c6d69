#pragma once

#include "Platform/KeySource/KeySource.h"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace orvane {

// An in-memory keyboard for tests. Its factory makes sources that attach to
// this desk while they run; send() types one event, which goes to the
// running source's callback when its mask takes it, or else straight to the
// desktop. Callbacks run on the thread that calls send().
class FakeKeyDesk {
public:
    enum class Outcome {
        reachedDesktop,
        swallowed
    };

    FakeKeyDesk();
    ~FakeKeyDesk();

    KeySource::Factory factory();

    Outcome send(const KeySourceEvent &event);
    Outcome sendMediaKey(int keyType, bool pressed, bool repeat = false, std::optional<quint64> flags = 0);
    Outcome sendKey(int keyCode, bool down, std::optional<quint64> flags = 0);

    // The next start fails this way.
    void failNextStart(KeySourceFailure failure);
    // The next change of watch fails this way; the old watch stays.
    void failNextChange(KeySourceFailure failure);

    bool isRunning() const;
    // What the running source watches.
    std::optional<KeyWatch> watch() const;
    int startCount() const;
    int stopCount() const;
    int reenableCount() const;
    // Changes of watch that a running source took.
    int changeCount() const;
    // Keys a source let go of, by a change of watch or a stop, in order:
    // media key types and extended key codes.
    std::vector<int> givenBackKeyTypes() const;
    std::vector<int> givenBackKeyCodes() const;
    // Events the desktop received, in order.
    std::vector<KeySourceEvent> reachedDesktop() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace orvane
