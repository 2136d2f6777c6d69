/*
 * Checks delivery through the default centre: filtering by name, order, thread, and the end of a
 * subscription. Both tests share that one centre, so each counts only what its own subscription
 * hears.
 */
#include "Platform/NotificationCenter/NotificationCenter.h"

#include "TestSupport/TestSupport.h"

#include <QThread>

#include <gtest/gtest.h>

using namespace orvane;

TEST(NotificationCenter, DeliversNoticesOfOneNameOnTheMainThreadInOrder)
{
    std::vector<double> durations;
    bool onMain = true;
    auto sub = NotificationCenter::stream("nowPlayingIsShown", [](const Notification &n) {
                   return n.userInfo.value("duration").toDouble();
               }).subscribe([&](double d) {
        onMain = onMain && isMainThread();
        durations.push_back(d);
    });
    auto *poster = QThread::create([] {
        // A notice of another name goes first: if the filter let it through, durations would hold
        // a third value.
        NotificationCenter::defaultCenter().post("volumeDidChange");
        NotificationCenter::defaultCenter().post("nowPlayingIsShown", {{"duration", 2.0}});
        NotificationCenter::defaultCenter().post("nowPlayingIsShown", {{"duration", 0.0}});
    });
    poster->start();
    poster->wait();
    delete poster;
    ASSERT_TRUE(test::waitUntil([&] { return durations.size() == 2; }));
    EXPECT_EQ(durations, (std::vector<double>{2.0, 0.0}));
    EXPECT_TRUE(onMain);
}

TEST(NotificationCenter, ADroppedSubscriptionHearsNothingMore)
{
    int heard = 0;
    auto sub = NotificationCenter::defaultCenter().notifications("volumeDidChange").subscribe([&](const Notification &) {
        ++heard;
    });
    // Posted before cancel(), so it counts; the later one must not. Draining the events first
    // gives a wrong second delivery time to show.
    NotificationCenter::defaultCenter().post("volumeDidChange");
    sub.cancel();
    NotificationCenter::defaultCenter().post("volumeDidChange");
    test::drainEvents();
    EXPECT_EQ(heard, 1);
}
