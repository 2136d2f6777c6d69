/*
 * Checks the manual clock, the real clock and the handles that scheduling returns. The manual
 * clock moves only when a test calls advance, so its cases compare exact times; the real clock
 * works through the Qt event loop, so its cases let that loop run with waitUntil or drainEvents
 * and check order and bounds instead. To count the timers that the real clock arms, the helpers
 * read this process's own entries under /proc, which ties that case to Linux. The last case covers
 * conversion between seconds held in a double and Duration.
 */
#include "Async/Clock.h"
#include "Async/MainThread.h"
#include "Async/tests/ManualClock.h"

#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace orvane;
using namespace std::chrono_literals;

namespace {

// What the kernel says of this process's timers on the boot-time clock (which
// keeps counting while the machine is suspended): the time left on each one
// that is armed.
std::vector<Duration> armedBootTimeTimers()
{
    constexpr int bootTime = 7; // CLOCK_BOOTTIME
    std::vector<Duration> left;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // QDir::System is needed because these entries are symlinks whose targets, such as
    // "anon_inode:[timerfd]", don't exist as paths, and QDir leaves broken links out without it.
    for (const QString &fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        // readlink writes no terminator. The array starts zeroed and one byte is held back, so
        // target always ends in a zero byte.
        char target[64] = {};
        const QByteArray link = QFile::encodeName(fds.filePath(fd));
        // A descriptor may be gone by now, as the one used for listing the directory is; readlink
        // then fails and the entry is skipped.
        if (::readlink(link.constData(), target, sizeof target - 1) <= 0 || QByteArray(target) != "anon_inode:[timerfd]")
            continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + fd);
        if (!info.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromLatin1(info.readAll());
        const auto clock = QRegularExpression(QStringLiteral("clockid:\\s*(\\d+)")).match(text);
        // it_value holds the time left as (seconds, nanoseconds): "(3599, 500000000)" becomes
        // 3599.5 s.
        const auto value = QRegularExpression(QStringLiteral("it_value:\\s*\\((\\d+),\\s*(\\d+)\\)")).match(text);
        if (!clock.hasMatch() || clock.captured(1).toInt() != bootTime || !value.hasMatch())
            continue;
        const Duration d = std::chrono::seconds(value.captured(1).toLongLong()) + Duration(value.captured(2).toLongLong());
        // A timer that exists but isn't armed reads (0, 0).
        if (d > Duration::zero())
            left.push_back(d);
    }
    return left;
}

// The armed boot-time timers with more than `above` left.
std::vector<Duration> armedBeyond(Duration above)
{
    std::vector<Duration> out;
    for (const Duration d : armedBootTimeTimers())
        if (d > above)
            out.push_back(d);
    return out;
}

} // namespace

TEST(ManualClock, RunsDueTasksInDeadlineOrderWithNowAtTheirDeadline)
{
    ManualClock clock;
    std::vector<std::pair<std::string, Duration>> ran;
    // The name is copied into the returned task because the parameter is gone by the time the task
    // runs; ran and clock are held by reference.
    auto record = [&](std::string name) { return [&, name] { ran.emplace_back(name, clock.now()); }; };
    clock.schedule(300ms, record("c"));
    clock.schedule(100ms, record("a"));
    clock.schedule(100ms, record("a2")); // same deadline: scheduling order
    clock.schedule(200ms, record("b"));

    // Both 100ms tasks run. The clock then goes on to 150ms, although no task is due there, and b
    // and c stay queued.
    clock.advance(150ms);
    ASSERT_EQ(ran.size(), 2u);
    EXPECT_EQ(ran[0], std::make_pair(std::string("a"), Duration(100ms)));
    EXPECT_EQ(ran[1], std::make_pair(std::string("a2"), Duration(100ms)));
    EXPECT_EQ(clock.now(), Duration(150ms));
    EXPECT_EQ(clock.pendingCount(), 2);

    // The target is 150ms + 1s = 1150ms, yet b still sees 200ms, its own deadline.
    clock.advance(1s);
    ASSERT_EQ(ran.size(), 4u);
    EXPECT_EQ(ran[2].first, "b");
    EXPECT_EQ(ran[2].second, Duration(200ms));
    EXPECT_EQ(ran[3].first, "c");
    EXPECT_EQ(clock.now(), Duration(1150ms));
}

