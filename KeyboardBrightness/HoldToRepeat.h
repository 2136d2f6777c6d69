#pragma once

#include "Async/Clock.h"
#include "Platform/Shortcuts/ShortcutService.h"

#include <functional>

namespace orvane {

// Repeats a held key at the desktop's key-repeat rate: after key down the
// first repeat comes after the delay, then one per interval (the rate is
// read anew before each wait), until key up. Every hold has a generation,
// counted up at each key down and key up, and a repeat step runs only while
// its own hold's generation is the current one: a step already on its way
// when the key goes up never runs after the release, where it would cancel
// the release's hide timer and leave the HUD up for good. Main thread.
class HoldToRepeat {
public:
    using Rate = std::function<KeyRepeat()>;
    using Step = std::function<void()>;

    HoldToRepeat(Rate rate, Step step, Clock &clock = Clock::main());
    ~HoldToRepeat();
    HoldToRepeat(const HoldToRepeat &) = delete;
    HoldToRepeat &operator=(const HoldToRepeat &) = delete;

    // A new hold; its own first step is the caller's.
    void keyDown();
    // The hold ends; no step of it runs any more.
    void keyUp();
    bool isHeld() const { return m_task.isPending(); }

private:
    void wait(Duration duration, quint64 generation);
    void repeat(quint64 generation);

    Rate m_rate;
    Step m_step;
    Clock &m_clock;
    quint64 m_generation = 0;
    ScopedTask m_task;
    std::shared_ptr<HoldToRepeat *> m_self; // the waiting task holds it weakly
};

} // namespace orvane
