#include "Async/BootTimer.h"
#include "Async/Clock.h"
#include "Async/MainThread.h"

#include <QCoreApplication>
#include <QPointer>

#include <map>
#include <optional>
#include <vector>

namespace orvane {

// The real clock's tasks, touched on the main thread only. Task states hold
// it weakly (their release hooks), so it may go before them.
struct RealClock::Queue : std::enable_shared_from_this<Queue> {
    using State = TaskHandle::State;
    using Key = std::pair<Duration, std::uint64_t>;

    std::map<Key, std::shared_ptr<State>> timed;
    std::map<std::uint64_t, std::shared_ptr<State>> immediate;
    std::uint64_t sequence = 0;
    // A child of the application: it goes with the event loop it needs.
    QPointer<BootTimer> timer;
    std::optional<Duration> armed;

    ~Queue() { delete timer.data(); }

    // Runs fn on the queue on the main thread, if the queue is still there.
    static void onMain(const std::weak_ptr<Queue> &weak, std::function<void(Queue &)> fn)
    {
        auto run = [weak, fn] {
            if (auto q = weak.lock())
                fn(*q);
        };
        if (isMainThread())
            run();
        else
            runOnMain(std::move(run));
    }

    void addTimed(Duration deadline, std::shared_ptr<State> state)
    {
        const Key key{deadline, sequence++};
        state->release = [weak = weak_from_this(), key] { onMain(weak, [key](Queue &q) { q.removeTimed(key); }); };
        const auto it = timed.emplace(key, std::move(state)).first;
        if (it == timed.begin())
            rearm();
    }

    void removeTimed(const Key &key)
    {
        const auto it = timed.find(key);
        if (it == timed.end())
            return;
        const bool wasNext = it == timed.begin();
        timed.erase(it);
        if (wasNext)
            rearm();
    }

    // Each has its own queued call, so it keeps its place among other queued work.
    void addImmediate(std::shared_ptr<State> state)
    {
        const std::uint64_t id = sequence++;
        std::weak_ptr<Queue> weak = weak_from_this();
        state->release = [weak, id] { onMain(weak, [id](Queue &q) { q.immediate.erase(id); }); };
        immediate.emplace(id, std::move(state));
        runOnMain([weak, id] {
            if (auto q = weak.lock())
                q->runImmediate(id);
        });
    }

    void runImmediate(std::uint64_t id)
    {
        const auto it = immediate.find(id);
        if (it == immediate.end())
            return;
        const auto state = std::move(it->second);
        immediate.erase(it);
        runTask(state);
    }

    // One timer for the nearest deadline, re-armed only when that changes.
    void rearm()
    {
        if (timed.empty()) {
            if (armed && timer)
                timer->disarm();
            armed.reset();
            return;
        }
        if (!timer) {
            auto *app = QCoreApplication::instance();
            if (!app)
                return;
            timer = new BootTimer([this] { fire(); }, app);
            armed.reset();
        }
        const Duration next = timed.begin()->first.first;
        if (armed == next)
            return;
        timer->arm(next);
        armed = next;
    }

    void fire()
    {
        const auto hold = shared_from_this(); // a task may drop its clock
        armed.reset();
        const Duration now = bootTimeNow();
        std::vector<std::shared_ptr<State>> due;
        while (!timed.empty() && timed.begin()->first.first <= now) {
            due.push_back(std::move(timed.begin()->second));
            timed.erase(timed.begin());
        }
        rearm();
        // Tasks that fall due meanwhile wait for the next turn. One due task
        // may cancel another: runTask skips it.
        for (const auto &state : due)
            runTask(state);
    }
};

RealClock::RealClock() : m_queue(std::make_shared<Queue>()) {}

RealClock::~RealClock() = default;

Duration RealClock::now() const
{
    return bootTimeNow();
}

int RealClock::pendingCount() const
{
    return int(m_queue->timed.size() + m_queue->immediate.size());
}

void RealClock::enqueue(Duration delay, std::shared_ptr<TaskHandle::State> state)
{
    if (!QCoreApplication::instance())
        return; // no loop: nothing can ever run it
    const bool immediate = delay <= Duration::zero();
    const Duration deadline = deadlineAfter(now(), delay);
    Queue::onMain(m_queue, [immediate, deadline, state](Queue &q) {
        if (state->cancelled)
            return;
        if (immediate)
            q.addImmediate(state);
        else
            q.addTimed(deadline, state);
    });
}

} // namespace orvane
