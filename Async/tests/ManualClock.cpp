/*
 * Keeps tasks in a map ordered by deadline, then by sequence number, and runs those that advance
 * reaches.
 */
#include "Async/tests/ManualClock.h"

#include <algorithm>

namespace orvane {

void ManualClock::enqueue(Duration delay, std::shared_ptr<TaskHandle::State> state)
{
    const auto key = std::make_pair(deadlineAfter(m_now, delay), m_sequence++);
    // Held weakly, so a cancel after the clock is gone finds no queue and does nothing.
    state->release = [weak = std::weak_ptr<Tasks>(m_tasks), key] {
        if (auto tasks = weak.lock())
            tasks->erase(key);
    };
    m_tasks->emplace(key, std::move(state));
}

void ManualClock::advance(Duration d)
{
    const Duration step = std::max(d, Duration::zero());
    const Duration target = step > Duration::max() - m_now ? Duration::max() : m_now + step;
    while (!m_tasks->empty()) {
        auto it = m_tasks->begin();
        if (it->first.first > target)
            break;
        auto state = it->second;
        m_now = std::max(m_now, it->first.first);
        // Removed before it runs, since the task may itself add or cancel entries; each round
        // starts again from begin().
        m_tasks->erase(it);
        runTask(state);
    }
    m_now = target;
}

int ManualClock::pendingCount() const
{
    // Cancelled tasks leave the queue as they are cancelled.
    return int(m_tasks->size());
}

} // namespace orvane
