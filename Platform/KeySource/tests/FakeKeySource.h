#pragma once

#include "Platform/KeySource/MediaKeySource.h"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace orvane {

// An in-memory keyboard for tests. Its factory makes sources that attach to
// this desk while they run. A key typed on it goes to the running source's
// callback when the source watches it (and is swallowed), or else to the
// desktop. Callbacks run on the thread that types.
class FakeKeyDesk {
public:
    enum class Outcome {
        reachedDesktop,
        swallowed
    };
    // A key the desktop received.
    struct Typed {
        MediaKey key;
        bool pressed = false;
        bool functionKey = false;
        bool operator==(const Typed &) const = default;
    };

    FakeKeyDesk();
    ~FakeKeyDesk();

    MediaKeySource::Factory factory();

    Outcome sendMediaKey(MediaKey key, bool pressed, bool repeat = false,
                         std::optional<KeyModifiers> modifiers = KeyModifiers{});
    // The function key a keyboard sends for a display brightness key (F14
    // for brightness down, F15 for brightness up).
    Outcome sendFunctionKey(MediaKey brightnessKey, bool pressed, std::optional<KeyModifiers> modifiers = KeyModifiers{});

    // The next start fails.
    void failNextStart();
    // The next change of watch fails; the old watch stays.
    void failNextChange();

    bool isRunning() const;
    // What the running source watches.
    std::optional<MediaKeyWatch> watch() const;
    int startCount() const;
    int stopCount() const;
    // Changes of watch that a running source took.
    int changeCount() const;
    // The keys a source let go of, one set for each change of watch or stop
    // that let any go, in order.
    std::vector<MediaKey> givenBack() const;
    // Keys the desktop received, in order.
    std::vector<Typed> reachedDesktop() const;

    struct State;

private:
    Outcome send(const MediaKeySource::Event &event, bool functionKey);

    std::shared_ptr<State> m_state;
};

} // namespace orvane
