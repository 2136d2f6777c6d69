#include "Async/Clock.h"

#include "TestSupport/TestSupport.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace orvane;
using namespace std::chrono_literals;

TEST(ManualClock, RunsDueTasksInDeadlineOrderWithNowAtTheirDeadline)
{
    ManualClock clock;
    std::vector<std::pair<std::string, Duration>> ran;
    auto record = [&](std::string name) { return [&, name] { ran.emplace_back(name, clock.now()); }; };
    clock.schedule(300ms, record("c"));
    clock.schedule(100ms, record("a"));
    clock.schedule(100ms, record("a2")); // same deadline: scheduling order
    clock.schedule(200ms, record("b"));

    clock.advance(150ms);
    ASSERT_EQ(ran.size(), 2u);
    EXPECT_EQ(ran[0], std::make_pair(std::string("a"), Duration(100ms)));
    EXPECT_EQ(ran[1], std::make_pair(std::string("a2"), Duration(100ms)));
    EXPECT_EQ(clock.now(), Duration(150ms));
    EXPECT_EQ(clock.pendingCount(), 2);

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
    EXPECT_EQ(clock.now(), Duration(0));
}

TEST(ManualClock, HugeDelaysDoNotWrapAround)
{
    ManualClock clock;
    clock.advance(5s);
    bool ran = false;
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
    test::drainEvents();
    EXPECT_FALSE(cancelledRan);
    EXPECT_GE(clock.now(), start);
}

TEST(Seconds, ConvertsAndGuardsNonFiniteValues)
{
    EXPECT_EQ(seconds(1.3), Duration(1300ms));
    EXPECT_DOUBLE_EQ(toSeconds(2500ms), 2.5);
    EXPECT_EQ(seconds(std::numeric_limits<double>::quiet_NaN()), Duration::zero());
    EXPECT_EQ(seconds(std::numeric_limits<double>::infinity()), Duration::max());
}
