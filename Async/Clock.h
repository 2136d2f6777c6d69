#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

class QObject;

namespace orvane {

using Duration = std::chrono::nanoseconds;

// Seconds as the settings store them (e.g. 1.3) to a Duration. Values beyond
// what a Duration holds (either way, infinities included) give its largest or
// smallest value; NaN gives zero.
Duration seconds(double s);
double toSeconds(Duration d);

// A delayed task's shared state. The handle can be copied; cancel() from any
// copy stops the task if it has not run yet, and the clock lets go of it at
// once.
class TaskHandle {
public:
    TaskHandle() = default;

    void cancel();
    bool isCancelled() const;
    // The task ran its body.
    bool hasRun() const;
    // Neither run nor cancelled.
    bool isPending() const;
    bool isValid() const { return bool(m_state); }

    struct State {
        std::function<void()> body;
        bool cancelled = false;
        bool ran = false;
        // Set by the clock that queued the task: takes it out of the queue.
        std::function<void()> release;
    };
    explicit TaskHandle(std::shared_ptr<State> s) : m_state(std::move(s)) {}
    const std::shared_ptr<State> &state() const { return m_state; }

private:
    std::shared_ptr<State> m_state;
};

// A task owned by one object: cancelled when it is replaced or destroyed.
class ScopedTask {
public:
    ScopedTask() = default;
    ScopedTask(TaskHandle h) : m_handle(std::move(h)) {}
    ScopedTask(ScopedTask &&o) noexcept : m_handle(std::exchange(o.m_handle, {})) {}
    ScopedTask &operator=(ScopedTask &&o) noexcept
    {
        if (this != &o) {
            m_handle.cancel();
            m_handle = std::exchange(o.m_handle, {});
        }
        return *this;
    }
    ScopedTask(const ScopedTask &) = delete;
    ScopedTask &operator=(const ScopedTask &) = delete;
    ~ScopedTask() { m_handle.cancel(); }

    void cancel() { m_handle.cancel(); }
    const TaskHandle &handle() const { return m_handle; }
    bool isPending() const { return m_handle.isPending(); }

private:
    TaskHandle m_handle;
};

// Every sleep, delay, timeout and repeat of the app goes through a Clock.
// Tasks run on the main thread. The real clock is monotonic; the tests' manual
// clock (Async/tests/ManualClock.h) moves only when a test advances it.
class Clock {
public:
    virtual ~Clock() = default;

    // Time since the clock's own origin.
    virtual Duration now() const = 0;

    // Runs body after delay (a delay of zero or less: on the next turn of the
    // loop, or at the next advance of a manual clock).
    TaskHandle schedule(Duration delay, std::function<void()> body);
    // As above; body is dropped when context is destroyed first.
    TaskHandle schedule(Duration delay, QObject *context, std::function<void()> body);

    // The clock that models use unless they are handed another. Tests install
    // a ManualClock here; nullptr restores the real clock.
    static Clock &main();
    static void setMain(Clock *clock);

protected:
    virtual void enqueue(Duration delay, std::shared_ptr<TaskHandle::State> state) = 0;
    static void runTask(const std::shared_ptr<TaskHandle::State> &state);
    // now + delay, never earlier than now and never past the largest time.
    static Duration deadlineAfter(Duration now, Duration delay);
};

// Monotonic time that keeps counting while the machine sleeps
// (CLOCK_BOOTTIME). Timed tasks wait in one deadline-ordered queue behind a
// single boot-time timer armed for the nearest deadline, so a suspend does
// not stretch a wait and a cancelled task leaves nothing armed. Zero-delay
// tasks run on the next turn of the loop, in order with other queued work.
// Tasks scheduled from other threads join the queue on the main thread.
class RealClock final : public Clock {
public:
    RealClock();
    ~RealClock() override;

    Duration now() const override;
    // Tasks neither run nor cancelled.
    int pendingCount() const;

    struct Queue;

protected:
    void enqueue(Duration delay, std::shared_ptr<TaskHandle::State> state) override;

private:
    std::shared_ptr<Queue> m_queue;
};

} // namespace orvane
