/*
 * Runs SessionScreenLock against mock services on private buses and checks the exact sequence of
 * lock states it publishes. A fixture test starts the mocks it wants, builds the lock with
 * makeLock, which waits for readiness and subscribes a recorder, then changes a mock and compares
 * the whole history with statesAre. The history accumulates, so an expectation repeats the earlier
 * values, and a test that builds a second lock clears it first. Whatever the lock should find at
 * start has to be in place before makeLock. The last test uses a daemon it can stop and start, and
 * a clock moved by hand.
 */
#include "Async/tests/ManualClock.h"
#include "Platform/ScreenLock/SessionScreenLock.h"
#include "Platform/SessionBus/SessionBus.h"
#include "TestSupport/DBusMock.h"
#include "TestSupport/EnvironmentScope.h"
#include "TestSupport/RestartableBus.h"
#include "TestSupport/StreamRecorder.h"

#include <QDBusObjectPath>

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString login1 = QStringLiteral("org.freedesktop.login1");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString screenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

QString sessionPath(const QString &id)
{
    // The ID goes into the path unescaped, which suits the plain IDs used here: object paths take
    // only letters, digits and underscores between slashes.
    return QStringLiteral("/org/freedesktop/login1/session/") + id;
}

// logind (python3-dbusmock's template) on a private bus standing in for the
// system bus, a screen saver on another standing in for the session bus.
class SessionScreenLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!DBusMock::isAvailable())
            GTEST_SKIP() << "needs python3-dbusmock (scripts/setup.sh installs it)";
        ASSERT_TRUE(systemBus.isRunning());
        ASSERT_TRUE(sessionBus.isRunning());
        // The desktop session running the tests may have its own ID in the environment, which
        // would point the lock at a session the mock doesn't know.
        qunsetenv("XDG_SESSION_ID");
    }
    void TearDown() override
    {
        // Qt keeps a named connection in its own table until it is disconnected by name. TearDown
        // also runs after a skip in SetUp, when this list is still empty.
        for (const QString &name : m_clients)
            QDBusConnection::disconnectFromBus(name);
    }

    void startLogind()
    {
        // The new mock is built before the assignment drops an old one, so a test that starts
        // logind again resets the pointer first; otherwise two mocks would want one name on the
        // same bus.
        logind = std::make_unique<DBusMock>(systemBus, login1, "/org/freedesktop/login1",
                                            QStringList{"--template", "logind"});
        ASSERT_TRUE(logind->isRunning());
    }
    void addSession(const QString &id)
    {
        // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test
        // goes on.
        const QDBusMessage reply = logind->control("AddSession", {id, "seat0", uint(::getuid()), "user", true});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }
    void sessionCall(const QString &id, const QString &method, const QVariantList &arguments = {})
    {
        const QDBusMessage reply = logind->call(sessionPath(id), sessionInterface, method, arguments);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }
    void setLockedHint(const QString &id, bool locked) { sessionCall(id, "SetLockedHint", {locked}); }

    void startScreenSaver(bool activeAtStart)
    {
        screenSaverMock = std::make_unique<DBusMock>(sessionBus, screenSaver, screenSaverPath,
                                                     QStringList{screenSaver, screenSaverPath, screenSaver});
        ASSERT_TRUE(screenSaverMock->isRunning());
        // GetActive's answer is fixed here. A later ActiveChanged from screenSaverActive doesn't
        // alter it, so a lock made after startScreenSaver(true) and a signal of false still reads
        // true.
        const QDBusMessage reply = screenSaverMock->control(
            "AddMethod", {screenSaver, "GetActive", "", "b", activeAtStart ? "ret = True" : "ret = False"});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }
    void screenSaverActive(bool active)
    {
        const QDBusMessage reply
            = screenSaverMock->emitSignal(screenSaverPath, screenSaver, "ActiveChanged", "b", {active});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    // Made once the services are set up; ready once both have answered.
    std::unique_ptr<SessionScreenLock> makeLock()
    {
        // statesAre pings over these same connections; on others, a reply would prove nothing
        // about the signals still on their way to the lock.
        m_systemClient = systemBus.newConnection();
        // This destroys the bus given to an earlier lock, so that lock must be gone before a
        // second call; the tests end its scope first.
        m_sessionClient = std::make_unique<SessionBus>(sessionBus.address());
        m_clients << m_systemClient.name();
        auto lock = std::make_unique<SessionScreenLock>(m_systemClient, *m_sessionClient);
        // ASSERT can't be used in a function that returns a value, hence EXPECT. Subscribing only
        // after the wait makes the first recorded value the answered state: a session locked at
        // start gives {true}, not {false, true}.
        EXPECT_TRUE(waitUntil([&] { return lock->isReady(); }));
        subscription = states.subscribe(lock->lockedStates());
        return lock;
    }
    // The states seen once every signal the mocks sent so far has been
    // handled: a round trip to each mock on the lock's own connection comes
    // back after them.
    ::testing::AssertionResult statesAre(const std::vector<bool> &expected)
    {
        // The result is ignored because the comparison below decides. When enough values are there
        // already this returns at once, so the pings are what catch an unwanted extra one, such as
        // a false after an expected {true}.
        waitUntil([&] { return states.values.size() >= expected.size(); });
        if (logind)
            ping(m_systemClient, login1);
        if (screenSaverMock) {
            QDBusConnection session = m_sessionClient->connection();
            ping(session, screenSaver);
        }
        // A blocking call can return while signals received before its reply are still queued as
        // events; they are delivered here, before the comparison.
        drainEvents();
        if (states.values == expected)
            return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure() << "states:";
        for (bool v : states.values)
            failure << ' ' << v;
        return failure;
    }
    static void ping(QDBusConnection &bus, const QString &name)
    {
        // Only the arrival of the reply matters, not its content. A mock that doesn't answer holds
        // the test up for at most five seconds, and the comparison then goes ahead.
        bus.call(QDBusMessage::createMethodCall(name, "/", "org.freedesktop.DBus.Peer", "Ping"), QDBus::Block, 5000);
    }

    EnvironmentScope sessionID{"XDG_SESSION_ID"};
    // Members are destroyed from the last to the first: the subscription goes before the recorder
    // it feeds, and the mocks before the buses they run on.
    PrivateBus systemBus, sessionBus;
    std::unique_ptr<DBusMock> logind, screenSaverMock;
    Recorder<bool> states;
    Subscription subscription;

private:
    QDBusConnection m_systemClient{QString()};
    std::unique_ptr<SessionBus> m_sessionClient;
    QStringList m_clients;
};

} // namespace

