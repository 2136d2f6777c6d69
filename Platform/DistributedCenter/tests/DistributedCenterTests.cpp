#include "Platform/DistributedCenter/DBusDistributedCenter.h"
#include "Platform/DistributedCenter/tests/InMemoryDistributedCenter.h"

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
    EXPECT_EQ(center.observerCount(), 2);
}

class DBusDistributedCenterBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || !QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no D-Bus session bus (scripts/test.sh starts a private one)";
        name = "org.orvane.test.note" + QUuid::createUuid().toString(QUuid::Id128);
    }
    QString name;
};

TEST_F(DBusDistributedCenterBus, PostedOnOneConnectionObservedOnAnother)
{
    DBusDistributedCenter receiver(QDBusConnection::sessionBus());
    auto senderBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "distributed-sender");
    DBusDistributedCenter sender(senderBus);
    Recorder first, second, otherName;
    auto s1 = first.subscribe(receiver, name);
    auto s2 = second.subscribe(receiver, name);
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
    EXPECT_TRUE(test::waitUntil([&] { return second.seen.size() == 3; }));
    EXPECT_EQ(first.seen.size(), 2u);
    EXPECT_TRUE(otherName.seen.empty());
    QDBusConnection::disconnectFromBus("distributed-sender");
}

// The documented interface, as another program sends it.
TEST_F(DBusDistributedCenterBus, SignalFromDbusSend)
{
    DBusDistributedCenter receiver(QDBusConnection::sessionBus());
    Recorder seen;
    auto s = seen.subscribe(receiver, name);
    const int rc = QProcess::execute("dbus-send",
                                     {"--session", "--type=signal", DistributedCenter::objectPath,
                                      QString(DistributedCenter::interfaceName) + ".Notification", "string:" + name,
                                      "string:{\"value\":25}"});
    ASSERT_EQ(rc, 0) << "dbus-send (package dbus-bin) is needed";
    ASSERT_TRUE(test::waitUntil([&] { return !seen.seen.empty(); }));
    EXPECT_EQ(seen.seen.front(), (DistributedNotification{name, QString(R"({"value":25})")}));
}