TEST(ManualClock, TasksScheduledWhileAdvancingRunWhenTheyFallDue)
{
    ManualClock clock;
    std::vector<Duration> ticks;
    // Each tick schedules the next from its own deadline, not from the end of the advance, giving
    // 100, 200 and 300ms. The fourth falls due at 400ms, past the 350ms target. The size check
    // keeps the chain finite.
    std::function<void()> tick = [&] {
        ticks.push_back(clock.now());
        if (ticks.size() < 10)
            clock.schedule(100ms, tick);
    };
    clock.schedule(100ms, tick);
    clock.advance(350ms);
    EXPECT_EQ(ticks, (std::vector<Duration>{100ms, 200ms, 300ms}));
}

TEST(ManualClock, CancelledTasksAndTasksOfDestroyedContextsNeverRun)
{
    ManualClock clock;
    // The tasks add different amounts, so a wrong total shows which ran: 1 is the cancelled one,
    // 10 the guarded one, 11 both.
    int ran = 0;
    auto handle = clock.schedule(1s, [&] { ++ran; });
    auto context = std::make_unique<QObject>();
    auto guarded = clock.schedule(1s, context.get(), [&] { ran += 10; });
    EXPECT_TRUE(handle.isPending());
    handle.cancel();
    context.reset();
    clock.advance(2s);
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(handle.isCancelled());
    EXPECT_FALSE(handle.hasRun());
    // The guarded one ran its wrapper, which found the context gone.
    EXPECT_TRUE(guarded.hasRun());
}

TEST(ManualClock, ZeroAndNegativeDelaysRunAtTheNextAdvanceNotInline)
{
    ManualClock clock;
    int ran = 0;
    clock.schedule(0ms, [&] { ++ran; });
    clock.schedule(-5s, [&] { ++ran; });
    EXPECT_EQ(ran, 0);
    clock.runDue();
    EXPECT_EQ(ran, 2);
    // The task with a delay of -5s must not have turned the clock back.
    EXPECT_EQ(clock.now(), Duration(0));
}

TEST(ManualClock, HugeDelaysDoNotWrapAround)
{
    ManualClock clock;
    clock.advance(5s);
    bool ran = false;
    // With the clock at 5s, a plain sum with the longest Duration would overflow. A deadline
    // wrapped to a negative value would count as due at the next advance.
    clock.schedule(Duration::max(), [&] { ran = true; });
    clock.advance(seconds(1e9));
    EXPECT_FALSE(ran);
    EXPECT_EQ(clock.pendingCount(), 1);
}

TEST(ScopedTask, CancelsWhenReplacedOrDestroyed)
{
    ManualClock clock;
    int ran = 0;
    {
        ScopedTask task = clock.schedule(1s, [&] { ran += 1; });
        task = clock.schedule(1s, [&] { ran += 10; }); // replaces, cancelling the first
        clock.advance(500ms);
    } // destroyed: cancels the second
    // Time reaches 2.5s, past the 1s deadline of both tasks, so a total of 0 shows that neither
    // ran.
    clock.advance(2s);
    EXPECT_EQ(ran, 0);
}

TEST(Clock, MainIsTheRealClockUnlessATestInstallsOne)
{
    Clock *real = &Clock::main();
    {
        ManualClockScope scope;
        EXPECT_EQ(&Clock::main(), &scope.clock);
    }
    // Leaving the scope calls setMain(nullptr), which brings back the same real clock object, not
    // a new one.
    EXPECT_EQ(&Clock::main(), real);
    EXPECT_NE(dynamic_cast<RealClock *>(real), nullptr);
}

TEST(RealClock, RunsOnTheEventLoopAndHonoursCancel)
{
    RealClock clock;
    bool ran = false, cancelledRan = false;
    const Duration start = clock.now();
    clock.schedule(0ms, [&] { ran = true; });
    auto cancelled = clock.schedule(0ms, [&] { cancelledRan = true; });
    cancelled.cancel();
    EXPECT_FALSE(ran); // never inline
    ASSERT_TRUE(test::waitUntil([&] { return ran; }));
    // Gives the cancelled task, had it stayed queued, its chance to run before the check.
    test::drainEvents();
    EXPECT_FALSE(cancelledRan);
    EXPECT_GE(clock.now(), start);
}

