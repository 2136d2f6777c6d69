/*
 * Converts between seconds and Duration, and carries a delayed task from schedule() to its end.
 * schedule() puts the body in a state shared by the handle and the concrete clock's enqueue();
 * runTask() later runs it from there. Whichever of runTask() and cancel() comes first sets its
 * flag, and the other then returns without effect.
 */
#include "Async/Clock.h"

#include "Async/MainThread.h"
#include "Async/ProcessWide.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <ratio>

namespace orvane {

Duration seconds(double s)
{
    if (std::isnan(s))
        return Duration::zero();
    // A double holds 2^63 exactly; the nanoseconds of a Duration stop just short.
    const double ns = s * double(std::nano::den);
    if (ns >= 0x1p63)
        return Duration::max();
    if (ns <= -0x1p63)
        return Duration::min();
    // 0.5 gives 500000000; the cast drops any fraction of a nanosecond.
    return Duration(Duration::rep(ns));
}

double toSeconds(Duration d)
{
    return std::chrono::duration<double>(d).count();
}

void TaskHandle::cancel()
{
    if (!m_state || m_state->ran || m_state->cancelled)
        return;
    m_state->cancelled = true;
    m_state->body = nullptr;
    // Taken out of the state before the call, so the hook runs once at most.
    if (auto release = std::exchange(m_state->release, {}))
        release();
}

bool TaskHandle::isCancelled() const
{
    return m_state && m_state->cancelled;
}
bool TaskHandle::hasRun() const
{
    return m_state && m_state->ran;
}
bool TaskHandle::isPending() const
{
    return m_state && !m_state->ran && !m_state->cancelled;
}

TaskHandle Clock::schedule(Duration delay, std::function<void()> body)
{
    auto state = std::make_shared<TaskHandle::State>();
    state->body = std::move(body);
    enqueue(delay, state);
    return TaskHandle(state);
}

TaskHandle Clock::schedule(Duration delay, QObject *context, std::function<void()> body)
{
    QPointer<QObject> guard(context);
    return schedule(delay, [guard, body = std::move(body)] {
        // Tested when the task runs, so a null context never runs body.
        if (guard)
            body();
    });
}

void Clock::runTask(const std::shared_ptr<TaskHandle::State> &state)
{
    if (state->cancelled || state->ran)
        return;
    // Set before the body runs, so a cancel() from inside it does nothing.
    state->ran = true;
    state->release = nullptr;
    // Moved to a local so the captures are freed on return, even while handles keep the state.
    auto body = std::move(state->body);
    state->body = nullptr;
    if (body)
        body();
}

namespace {
constinit ProcessWide<Clock> g_main([]() -> Clock * {
    static RealClock clock;
    return &clock;
});
} // namespace

Clock &Clock::main()
{
    return g_main.get();
}

void Clock::setMain(Clock *clock)
{
    g_main.install(clock);
}

Duration Clock::deadlineAfter(Duration now, Duration delay)
{
    if (delay <= Duration::zero())
        return now;
    // Compared by subtraction because now + delay could overflow: at 10 s, a delay of
    // Duration::max() gives Duration::max().
    return delay > Duration::max() - now ? Duration::max() : now + delay;
}

} // namespace orvane
