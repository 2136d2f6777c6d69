#include "KeyboardBrightness/HoldToRepeat.h"

namespace orvane {

HoldToRepeat::HoldToRepeat(Rate rate, Step step, Clock &clock)
    : m_rate(std::move(rate)), m_step(std::move(step)), m_clock(clock), m_self(std::make_shared<HoldToRepeat *>(this))
{}

HoldToRepeat::~HoldToRepeat()
{
    m_task.cancel();
}

void HoldToRepeat::keyDown()
{
    const quint64 generation = ++m_generation;
    wait(m_rate().delay, generation);
}

void HoldToRepeat::keyUp()
{
    ++m_generation;
    m_task.cancel();
}

void HoldToRepeat::wait(Duration duration, quint64 generation)
{
    std::weak_ptr<HoldToRepeat *> weak = m_self;
    m_task = m_clock.schedule(duration, [weak, generation] {
        if (auto self = weak.lock())
            (*self)->repeat(generation);
    });
}

void HoldToRepeat::repeat(quint64 generation)
{
    // Checked right before the step, on the main thread.
    if (generation != m_generation)
        return;
    m_step();
    // The step may have ended the hold (a mode switch, the model gone).
    if (generation == m_generation)
        wait(m_rate().interval, generation);
}

} // namespace orvane
