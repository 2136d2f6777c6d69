#include "Async/Clock.h"

#include "Async/MainThread.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ctime>

namespace orvane {

Duration seconds(double s)
{
    if (!std::isfinite(s))
        return s > 0 ? Duration::max() : Duration::zero();
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s));
}

double toSeconds(Duration d)
{
    return std::chrono::duration<double>(d).count();
}

void TaskHandle::cancel()
{
    if (m_state && !m_state->ran) {
        m_state->cancelled = true;
        m_state->body = nullptr;
    }
}

bool TaskHandle::isCancelled() const { return m_state && m_state->cancelled; }
bool TaskHandle::hasRun() const { return m_state && m_state->ran; }
bool TaskHandle::isPending() const { return m_state && !m_state->ran && !m_state->cancelled; }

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
        if (guard)
            body();
    });
}

void Clock::runTask(const std::shared_ptr<TaskHandle::State> &state)
{
    if (state->cancelled || state->ran)
        return;
    state->ran = true;
    auto body = std::move(state->body);
    state->body = nullptr;
    if (body)
        body();
}

namespace {
RealClock &realClock()
{
    static RealClock clock;
    return clock;
}
Clock *g_main = nullptr;
} // namespace

Clock &Clock::main()
{
    return g_main ? *g_main : realClock();
}

void Clock::setMain(Clock *clock)
{
    g_main = clock;
}

Duration RealClock::now() const
{
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

void RealClock::enqueue(Duration delay, std::shared_ptr<TaskHandle::State> state)
{
    auto *app = QCoreApplication::instance();
    if (!app)
        return; // no loop: nothing can ever run it
    // Round up: a task must never run before its deadline.
    // QTimer counts in int milliseconds; longer delays wait the longest it can.
    constexpr std::chrono::milliseconds longest{std::numeric_limits<int>::max()};
    const auto clamped = std::clamp<Duration>(delay, Duration::zero(), longest);
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(clamped);
    auto arm = [ms, app, state] {
        QTimer::singleShot(ms, Qt::PreciseTimer, app, [state] { runTask(state); });
    };
    if (isMainThread())
        arm();
    else
        runOnMain(std::move(arm));
}

void ManualClock::enqueue(Duration delay, std::shared_ptr<TaskHandle::State> state)
{
    Duration deadline = m_now;
    if (delay > Duration::zero())
        deadline = delay > Duration::max() - m_now ? Duration::max() : m_now + delay;
    m_tasks.emplace(std::make_pair(deadline, m_sequence++), std::move(state));
}

void ManualClock::advance(Duration d)
{
    const Duration step = std::max(d, Duration::zero());
    const Duration target = step > Duration::max() - m_now ? Duration::max() : m_now + step;
    while (!m_tasks.empty()) {
        auto it = m_tasks.begin();
        if (it->first.first > target)
            break;
        auto state = it->second;
        m_now = std::max(m_now, it->first.first);
        m_tasks.erase(it);
        runTask(state);
    }
    m_now = target;
}

int ManualClock::pendingCount() const
{
    int n = 0;
    for (const auto &[key, state] : m_tasks)
        n += (!state->cancelled && !state->ran) ? 1 : 0;
    return n;
}

} // namespace orvane
