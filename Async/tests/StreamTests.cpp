/*
 * Checks the producing side of streams: Channel, which passes each value to its current
 * subscribers, and Published, which adds a stored current value. On the main thread send and
 * finish reach subscribers before they return, so results are compared at once. From other threads
 * they are queued for the main event loop, so those cases join the threads first and then wait for
 * delivery. A cancel and a finish both run the termination handler, once for each subscription,
 * but only a finish counts as an end for the Recorder.
 */
#include "Async/Stream.h"

#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QThread>

#include "TestSupport/StreamRecorder.h"

#include <gtest/gtest.h>

#include <thread>

using namespace orvane;

using test::Recorder;

TEST(Channel, EverySubscriberGetsEveryValueInOrder)
{
    Channel<int> channel;
    Recorder<int> a, b;
    auto subA = a.subscribe(channel.stream());
    channel.send(1);
    // Joins after 1 was sent and never sees it: a channel doesn't replay earlier values.
    auto subB = b.subscribe(channel.stream());
    channel.send(2);
    channel.send(3);
    EXPECT_EQ(a.values, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(b.values, (std::vector<int>{2, 3}));
    EXPECT_EQ(channel.subscriberCount(), 2);
}

TEST(Channel, DroppingASubscriptionEndsOnlyThatStreamAndRunsTheTerminationHandler)
{
    Channel<int> channel;
    std::vector<QUuid> subscribed, terminated;
    channel.setOnSubscribe([&](QUuid id) { subscribed.push_back(id); });
    channel.setOnTermination([&](QUuid id) { terminated.push_back(id); });
    Recorder<int> a, b;
    auto subA = a.subscribe(channel.stream());
    {
        auto subB = b.subscribe(channel.stream());
        ASSERT_EQ(subscribed.size(), 2u);
    }
    ASSERT_EQ(terminated.size(), 1u);
    // The handler receives the id that the subscribe handler was given; b came second, so its id
    // is subscribed[1].
    EXPECT_EQ(terminated[0], subscribed[1]);
    channel.send(7);
    EXPECT_EQ(a.values, std::vector<int>{7});
    EXPECT_TRUE(b.values.empty());
    EXPECT_EQ(b.finished, 0); // cancelled, not finished
    subA.cancel();
    subA.cancel(); // twice is harmless
    EXPECT_EQ(terminated.size(), 2u);
    EXPECT_EQ(channel.subscriberCount(), 0);
}

TEST(Channel, FinishEndsEveryStreamOnceAndLaterSubscribersStillWork)
{
    Channel<int> channel;
    int terminations = 0;
    channel.setOnTermination([&](QUuid) { ++terminations; });
    Recorder<int> a;
    auto sub = a.subscribe(channel.stream());
    channel.finish();
    EXPECT_EQ(a.finished, 1);
    EXPECT_EQ(terminations, 1);
    sub.cancel(); // after the end: no second termination
    EXPECT_EQ(terminations, 1);
    // The subscription ended with finish, so this reaches nobody. The channel itself stays usable,
    // as the late subscriber below shows.
    channel.send(1);
    EXPECT_TRUE(a.values.empty());

    Recorder<int> late;
    auto lateSub = late.subscribe(channel.stream());
    channel.send(2);
    EXPECT_EQ(late.values, std::vector<int>{2});
}

TEST(Channel, DestroyingTheProducerFinishesItsStreams)
{
    Recorder<int> a;
    // The subscription and the stream are declared outside the block so that both outlive the
    // channel, and are then used without a producer.
    Subscription sub;
    Stream<int> stream;
    {
        Channel<int> channel;
        bool handlerRan = false;
        channel.setOnTermination([&](QUuid) { handlerRan = true; });
        stream = channel.stream();
        sub = a.subscribe(stream);
        channel.send(1);
        // ~Channel: streams finish, but the producer's own handler, which may
        // refer to the producer, is not run any more.
        channel.setOnTermination([&](QUuid) { handlerRan = true; });
    }
    EXPECT_EQ(a.finished, 1);
    sub.cancel();
    Recorder<int> late;
    auto lateSub = late.subscribe(stream); // producer gone: ends at once
    EXPECT_EQ(late.finished, 1);
}

TEST(Channel, CallbacksMayUnsubscribeThemselvesOrOthersDuringDelivery)
{
    Channel<int> channel;
    std::vector<std::string> log;
    // Declared before the callbacks, which capture them by reference in order to cancel or fill
    // them during delivery.
    Subscription first, second, third, extra;
    first = channel.stream().subscribe([&](const int &v) {
        log.push_back("first " + std::to_string(v));
        first.cancel(); // itself, while running
        second.cancel(); // a later one, before its turn
    });
    second = channel.stream().subscribe([&](const int &v) { log.push_back("second " + std::to_string(v)); });
    third = channel.stream().subscribe([&](const int &v) {
        log.push_back("third " + std::to_string(v));
        // Subscribing during delivery does not get the value in flight.
        if (!extra.isActive())
            extra = channel.stream().subscribe([&](const int &v2) { log.push_back("extra " + std::to_string(v2)); });
    });
    // Order among subscribers follows their ids; check by content.
    channel.send(1);
    // Whether "second 1" was logged depends on whether second came before first in id order, so it
    // is left unchecked. From the next send on the result is fixed, and "second 2" must be absent.
    EXPECT_EQ(std::count(log.begin(), log.end(), "first 1"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "third 1"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "extra 1"), 0);
    log.clear();
    channel.send(2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "first 2"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "second 2"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "third 2"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "extra 2"), 1);
}

