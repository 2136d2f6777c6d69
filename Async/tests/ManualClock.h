#pragma once

#include "Async/Clock.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

namespace orvane {

// Time that moves only when a test advances it.
class ManualClock final : public Clock {
public:
    Duration now() const override { return m_now; }

    // Moves time forward by d, running every task that falls due on the way,
    // in deadline order (ties in scheduling order), with now() set to each
    // task's deadline while it runs. Tasks scheduled meanwhile run too if due.
    void advance(Duration d);
    void advance(double secondsValue) { advance(seconds(secondsValue)); }
    // Runs the tasks that are due now (zero-delay tasks) without moving time.
    void runDue() { advance(Duration::zero()); }
    // Tasks not yet run and not cancelled.
    int pendingCount() const;

protected:
    void enqueue(Duration delay, std::shared_ptr<TaskHandle::State> state) override;

private:
    using Tasks = std::map<std::pair<Duration, std::uint64_t>, std::shared_ptr<TaskHandle::State>>;
    Duration m_now{0};
    std::uint64_t m_sequence = 0;
    std::shared_ptr<Tasks> m_tasks = std::make_shared<Tasks>();
};

// Installs a manual clock as Clock::main() for one scope.
class ManualClockScope {
public:
    ManualClockScope() { Clock::setMain(&clock); }
    ~ManualClockScope() { Clock::setMain(nullptr); }
    ManualClock clock;
};

} // namespace orvane
