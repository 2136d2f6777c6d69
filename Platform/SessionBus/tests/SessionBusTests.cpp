/*
 * Runs SessionBus against a message-bus daemon that the tests stop and start, on a clock they
 * advance by hand so that retries fall at exact moments. Client stands for a user of the bus:
 * whenConnected() hands it each new connection, and a second connection then checks that its
 * registrations work. Log entries are kept in memory, so the tests can count messages as well as
 * connections.
 */
#include "Platform/SessionBus/SessionBus.h"

#include "Async/tests/ManualClock.h"
#include "Loggable/tests/MemoryLogSink.h"
#include "TestSupport/RestartableBus.h"
#include "TestSupport/TestSupport.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>

#include <gtest/gtest.h>

using namespace orvane;
using namespace std::chrono_literals;

namespace {

const QString serviceName = QStringLiteral("org.orvane.SessionBusTest");
const QString objectPath = QStringLiteral("/org/orvane/SessionBusTest");
const QString interfaceName = QStringLiteral("org.orvane.SessionBusTest");

// What a user of the bus puts on each connection: a name, an object and a
// signal match.
class Client : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.orvane.SessionBusTest")
public:
    void attach(QDBusConnection bus)
    {
        // The tests compare this count with the number of losses: one call for the first
        // connection, then one for each return of the bus.
        ++attached;
        bus.registerObject(objectPath, this, QDBusConnection::ExportAllSlots);
        bus.registerService(serviceName);
        bus.connect(QString(), objectPath, interfaceName, QStringLiteral("Poke"), this, SLOT(onPoke()));
    }
    int attached = 0;
    int pokes = 0;

public Q_SLOTS:
    QString Ping() { return QStringLiteral("pong"); }
    void onPoke() { ++pokes; }
};

class SessionBusRestart : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(daemon.isRunning()) << "dbus-daemon is installed (scripts/setup.sh)";
        // The sink is shared by all loggers, so TearDown() takes it out again before the next
        // test.
        Logger::setSink(log);
    }
    void TearDown() override { Logger::setSink(nullptr); }

    // Stops the daemon; true once bus has noticed.
    bool lose(SessionBus &bus)
    {
        int losses = 0;
        // Connected before the daemon stops, so the loss can't be missed. The lambda holds a
        // reference to a local counter and must be disconnected before this method returns, or a
        // later loss would write to a variable that is gone.
        const auto counting = QObject::connect(&bus, &SessionBus::disconnected, [&losses] { ++losses; });
        daemon.stop();
        const bool noticed = test::waitUntil([&] { return losses == 1; });
        QObject::disconnect(counting);
        return noticed && !bus.isConnected();
    }

    int logged(const QString &message) const
    {
        int n = 0;
        for (const LogEntry &e : log->entries())
            n += e.message == message;
        return n;
    }
    // The name, the object and the match, as another client on the bus sees them.
    void expectRegistered(Client &client)
    {
        QDBusConnection other = daemon.connection();
        ASSERT_TRUE(other.isConnected());
        EXPECT_TRUE(other.interface()->isServiceRegistered(serviceName).value());
        // Answered by this thread's loop, so not a blocking call.
        QDBusPendingCall call = other.asyncCall(
            QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Ping")));
        ASSERT_TRUE(test::waitUntil([&] { return call.isFinished(); }));
        const QDBusReply<QString> pong = call.reply();
        EXPECT_EQ(pong.value(), "pong") << pong.error().message().toStdString();
        // Earlier checks in the same test have already raised the count, so only a rise from here
        // shows that this signal arrived.
        const int before = client.pokes;
        other.send(QDBusMessage::createSignal(objectPath, interfaceName, QStringLiteral("Poke")));
        EXPECT_TRUE(test::waitUntil([&] { return client.pokes > before; })) << "the signal match is back";
    }

    test::RestartableBus daemon;
    std::shared_ptr<MemoryLogSink> log = std::make_shared<MemoryLogSink>();
    ManualClock clock;
};

// logged() compares whole messages, so these texts must match those in SessionBus word for word.
const QString lost = QStringLiteral("The session bus went away; connecting again");
const QString back = QStringLiteral("Connected to the session bus again");

} // namespace

TEST_F(SessionBusRestart, ComesBackWithACappedBackoffThatNeverGivesUpAndItsUsersRegisterAgain)
{
    SessionBus bus(daemon.address(), clock);
    ASSERT_TRUE(bus.isConnected());
    Client client;
    bus.whenConnected(&client, [&client](QDBusConnection c) { client.attach(c); });
    ASSERT_EQ(client.attached, 1);
    expectRegistered(client);

    for (int loss = 1; loss <= 2; ++loss) {
        SCOPED_TRACE(loss);
        ASSERT_TRUE(lose(bus)) << "the loss is noticed";
        // Nobody listens for a while: each try fails, the pause doubles up
        // to its cap, and the tries go on.
        for (Duration wait : {100ms, 200ms, 400ms, 800ms, 1600ms, 3200ms, 5000ms, 5000ms, 5000ms, 5000ms}) {
            // The pauses follow waitBefore() with the default backoff: 3200 ms is the sixth, and
            // the seventh would be 6400 ms but is cut to 5000 ms.
            clock.advance(wait - 1ms);
            clock.advance(1ms);
            ASSERT_FALSE(bus.isConnected());
        }
        EXPECT_EQ(logged(lost), loss) << "logged once per loss, not per try";
        ASSERT_TRUE(daemon.start());
        // The last failed try has left a 5000 ms pause running, and starting the daemon doesn't
        // shorten it. The connection must therefore come at the final millisecond and not before.
        clock.advance(5000ms - 1ms);
        EXPECT_FALSE(bus.isConnected()) << "no try before the pause ends";
        EXPECT_EQ(client.attached, loss);
        clock.advance(1ms);
        ASSERT_TRUE(bus.isConnected());
        EXPECT_EQ(client.attached, loss + 1);
        EXPECT_EQ(logged(back), loss);
        expectRegistered(client);
    }
}

TEST_F(SessionBusRestart, TheFirstRetryAfterAReconnectWaitsTheShortestPauseAgain)
{
    SessionBus bus(daemon.address(), clock);
    for (int loss = 1; loss <= 2; ++loss) {
        SCOPED_TRACE(loss);
        // The second pass is the one that shows the reset: without it the retry count would go on
        // from 1, and the pause after the second loss would be 200 ms.
        ASSERT_TRUE(lose(bus));
        ASSERT_TRUE(daemon.start());
        clock.advance(99ms);
        EXPECT_FALSE(bus.isConnected());
        clock.advance(1ms);
        EXPECT_TRUE(bus.isConnected());
    }
}

TEST_F(SessionBusRestart, ABusAwayAtTheStartIsTriedAgainToo)
{
    daemon.stop();
    SessionBus bus(daemon.address(), clock);
    EXPECT_FALSE(bus.isConnected());
    // The constructor's own try fails at 0 ms, and the retries at 100 ms and 300 ms fail too. The
    // daemon is started after that, so the try at 700 ms is the first that can succeed.
    clock.advance(100ms);
    clock.advance(200ms);
    ASSERT_TRUE(daemon.start());
    clock.advance(400ms);
    EXPECT_TRUE(bus.isConnected());
}

#include "SessionBusTests.moc"