TEST(RealClock, ArmsOneBootTimeTimerForTheNearestDeadlineAndLetsGoOfCancelledTasksAtOnce)
{
    RealClock clock;
    // Far beyond anything else the process may have armed meanwhile.
    constexpr Duration farOff = 50min;
    std::vector<TaskHandle> tasks;
    // Deadlines run from 2h to 2h + 999ms, all beyond farOff, so one timer per task would show up
    // as a thousand entries.
    for (int i = 0; i < 1000; ++i)
        tasks.push_back(clock.schedule(2h + i * 1ms, [] {}));
    // Scheduled last but due first, so the timer already set for 2h has to be moved forward.
    const TaskHandle nearest = clock.schedule(1h, [] {});

    auto armed = armedBeyond(farOff);
    ASSERT_EQ(armed.size(), 1u) << "one timer on the boot-time clock for all the tasks";
    EXPECT_GT(armed[0], 59min);
    EXPECT_LE(armed[0], Duration(1h));

    // The nearest goes: the timer moves on to the next deadline.
    TaskHandle(nearest).cancel();
    // The handle is const, so a temporary copy was cancelled; copies share one state, which makes
    // that cancel the task itself.
    armed = armedBeyond(farOff);
    ASSERT_EQ(armed.size(), 1u);
    EXPECT_GT(armed[0], 119min);

    // All go: nothing is left armed and nothing holds on to them.
    for (auto &t : tasks)
        t.cancel();
    EXPECT_TRUE(armedBeyond(farOff).empty());
    // A count of 1 means this handle is the only owner left, so the clock let go at the cancel and
    // not at the deadline.
    EXPECT_EQ(nearest.state().use_count(), 1);
    for (const auto &t : tasks)
        ASSERT_EQ(t.state().use_count(), 1);
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST(RealClock, RunsTasksInDeadlineOrderNeverEarlyAndOnTheMainThread)
{
    RealClock clock;
    const Duration start = clock.now();
    std::vector<int> order;
    bool early = false;
    for (int ms : {30, 10, 20})
        clock.schedule(ms * 1ms, [&, ms] {
            order.push_back(ms);
            // start was read before any task was scheduled, so a task that keeps its delay can't
            // measure less than that delay here.
            early = early || clock.now() - start < ms * 1ms;
        });
    clock.schedule(15ms, [&] { order.push_back(15); }).cancel();
    bool fromThreadOnMain = false;
    std::thread([&] { clock.schedule(1ms, [&] { fromThreadOnMain = isMainThread(); }); }).join();

    ASSERT_TRUE(test::waitUntil([&] { return order.size() == 3 && fromThreadOnMain; }));
    EXPECT_EQ(order, (std::vector<int>{10, 20, 30}));
    EXPECT_FALSE(early);
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST(RealClock, ZeroDelayTasksKeepTheirPlaceAmongQueuedWork)
{
    RealClock clock;
    std::vector<int> order;
    clock.schedule(0ms, [&] { order.push_back(1); });
    runOnMain([&] { order.push_back(2); });
    clock.schedule(-1s, [&] { order.push_back(3); });
    EXPECT_TRUE(order.empty());
    // Only the two clock tasks count; the runOnMain call isn't one of them.
    EXPECT_EQ(clock.pendingCount(), 2);
    ASSERT_TRUE(test::waitUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(Seconds, ConvertsAndClampsWhatADurationCannotHold)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The limits fit a 64-bit count of nanoseconds, which ends near 9.22e9 seconds: 9.2e9 converts
    // exactly and 1e10 is clamped. NaN compares false with every number, so it needs a result of
    // its own, zero.
    const struct {
        double in;
        Duration out;
    } cases[] = {
        {1.3, 1300ms},
        {-1, -1s},
        {9.2e9, std::chrono::seconds(9'200'000'000)}, // just fits
        {1e10, Duration::max()}, // a visibility duration typed with too many zeros
        {1e300, Duration::max()},
        {inf, Duration::max()},
        {-1e10, Duration::min()},
        {-inf, Duration::min()},
        {nan, Duration::zero()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(seconds(c.in), c.out) << c.in;
    EXPECT_DOUBLE_EQ(toSeconds(2500ms), 2.5);
}