TEST(Channel, SendToOneSubscriberReachesOnlyIt)
{
    Channel<int> channel;
    QUuid newest;
    channel.setOnSubscribe([&](QUuid id) { newest = id; });
    Recorder<int> a, b;
    auto subA = a.subscribe(channel.stream());
    auto subB = b.subscribe(channel.stream());
    // newest holds the id of b, the last to subscribe.
    channel.send(newest, 5);
    EXPECT_TRUE(a.values.empty());
    EXPECT_EQ(b.values, std::vector<int>{5});
}

TEST(Channel, ValuesSentFromOtherThreadsArriveOnTheMainThreadInPerThreadOrder)
{
    Channel<std::pair<int, int>> channel;
    std::vector<std::pair<int, int>> got;
    bool offMain = false;
    auto sub = channel.stream().subscribe([&](const std::pair<int, int> &v) {
        offMain |= QThread::currentThread() != QCoreApplication::instance()->thread();
        got.push_back(v);
    });
    // 4 threads with 500 values each give the 2000 deliveries awaited below.
    constexpr int threads = 4, perThread = 500;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&channel, t] {
            for (int i = 0; i < perThread; ++i)
                channel.send({t, i});
        });
    for (auto &w : workers)
        w.join();
    // The main thread has been blocked in join since the sends began, so its loop had no chance to
    // deliver.
    EXPECT_TRUE(got.empty()); // nothing is delivered off the main thread's loop
    ASSERT_TRUE(test::waitUntil([&] { return got.size() == size_t(threads * perThread); }));
    EXPECT_FALSE(offMain);
    // Threads may interleave freely, so order is checked within each one: next[t] is the index
    // expected next from thread t. Setting it to i + 1 after a mismatch reports a gap once and not
    // for every later value.
    std::vector<int> next(threads, 0);
    for (const auto &[t, i] : got) {
        EXPECT_EQ(i, next[t]) << "thread " << t;
        next[t] = i + 1;
    }
}

TEST(Channel, FinishFromAnotherThreadArrivesAfterTheValuesSentBeforeIt)
{
    Channel<int> channel;
    Recorder<int> a;
    auto sub = a.subscribe(channel.stream());
    std::thread([&] {
        channel.send(1);
        channel.send(2);
        channel.finish();
    }).join();
    // Waiting for the end alone is enough: if it had overtaken the queued values, the comparison
    // below would find some missing.
    ASSERT_TRUE(test::waitUntil([&] { return a.finished == 1; }));
    EXPECT_EQ(a.values, (std::vector<int>{1, 2}));
}

TEST(Published, ValuesStartWithTheCurrentValueAndChangesDoNot)
{
    Published<QString> name(QStringLiteral("a"));
    Recorder<QString> all, changes;
    auto s1 = all.subscribe(name.values());
    auto s2 = changes.subscribe(name.changes());
    name = QStringLiteral("b");
    // Setting an equal value still sends it, so both recorders get "b" twice. Only the values()
    // stream begins with "a".
    name.set(QStringLiteral("b")); // repeats are announced
    EXPECT_EQ(all.values, (std::vector<QString>{"a", "b", "b"}));
    EXPECT_EQ(changes.values, (std::vector<QString>{"b", "b"}));
    EXPECT_EQ(name.get(), "b");
}
