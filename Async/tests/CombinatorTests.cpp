/*
 * Checks the operators that join, filter, map, thin out and buffer streams. Most cases send
 * through a Channel, put an operator on its stream and let a Recorder collect the values and count
 * the ends. Sending on the main thread delivers before send returns, so plain operators are
 * compared at once. Timed operators run on a manual clock, which makes their delivery times exact,
 * while coalesceLatest and bufferingNewest deliver from the event loop and need drainEvents first.
 * Each subscription is kept in a variable, since dropping it would end the stream.
 */
#include "Async/NewestBuffer.h"
#include "Async/Stream.h"

#include "Async/tests/ManualClock.h"
#include "TestSupport/StreamRecorder.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <numeric>
#include <thread>

using namespace orvane;
using namespace std::chrono_literals;

using test::Recorder;

TEST(Merge, InterleavesAndEndsWhenAllHaveEnded)
{
    Channel<int> a, b;
    int terminated = 0;
    a.setOnTermination([&](QUuid) { ++terminated; });
    b.setOnTermination([&](QUuid) { ++terminated; });
    Recorder<int> r;
    auto sub = r.subscribe(merge(a.stream(), b.stream()));
    a.send(1);
    b.send(2);
    a.send(3);
    a.finish();
    // b still runs, so the end of a alone must not end the merged stream.
    EXPECT_EQ(r.finished, 0);
    b.send(4);
    b.finish();
    EXPECT_EQ(r.values, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(r.finished, 1);
    EXPECT_EQ(terminated, 2);
}

TEST(Merge, CancellingCancelsEveryUpstream)
{
    Channel<int> a, b;
    Recorder<int> r;
    auto sub = r.subscribe(merge(a.stream(), b.stream()));
    EXPECT_EQ(a.subscriberCount() + b.subscriberCount(), 2);
    sub.cancel();
    EXPECT_EQ(a.subscriberCount() + b.subscriberCount(), 0);
    // Cancelling is the subscriber's own act and isn't reported to it as an end.
    EXPECT_EQ(r.finished, 0);
    // With no upstreams there is no end to wait for, so the merged stream ends on subscription.
    Recorder<int> none;
    auto empty = none.subscribe(merge(std::vector<Stream<int>>{}));
    EXPECT_EQ(none.finished, 1);
}

TEST(CombineLatest, WaitsForBothThenPairsTheLatest)
{
    Channel<int> a;
    Channel<QString> b;
    Recorder<std::pair<int, QString>> r;
    auto sub = r.subscribe(combineLatest(a.stream(), b.stream()));
    // The 1 is replaced before b has a value, so the first pair is (2, "x"). After that, a new
    // value on either side makes a pair with the other side's latest.
    a.send(1);
    a.send(2);
    EXPECT_TRUE(r.values.empty());
    b.send("x");
    a.send(3);
    b.send("y");
    EXPECT_EQ(r.values, (std::vector<std::pair<int, QString>>{{2, "x"}, {3, "x"}, {3, "y"}}));
    a.finish();
    EXPECT_EQ(r.finished, 0); // a gave values; b still runs
    b.send("z");
    EXPECT_EQ(r.values.back(), std::make_pair(3, QString("z")));
    b.finish();
    EXPECT_EQ(r.finished, 1);
}

TEST(CombineLatest, EndsWhenOneEndsWithoutAnyValue)
{
    Channel<int> a, b;
    Recorder<std::pair<int, int>> r;
    auto sub = r.subscribe(combineLatest(a.stream(), b.stream()));
    a.send(1);
    // b ended without a value, so no pair can ever form, and the result ends although a is still
    // open.
    b.finish();
    EXPECT_EQ(r.finished, 1);
    a.send(2);
    EXPECT_TRUE(r.values.empty());
}

TEST(RemoveDuplicates, DropsOnlyConsecutiveRepeats)
{
    Channel<int> c;
    Recorder<int> r;
    auto sub = r.subscribe(c.stream().removeDuplicates());
    // The second run of 1 passes because each value is compared with the one before it, not with
    // all those seen so far.
    for (int v : {1, 1, 2, 2, 2, 1, 3, 3})
        c.send(v);
    EXPECT_EQ(r.values, (std::vector<int>{1, 2, 1, 3}));
}

TEST(MapFilterDropFirst, TransformInOrder)
{
    Channel<int> c;
    Recorder<QString> r;
    auto sub = r.subscribe(c.stream().dropFirst().filter([](const int &v) { return v % 2 == 0; }).map([](const int &v) {
        return QString::number(v * 10);
    }));
    // dropFirst takes away the leading 2, the filter keeps 2 and 4 of the remaining 1, 2, 3, 4,
    // and map gives "20" and "40". Filtering before dropping would also lose the first 2, but the
    // odd values make sure that both steps act.
    for (int v : {2, 1, 2, 3, 4})
        c.send(v);
    EXPECT_EQ(r.values, (std::vector<QString>{"20", "40"}));
}

TEST(CompactMap, PassesWhatTheFunctionGivesAndTheEnd)
{
    Channel<int> c;
    Recorder<QString> r;
    auto sub = r.subscribe(c.stream().compactMap([](const int &v) -> std::optional<QString> {
        if (v < 0)
            return std::nullopt;
        return QString::number(v);
    }));
    // 0 passes as "0": only nullopt drops a value.
    for (int v : {1, -1, 0, -5, 3})
        c.send(v);
    c.finish();
    EXPECT_EQ(r.values, (std::vector<QString>{"1", "0", "3"}));
    EXPECT_EQ(r.finished, 1);
}

namespace {
// A timed script: (time in ms, value) pairs sent on the manual clock, and the
// (time in ms, value) pairs expected out.
struct TimedCase {
    const char *name;
    std::vector<std::pair<int, int>> in;
    std::vector<std::pair<int, int>> out;
    // Any negative value means that the script never ends the channel.
    int finishAt = -1; // send the end at this time
};

// Plays the script against the operator that op builds and records when each value comes out.
// Script times are absolute and must ascend, because the clock is advanced by the difference from
// the previous entry. Work due exactly at an entry's time runs before that entry is sent, since
// advance includes its target.
std::vector<std::pair<int, int>> runTimed(const TimedCase &c,
                                          const std::function<Stream<int>(Stream<int>, ManualClock &)> &op)
{
    ManualClock clock;
    Channel<int> channel;
    std::vector<std::pair<int, int>> out;
    auto sub = op(channel.stream(), clock).subscribe([&](const int &v) {
        out.emplace_back(int(std::chrono::duration_cast<std::chrono::milliseconds>(clock.now()).count()), v);
    });
    int now = 0;
    for (const auto &[t, v] : c.in) {
        clock.advance(std::chrono::milliseconds(t - now));
        now = t;
        channel.send(v);
    }
    if (c.finishAt >= 0) {
        clock.advance(std::chrono::milliseconds(c.finishAt - now));
        now = c.finishAt;
        channel.finish();
    }
    // Far longer than the 100ms intervals in use, so a value still held back comes out before the
    // result is returned.
    clock.advance(10s);
    return out;
}
} // namespace

TEST(ThrottleLatest, PassesTheFirstAtOnceAndTheLatestAtTheEndOfEachInterval)
{
    // In the case with a trailing value, 1 passes at 0 and opens a window to 100; 2 is held until
    // 100, and its delivery opens a window to 200. So 3 at 120 is held rather than passed, 4
    // replaces it at 150, and 4 comes out at 200. In the last case the end at 40 brings out the
    // held 2 without waiting for 100.
    const std::vector<TimedCase> cases = {
        {"single value passes at once", {{0, 1}}, {{0, 1}}},
        {"burst: first now, latest at window end", {{0, 1}, {10, 2}, {20, 3}}, {{0, 1}, {100, 3}}},
        {"values spaced wider than the interval all pass", {{0, 1}, {150, 2}, {400, 3}}, {{0, 1}, {150, 2}, {400, 3}}},
        {"a trailing value opens a new window", {{0, 1}, {50, 2}, {120, 3}, {150, 4}}, {{0, 1}, {100, 2}, {200, 4}}},
        {"pending value is delivered before the end", {{0, 1}, {30, 2}}, {{0, 1}, {40, 2}}, 40},
    };
    for (const auto &c : cases)
        EXPECT_EQ(runTimed(c, [](Stream<int> s, ManualClock &clock) { return s.throttleLatest(100ms, clock); }), c.out)
            << c.name;
}

TEST(Debounce, PassesAValueOnlyAfterAQuietInterval)
{
    // Each value restarts the wait. In the burst, 1 would pass at 100, but 2 moves that to 150 and
    // 3, sent at 99, moves it to 199.
    const std::vector<TimedCase> cases = {
        {"single value after the interval", {{0, 1}}, {{100, 1}}},
        {"burst collapses to its last value", {{0, 1}, {50, 2}, {99, 3}}, {{199, 3}}},
        {"separated values both pass", {{0, 1}, {200, 2}}, {{100, 1}, {300, 2}}},
        {"pending value is delivered at the end", {{0, 1}, {20, 2}}, {{30, 2}}, 30},
    };
    for (const auto &c : cases)
        EXPECT_EQ(runTimed(c, [](Stream<int> s, ManualClock &clock) { return s.debounce(100ms, clock); }), c.out) << c.name;
}

TEST(TimedOperators, CancellingStopsPendingDelivery)
{
    ManualClock clock;
    Channel<int> channel;
    Recorder<int> throttled, debounced;
    auto t = throttled.subscribe(channel.stream().throttleLatest(100ms, clock));
    auto d = debounced.subscribe(channel.stream().debounce(100ms, clock));
    // throttleLatest passes 1 at once and holds 2, while debounce holds both back, replacing 1
    // with 2. Cancelling has to drop the held values and their scheduled tasks, which is why
    // pendingCount ends at 0.
    channel.send(1);
    channel.send(2);
    t.cancel();
    d.cancel();
    clock.advance(1s);
    EXPECT_EQ(throttled.values, std::vector<int>{1});
    EXPECT_TRUE(debounced.values.empty());
    EXPECT_EQ(channel.subscriberCount(), 0);
    EXPECT_EQ(clock.pendingCount(), 0);
}

// One burst, then the loop turns: the latest of each key, in the order those
// latest values came.
TEST(CoalesceLatest, PassesTheLatestOfEachKeyOncePerTurnOfTheLoop)
{
    using P = std::pair<char, int>; // (key, value)
    Channel<P> channel;
    Recorder<P> r;
    auto sub = r.subscribe(channel.stream().coalesceLatest([](const P &p) { return p.first; }));
    for (int i = 1; i <= 1000; ++i)
        channel.send({'v', i});
    channel.send({'m', 1});
    channel.send({'b', 7});
    // Replaces the held 1000 and also moves the key to the back, behind m and b, because order
    // follows the latest values.
    channel.send({'v', 1001});
    EXPECT_TRUE(r.values.empty()) << "nothing passes within the turn";
    test::drainEvents();
    EXPECT_EQ(r.values, (std::vector<P>{{'m', 1}, {'b', 7}, {'v', 1001}}));

    // The next turn starts afresh; what is held when the stream ends comes first.
    r.values.clear();
    channel.send({'v', 5});
    test::drainEvents();
    // 7 replaces 6 within the turn, and finish hands 7 over at once, with no drainEvents before
    // the check.
    channel.send({'v', 6});
    channel.send({'v', 7});
    channel.finish();
    EXPECT_EQ(r.values, (std::vector<P>{{'v', 5}, {'v', 7}}));
    EXPECT_EQ(r.finished, 1);
}

TEST(CoalesceLatest, NothingHeldIsDeliveredAfterCancelling)
{
    Channel<int> channel;
    Recorder<int> r;
    auto sub = r.subscribe(channel.stream().coalesceLatest([](const int &) { return 0; }));
    channel.send(1);
    sub.cancel();
    // Turns the loop so that a delivery already queued before the cancel would show itself.
    test::drainEvents();
    EXPECT_TRUE(r.values.empty());
    EXPECT_EQ(channel.subscriberCount(), 0);
}

TEST(CurrentThenChanges, GivesTheValueAtSubscriptionTimeFirst)
{
    int current = 1;
    Channel<int> changes;
    auto stream = Stream<int>::currentThenChanges([&] { return current; }, changes.stream());
    // Changed after the stream was made but before anyone subscribed. Receiving 5 and not 1 shows
    // that the function is called on subscription.
    current = 5;
    Recorder<int> r;
    auto sub = r.subscribe(stream);
    changes.send(6);
    EXPECT_EQ(r.values, (std::vector<int>{5, 6}));
    Recorder<int> j;
    auto justSub = j.subscribe(Stream<int>::just(3));
    EXPECT_EQ(j.values, std::vector<int>{3});
    EXPECT_EQ(j.finished, 1);
}

TEST(BufferingNewest, ABurstFromAnotherThreadKeepsTheNewestInOrder)
{
    Yield<int> yield;
    bool ended = false;
    Recorder<int> r;
    // Subscribing runs the function, which hands out the yield for use from the other thread. The
    // subscription it returns is cancelled when the subscriber lets go.
    auto sub = r.subscribe(bufferingNewest<int>(100, [&](Yield<int> y) {
        yield = std::move(y);
        return Subscription([&] { ended = true; });
    }));
    // The main thread is busy (here: waiting for the thread) while 1000 arrive.
    std::thread burst([&] {
        for (int i = 1; i <= 1000; ++i)
            yield(i);
    });
    // Joining keeps the main loop from turning until all 1000 values are in. With room for 100,
    // the values 1 to 900 are pushed out and 901 to 1000 remain.
    burst.join();
    EXPECT_TRUE(r.values.empty()) << "delivered on the main thread only";
    test::drainEvents();
    std::vector<int> newest(100);
    std::iota(newest.begin(), newest.end(), 901);
    EXPECT_EQ(r.values, newest);

    // A value yielded after the subscriber let go is dropped, and the feed ends.
    yield(1001);
    sub.cancel();
    EXPECT_TRUE(ended);
    test::drainEvents();
    EXPECT_EQ(r.values.back(), 1000);
    yield(1002); // the producer may still call it
    test::drainEvents();
    EXPECT_EQ(r.values.size(), 100u);
}
