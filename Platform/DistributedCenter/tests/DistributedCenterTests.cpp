/*
 * Tests both ways of bringing notifications from a poster to observers: inside the process and
 * over a real session bus. A Recorder subscribes to one name and gathers what arrives, which is
 * then compared with what was posted. Deliveries from the bus take time, so those tests wait for a
 * condition before they compare. The last test stops and restarts a bus of its own and drives the
 * reconnection with a manual clock.
 */
#include "Platform/DistributedCenter/DBusDistributedCenter.h"
#include "Platform/DistributedCenter/tests/InMemoryDistributedCenter.h"

#include "Async/tests/ManualClock.h"
#include "Platform/SessionBus/SessionBus.h"
#include "TestSupport/RestartableBus.h"
#include "TestSupport/TestSupport.h"

#include <QProcess>
#include <QUuid>

#include <gtest/gtest.h>

using namespace orvane;

namespace {
struct Recorder {
    std::vector<DistributedNotification> seen;
    Subscription subscribe(DistributedCenter &center, const QString &name)
    {
        // The callback points to this recorder, so it must stay in place for as long as the
        // subscription lives. The tests declare recorders before subscriptions, which destroys
        // them in the right order.
        return center.notifications(name).subscribe([this](const DistributedNotification &n) { seen.push_back(n); });
    }
};
} // namespace

TEST(InMemoryDistributedCenter, ObserversOfTheNameEachGetEveryNotification)
{
    InMemoryDistributedCenter center;
    Recorder a, b, other;
    auto sa = a.subscribe(center, "x.osd");
    auto sb = b.subscribe(center, "x.osd");
    auto so = other.subscribe(center, "y.other");
    center.post({"x.osd", QString("{}")});
    center.post({"x.osd", std::nullopt});
    const std::vector<DistributedNotification> expected{{"x.osd", QString("{}")}, {"x.osd", std::nullopt}};
    EXPECT_EQ(a.seen, expected);
    EXPECT_EQ(b.seen, expected);
    EXPECT_TRUE(other.seen.empty());
    sa.cancel();
    // The count covers all names: three subscribed, one cancelled, two left.
    EXPECT_EQ(center.observerCount(), 2);
}

class DBusDistributedCenterBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || !QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no D-Bus session bus (scripts/test.sh starts a private one)";
        // A fresh name for each test keeps other programs and parallel runs on the same bus out of
        // the results.
        name = "org.orvane.test.note" + QUuid::createUuid().toString(QUuid::Id128);
    }
    QString name;
};

TEST_F(DBusDistributedCenterBus, PostedOnOneConnectionObservedOnAnother)
{
    // Two bus objects, so the poster and the observers do not share one.
    SessionBus receiverBus, senderBus;
    DBusDistributedCenter receiver(receiverBus);
    DBusDistributedCenter sender(senderBus);
    Recorder first, second, otherName;
    auto s1 = first.subscribe(receiver, name);
    auto s2 = second.subscribe(receiver, name);
    // A name that merely begins with the posted one must not match.
    auto s3 = otherName.subscribe(receiver, name + "x");

    sender.post({name, QString(R"({"displayID":1})")});
    sender.post({name, std::nullopt});
    const std::vector<DistributedNotification> expected{{name, QString(R"({"displayID":1})")}, {name, std::nullopt}};
    EXPECT_TRUE(test::waitUntil([&] { return first.seen.size() == 2 && second.seen.size() == 2; }));
    EXPECT_EQ(first.seen, expected);
    EXPECT_EQ(second.seen, expected);

    // After letting go nothing more arrives there.
    s1.cancel();
    sender.post({name, QString("later")});
    // Silence cannot be waited for. The second observer's third notification shows that the signal
    // has come through, and only then is the first one's count worth checking.
    EXPECT_TRUE(test::waitUntil([&] { return second.seen.size() == 3; }));
    EXPECT_EQ(first.seen.size(), 2u);
    EXPECT_TRUE(otherName.seen.empty());
}

// The documented interface, as another program sends it.
TEST_F(DBusDistributedCenterBus, SignalFromDbusSend)
{
    SessionBus bus;
    DBusDistributedCenter receiver(bus);
    Recorder seen;
    // Subscribed before the signal is sent, because the bus does not keep signals for later
    // observers.
    auto s = seen.subscribe(receiver, name);
    const int rc = QProcess::execute("dbus-send",
                                     {"--session", "--type=signal", DistributedCenter::objectPath,
                                      QString(DistributedCenter::interfaceName) + ".Notification", "string:" + name,
                                      "string:{\"value\":25}"});
    ASSERT_EQ(rc, 0) << "dbus-send (package dbus-bin) is needed";
    ASSERT_TRUE(test::waitUntil([&] { return !seen.seen.empty(); }));
    EXPECT_EQ(seen.seen.front(), (DistributedNotification{name, QString(R"({"value":25})")}));
}

// The bus restarted under a running observer: once the connection is back,
// notifications reach it again, and one that let go stays let go.
TEST(DBusDistributedCenterRestart, ObserversHearAgainOnceTheBusIsBack)
{
    test::RestartableBus daemon;
    ASSERT_TRUE(daemon.isRunning()) << "dbus-daemon is installed (scripts/setup.sh)";
    ManualClock clock;
    SessionBus receiverBus(daemon.address(), clock);
    DBusDistributedCenter receiver(receiverBus);
    Recorder kept, dropped;
    auto s1 = kept.subscribe(receiver, "x.osd");
    auto s2 = dropped.subscribe(receiver, "x.osd");
    // Cancelled before the restart, so adding the matches again on the new connection must not
    // bring this one back.
    s2.cancel();

    bool lost = false;
    QObject::connect(&receiverBus, &SessionBus::disconnected, [&lost] { lost = true; });
    daemon.stop();
    // The receiver must have noticed the loss before the daemon returns; otherwise the check for a
    // new connection could pass on the old one.
    ASSERT_TRUE(test::waitUntil([&] { return lost; }));
    ASSERT_TRUE(daemon.start());
    // Moves the manual clock on so that the reconnection falls due, without any real waiting.
    clock.advance(std::chrono::milliseconds(100));
    ASSERT_TRUE(receiverBus.isConnected());

    // Created after the restart, so the sender needs no reconnection of its own.
    SessionBus senderBus(daemon.address(), clock);
    DBusDistributedCenter sender(senderBus);
    sender.post({"x.osd", QString("after")});
    ASSERT_TRUE(test::waitUntil([&] { return kept.seen.size() == 1; }));
    EXPECT_EQ(kept.seen.front(), (DistributedNotification{"x.osd", QString("after")}));
    EXPECT_TRUE(dropped.seen.empty());
}