TEST_F(SessionScreenLockTest, FollowsTheSessionsLockedHintAndItsLockAndUnlockSignals)
{
    startLogind();
    addSession("c1");
    qputenv("XDG_SESSION_ID", "c1");
    auto lock = makeLock();
    EXPECT_EQ(lock->sessionPath(), sessionPath("c1"));
    ASSERT_TRUE(statesAre({false}));

    setLockedHint("c1", true);
    ASSERT_TRUE(statesAre({false, true}));
    // The test hasn't set the hint back, so the signal has to override it: the hint and the
    // signals feed one state, and the latest of them counts.
    sessionCall("c1", "Unlock");
    ASSERT_TRUE(statesAre({false, true, false}));
    sessionCall("c1", "Lock");
    ASSERT_TRUE(statesAre({false, true, false, true}));
    // The hint following the signal is no change.
    setLockedHint("c1", true);
    ASSERT_TRUE(statesAre({false, true, false, true}));
    setLockedHint("c1", false);
    EXPECT_TRUE(statesAre({false, true, false, true, false}));
}

// However our session is found, its state at start is read, and another
// session's changes are not ours.
TEST_F(SessionScreenLockTest, OurSessionIsFoundAndItsStateReadAtStart)
{
    // Puts a method of the test's own on the manager object. The code is Python run by the mock,
    // which finds the call's arguments in args and returns ret, here an object path.
    const auto addManagerMethod = [this](const char *name, const char *in, const QString &code) {
        const QDBusMessage reply = logind->control("AddMethod", {"org.freedesktop.login1.Manager", name, in, "o", code});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    };
    struct Row {
        const char *how;
        std::function<void()> point;
    };
    const Row rows[] = {
        {"XDG_SESSION_ID", [] { qputenv("XDG_SESSION_ID", "c2"); }},
        {"logind's session of this process",
         [&] {
             // Only this process's ID leads to c2; a lock asking with another number would be sent
             // to c1 and fail the row.
             addManagerMethod("GetSessionByPID", "u",
                              QStringLiteral("ret = '%1' if args[0] == %2 else '%3'")
                                  .arg(sessionPath("c2"))
                                  .arg(::getpid())
                                  .arg(sessionPath("c1")));
         }},
        {"logind's pick for this user",
         [this] {
             // logind's "auto" object stands for the session it picks.
             addSession("auto");
             // The lock is expected to go on from this Id to c2's own path, not to stay on the
             // auto object.
             const QDBusMessage reply = logind->call(sessionPath("auto"), "org.freedesktop.DBus.Properties", "Set",
                                                     {sessionInterface, "Id", QVariant::fromValue(QDBusVariant("c2"))});
             ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
         }},
        {"a session ID logind doesn't know, then the process's session",
         [&] {
             qputenv("XDG_SESSION_ID", "gone");
             // The template answers GetSession with a path for any ID.
             addManagerMethod("GetSession", "s",
                              "if args[0] != 'c2': raise dbus.exceptions.DBusException('No such session', "
                              "name='org.freedesktop.login1.NoSuchSession')\nret = '"
                                  + sessionPath("c2") + "'");
             // Any process ID gets c2 here, since this row is about falling back after GetSession
             // fails; an earlier row checks the number itself.
             addManagerMethod("GetSessionByPID", "u", QStringLiteral("ret = '%1'").arg(sessionPath("c2")));
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.how);
        // An ID left by an earlier row would be tried first and hide the way this row is meant to
        // test.
        qunsetenv("XDG_SESSION_ID");
        startLogind();
        addSession("c1");
        addSession("c2");
        // Only c2 is locked, so the first state tells which session was picked: true for c2, false
        // for c1.
        setLockedHint("c2", true);
        row.point();
        states.values.clear();
        {
            auto lock = makeLock();
            EXPECT_EQ(lock->sessionPath(), sessionPath("c2"));
            EXPECT_TRUE(statesAre({true}));
            // Either of these calls would turn the state false if the lock listened to c1 as well.
            setLockedHint("c1", false);
            sessionCall("c1", "Unlock");
            EXPECT_TRUE(statesAre({true})) << "another session's changes";
            setLockedHint("c2", false);
            EXPECT_TRUE(statesAre({true, false}));
            // The channel behind the states belongs to the lock, which ends with this block, so
            // the recorder lets go first.
            subscription.cancel();
        }
        // The next row needs a fresh logind: the methods added for this one would still answer,
        // and the bus name has to be free.
        logind.reset();
    }
}

// A screen saver's ActiveChanged counts as locked: alone, when no session is
// found, and together with logind, where the session stays locked while
// either says so.
TEST_F(SessionScreenLockTest, AnActiveScreenSaverCountsAsLocked)
{
    // No logind is started for the first half, so GetActive alone supplies the true at start.
    startScreenSaver(true);
    {
        auto lock = makeLock();
        EXPECT_TRUE(lock->sessionPath().isEmpty());
        ASSERT_TRUE(statesAre({true}));
        screenSaverActive(false);
        ASSERT_TRUE(statesAre({true, false}));
        screenSaverActive(true);
        ASSERT_TRUE(statesAre({true, false, true}));
        subscription.cancel();
    }

    states.values.clear();
    startLogind();
    addSession("c1");
    qputenv("XDG_SESSION_ID", "c1");
    // No lock exists to hear this signal, so it must leave no trace in the state the next one
    // starts with.
    screenSaverActive(false);
    auto lock = makeLock();
    ASSERT_TRUE(statesAre({true})) << "GetActive still answers true";
    screenSaverActive(false);
    ASSERT_TRUE(statesAre({true, false}));
    setLockedHint("c1", true);
    ASSERT_TRUE(statesAre({true, false, true}));
    // First both services say locked, then only the screen saver does. The combined state stays
    // true throughout, so nothing is recorded until the next signal makes both false.
    screenSaverActive(true);
    setLockedHint("c1", false);
    ASSERT_TRUE(statesAre({true, false, true})) << "the screen saver is still active";
    screenSaverActive(false);
    EXPECT_TRUE(statesAre({true, false, true, false}));
}

// With neither service the session counts as unlocked; a screen saver that
// starts later is heard.
TEST_F(SessionScreenLockTest, WithoutServicesItIsUnlockedUntilAScreenSaverSpeaks)
{
    // makeLock gets past its wait because an absent service counts as having answered.
    auto lock = makeLock();
    EXPECT_TRUE(lock->sessionPath().isEmpty());
    ASSERT_TRUE(statesAre({false}));
    startScreenSaver(false);
    // GetActive answers false on this mock, so the true can come only from the signal.
    screenSaverActive(true);
    EXPECT_TRUE(statesAre({false, true}));
}

// The session bus restarted: once it is back the screen saver is heard again
// on the new connection.
TEST(SessionScreenLockRestart, TheScreenSaverIsHeardAgainAfterTheSessionBusRestarts)
{
    RestartableBus daemon;
    ASSERT_TRUE(daemon.isRunning()) << "dbus-daemon is installed (scripts/setup.sh)";
    ManualClock clock;
    SessionBus session(daemon.address(), clock);
    // The test sets up no logind, which leaves the screen saver alone to decide the state.
    SessionScreenLock lock(QDBusConnection(QString()), session);
    Recorder<bool> states;
    // Subscribed without waiting for readiness; the first value is the unlocked state a source
    // starts with.
    Subscription subscription = states.subscribe(lock.lockedStates());
    const auto screenSaverSays = [&daemon](bool active) {
        // Each call opens a connection of its own, as one from before the restart would be dead.
        // It takes the name before sending because a match on a service name passes only signals
        // from that name's owner.
        QDBusConnection bus = daemon.connection();
        ASSERT_TRUE(bus.registerService(screenSaver));
        QDBusMessage signal = QDBusMessage::createSignal(screenSaverPath, screenSaver, "ActiveChanged");
        signal << active;
        ASSERT_TRUE(bus.send(signal));
    };
    screenSaverSays(true);
    ASSERT_TRUE(waitUntil([&] { return states.values == std::vector<bool>{false, true}; }));

    bool lost = false;
    // Connected before the daemon stops, so the loss can't be missed.
    QObject::connect(&session, &SessionBus::disconnected, [&lost] { lost = true; });
    daemon.stop();
    ASSERT_TRUE(waitUntil([&] { return lost; }));
    ASSERT_TRUE(daemon.start());
    // Reconnecting is timed by the manual clock, so the daemon must be up again before the clock
    // moves; no real time is waited.
    clock.advance(std::chrono::milliseconds(100));
    ASSERT_TRUE(session.isConnected());
    ASSERT_TRUE(waitUntil([&] { return lock.isReady(); }));
    screenSaverSays(false);
    EXPECT_TRUE(waitUntil([&] { return states.values == std::vector<bool>{false, true, false}; }));
}
