// The app's side of a link to its service, on the manual clock: the service
// is a listener of the test's own, started and stopped by the test.
#include "Async/tests/ManualClock.h"
#include "Loggable/tests/MemoryLogSink.h"
#include "Platform/ServiceConnection/ServiceConnection.h"
#include "Platform/ServiceConnection/ServiceLink.h"
#include "Platform/ServiceConnection/ServiceListener.h"

#include "TestSupport/TestSupport.h"

#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

using namespace orvane;

namespace {
constexpr quint32 cap = 1024;
constexpr ServiceLimits limits{.frames = {cap, cap}};
const QString service = QStringLiteral("org.orvane.LinkedService");

// The service as a process would run it: listening, greeting every
// connection, and gone when stopped.
struct Service {
    explicit Service(const QString &folder) : listener(service, limits, folder)
    {
        QObject::connect(&listener, &ServiceListener::newConnection, [this](ServiceConnection *c) {
            connections.emplace_back(c);
            c->send("hello " + QByteArray::number(int(connections.size())));
        });
        listening = listener.listen() == ServiceListener::Start::listening;
    }
    ServiceListener listener;
    std::vector<std::unique_ptr<ServiceConnection>> connections;
    bool listening = false;
};

struct ServiceLinkTest : ::testing::Test {
    ManualClock clock;
    QTemporaryDir runtime;
    QString folder = runtime.path() + "/Orvane";
    std::unique_ptr<Service> running;
    int starts = 0;
    bool startWorks = true;
    std::vector<QByteArray> received;
    int connects = 0;
    std::shared_ptr<MemoryLogSink> logs = std::make_shared<MemoryLogSink>();

    void SetUp() override { Logger::setSink(logs); }
    void TearDown() override { Logger::setSink(nullptr); }

    std::unique_ptr<ServiceLink> link(Backoff backoff = {})
    {
        auto l = std::make_unique<ServiceLink>(
            ServiceListener::socketPath(folder, service), cap,
            [this] {
                ++starts;
                if (startWorks && !running)
                    running = std::make_unique<Service>(folder);
                return startWorks;
            },
            clock, backoff);
        QObject::connect(l.get(), &ServiceLink::messageReceived, [this](const QByteArray &m) { received.push_back(m); });
        QObject::connect(l.get(), &ServiceLink::connected, [this] { ++connects; });
        return l;
    }

    // The time until the next start of the service, in 10 ms steps.
    Duration waitForNextStart()
    {
        const int before = starts;
        Duration waited{0};
        while (starts == before && waited < std::chrono::minutes(2)) {
            clock.advance(std::chrono::milliseconds(10));
            waited += std::chrono::milliseconds(10);
        }
        return waited;
    }
};
} // namespace

TEST(Backoff, WaitsDoubleUpToTheLongest)
{
    const Backoff b{std::chrono::milliseconds(50), std::chrono::milliseconds(300), 10};
    const std::vector<int> expected = {0, 50, 100, 200, 300, 300, 300};
    for (int i = 0; i < int(expected.size()); ++i)
        EXPECT_EQ(b.waitBefore(i), std::chrono::milliseconds(expected[i])) << i;
}

TEST_F(ServiceLinkTest, StartsTheServiceWhenNobodyListensAndConnectsOnceItDoes)
{
    auto l = link();
    l->open();
    EXPECT_EQ(starts, 0) << "not from inside open()";
    clock.runDue();
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(l->isConnected());
    clock.advance(0.049);
    EXPECT_FALSE(l->isConnected());
    clock.advance(0.001); // the second try, 50 ms later
    ASSERT_TRUE(l->isConnected());
    EXPECT_EQ(connects, 1);
    EXPECT_TRUE(l->send("subscribe"));
    ASSERT_TRUE(test::waitUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received, std::vector<QByteArray>{"hello 1"});
    EXPECT_EQ(starts, 1);
}

TEST_F(ServiceLinkTest, WhenTheServiceGoesItIsStartedAgainAndTheLinkComesBack)
{
    running = std::make_unique<Service>(folder);
    ASSERT_TRUE(running->listening);
    auto l = link();
    l->open();
    clock.runDue();
    ASSERT_TRUE(l->isConnected());
    ASSERT_TRUE(test::waitUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(starts, 0) << "someone listened";

    running.reset(); // the service crashed or was killed
    ASSERT_TRUE(test::waitUntil([&] { return !l->isConnected() && clock.pendingCount() == 1; }));
    EXPECT_TRUE(logs->contains(
        QStringLiteral("Lost the connection to %1; connecting again").arg(ServiceListener::socketPath(folder, service))));
    clock.advance(0.05); // nobody listens: started
    EXPECT_EQ(starts, 1);
    clock.advance(0.1);
    ASSERT_TRUE(l->isConnected());
    EXPECT_EQ(connects, 2) << "a new connection, to subscribe on again";
    ASSERT_TRUE(test::waitUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received.back(), "hello 1");
}

// A helper that dies at start, again and again, is tried for as long as the
// app runs: the waits double up to 30 s and stay there, and the link says it
// can't reach the service.
TEST_F(ServiceLinkTest, NeverGivesUpAndWaitsAtMostThirtySeconds)
{
    startWorks = false;
    auto l = link();
    std::vector<bool> reachability;
    QObject::connect(l.get(), &ServiceLink::reachableChanged, [&](bool r) { reachability.push_back(r); });
    l->open();
    clock.runDue();
    EXPECT_TRUE(l->isReachable()) << "one failed try says nothing yet";
    std::vector<Duration> waits;
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(clock.pendingCount(), 1) << "try " << i << " was not followed by another";
        waits.push_back(waitForNextStart());
    }
    EXPECT_EQ(starts, 41);
    EXPECT_EQ(waits.front(), std::chrono::milliseconds(50));
    EXPECT_EQ(*std::max_element(waits.begin(), waits.end()), std::chrono::seconds(30));
    EXPECT_EQ(waits.back(), std::chrono::seconds(30));
    EXPECT_FALSE(l->isReachable());
    EXPECT_EQ(reachability, std::vector<bool>{false}) << "told once";
    EXPECT_TRUE(logs->contains(
        QStringLiteral("%1 did not answer after 4 tries; trying on").arg(ServiceListener::socketPath(folder, service))));

    // The service comes back (started on one try, reached on the next), and
    // a loss after a good connection starts again from the first wait.
    startWorks = true;
    clock.advance(60.0);
    ASSERT_TRUE(l->isConnected());
    ASSERT_TRUE(test::waitUntil([&] { return !received.empty(); }));
    EXPECT_TRUE(l->isReachable());
    EXPECT_EQ(reachability, (std::vector<bool>{false, true}));
    running.reset();
    ASSERT_TRUE(test::waitUntil([&] { return !l->isConnected() && clock.pendingCount() == 1; }));
    EXPECT_EQ(waitForNextStart(), std::chrono::milliseconds(50));
}

// A service that takes the connection and drops it again before saying a
// word must not make the link spin: the waits keep growing.
TEST_F(ServiceLinkTest, AServiceThatDropsEveryConnectionIsTriedLessAndLessOften)
{
    ServiceListener mute(service, limits, folder);
    std::vector<std::unique_ptr<ServiceConnection>> dropped;
    QObject::connect(&mute, &ServiceListener::newConnection, [&](ServiceConnection *c) {
        dropped.emplace_back(c);
        c->invalidate();
    });
    ASSERT_EQ(mute.listen(), ServiceListener::Start::listening);
    auto l = link({std::chrono::milliseconds(50), std::chrono::seconds(10), 100});
    l->open();
    clock.runDue();
    for (int expectedWaitMs : {50, 100, 200, 400}) {
        ASSERT_TRUE(test::waitUntil([&] { return clock.pendingCount() == 1; }));
        clock.advance(std::chrono::milliseconds(expectedWaitMs - 1));
        EXPECT_EQ(clock.pendingCount(), 1) << expectedWaitMs;
        clock.advance(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(connects, 5);
    EXPECT_TRUE(received.empty());
}
