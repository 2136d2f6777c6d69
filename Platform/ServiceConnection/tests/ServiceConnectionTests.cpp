/*
 * Runs a ServiceListener and its clients in one process over real local sockets, and checks
 * delivery, caps, deadlines, the limit on open connections, takeover of the socket path and
 * refusal of other users. A listener emits newConnection for each peer it lets in, and the test
 * keeps those connections in a vector in order of arrival, so an index there stands for a client.
 * Because both ends share one event loop, a test has to wait with waitUntil before it looks at
 * what the other end saw. Tests of time pass a ManualClock, which moves only when advanced.
 */
#include "Async/tests/ManualClock.h"
#include "Loggable/tests/MemoryLogSink.h"
#include "Platform/ServiceConnection/ServiceConnection.h"
#include "Platform/ServiceConnection/ServiceListener.h"

#include "Loggable/FileLogSink.h"
#include "TestSupport/RawClient.h"
#include "TestSupport/Stranger.h"
#include "TestSupport/TestSupport.h"

#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace orvane;

namespace {
constexpr quint32 cap = 1024;
// The first number caps what the service receives, the second what it sends; the other limits keep
// their defaults.
constexpr ServiceLimits limits{.frames = {cap, cap}};
const QString service = QStringLiteral("org.orvane.TestService");

// The service's runtime folder, as the session would give one.
struct ServiceFolder {
    QTemporaryDir dir;
    // A subfolder that the tests don't create: listen() has to make it, with the private mode it
    // insists on.
    QString folder() const { return dir.path() + "/Orvane"; }
};

// Accepted connections, kept by the test.
struct Accepted {
    std::vector<std::unique_ptr<ServiceConnection>> connections;
    void connectTo(ServiceListener &listener)
    {
        // The signal carries a raw pointer and the unique_ptr takes ownership of it here. The
        // lambda holds this, so the object must not be moved or copied once it is connected.
        QObject::connect(&listener, &ServiceListener::newConnection,
                         [this](ServiceConnection *c) { connections.emplace_back(c); });
    }
};

// A listening service with the connections it accepted.
struct Service {
    // Declared before the listener because the listener's initializer asks it for the folder.
    // Destruction runs the other way: the connections go first, then the listener, then the folder
    // on disk.
    ServiceFolder runtime;
    ServiceListener listener{service, limits, runtime.folder()};
    Accepted accepted;

    Service() { accepted.connectTo(listener); }
    bool listen() { return listener.listen() == ServiceListener::Start::listening; }
};

} // namespace

TEST(ServiceConnection, MessagesTravelBothWaysInOrder)
{
    Service s;
    // Binds by position, so these names depend on the order in which Service declares its members.
    auto &[runtime, listener, accepted] = s;
    ASSERT_TRUE(s.listen());
    EXPECT_EQ(listener.socketPath(), runtime.folder() + "/org.orvane.TestService.sock");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(runtime.folder()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    auto attempt = ServiceConnection::connectTo(listener.socketPath(), cap);
    ASSERT_TRUE(attempt.connection) << attempt.why.toStdString();
    // The client's end can be ready before the listener has accepted its own, so the event loop
    // must run before connections[0] exists.
    ASSERT_TRUE(test::waitUntil([&] { return accepted.connections.size() == 1; }));
    ServiceConnection &app = *attempt.connection;
    ServiceConnection &helper = *accepted.connections[0];

    std::vector<QByteArray> atHelper, atApp;
    QObject::connect(&helper, &ServiceConnection::messageReceived, [&](const QByteArray &m) { atHelper.push_back(m); });
    QObject::connect(&app, &ServiceConnection::messageReceived, [&](const QByteArray &m) { atApp.push_back(m); });
    // An empty message is still a message: its frame is a header of four zero bytes, and the other
    // end reports it.
    EXPECT_TRUE(app.send(""));
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(helper.send(QByteArray::number(i)));
    EXPECT_TRUE(helper.send(QByteArray(cap, 'x')));
    EXPECT_FALSE(helper.send(QByteArray(cap + 1, 'x'))) << "over the cap is not sent";
    // The 50 numbers and the message of exactly 1024 bytes make 51. The refused one of 1025 bytes
    // adds nothing and leaves the connection usable.
    ASSERT_TRUE(test::waitUntil([&] { return atApp.size() == 51 && atHelper.size() == 1; }));
    EXPECT_EQ(atHelper[0], "");
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(atApp[i], QByteArray::number(i));
    EXPECT_EQ(atApp[50], QByteArray(cap, 'x'));
}

TEST(ServiceConnection, APeerThatGoesOrSendsTooMuchEndsOnlyItsConnection)
{
    Service s;
    auto &[runtime, listener, accepted] = s;
    ASSERT_TRUE(s.listen());
    auto first = ServiceConnection::connectTo(listener.socketPath(), cap);
    auto second = ServiceConnection::connectTo(listener.socketPath(), cap);
    ASSERT_TRUE(first.connection && second.connection);
    // From here on connections[0] is taken to be the first client's and connections[1] the
    // second's, which relies on accepting in the order of connecting.
    ASSERT_TRUE(test::waitUntil([&] { return accepted.connections.size() == 2; }));
    QSignalSpy firstEnded(accepted.connections[0].get(), &ServiceConnection::invalidated);
    QSignalSpy secondEnded(accepted.connections[1].get(), &ServiceConnection::invalidated);

    // Destroying the client's end closes its socket; the service learns of it only when the event
    // loop runs.
    first.connection.reset();
    ASSERT_TRUE(test::waitUntil([&] { return firstEnded.count() == 1; }));
    EXPECT_FALSE(accepted.connections[0]->send("late"));
    EXPECT_TRUE(accepted.connections[1]->isValid());
    EXPECT_TRUE(accepted.connections[1]->send("still here"));

    // A frame over the cap: that connection is closed, its payload never kept.
    std::vector<QByteArray> received;
    // This listens on the second connection, so an empty list at the end shows that nothing the
    // raw client wrote came out there.
    QObject::connect(accepted.connections[1].get(), &ServiceConnection::messageReceived,
                     [&](const QByteArray &m) { received.push_back(m); });
    // A bare socket, since ServiceConnection::send would refuse to write a frame over the cap.
    QLocalSocket raw;
    raw.connectToServer(listener.socketPath());
    ASSERT_TRUE(raw.waitForConnected(2000));
    ASSERT_TRUE(test::waitUntil([&] { return accepted.connections.size() == 3; }));
    QSignalSpy rawEnded(accepted.connections[2].get(), &ServiceConnection::invalidated);
    // One good frame, then a header announcing 0x7fffffff bytes, then 64 KiB of the payload it
    // promised. The header alone is over the cap of 1024, so the connection ends without waiting
    // for the rest.
    raw.write(encodeFrame("fine") + QByteArray("\x7f\xff\xff\xff", 4) + QByteArray(64 * 1024, 'a'));
    raw.flush();
    ASSERT_TRUE(test::waitUntil([&] { return rawEnded.count() == 1; }));
    EXPECT_TRUE(test::waitUntil([&] { return raw.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(secondEnded.count(), 0);
    EXPECT_TRUE(received.empty());
}

// A service that answers with far more than it is asked: what a client may
// send is capped apart from what the service sends it.
TEST(ServiceConnection, EachDirectionHasACapOfItsOwn)
{
    ServiceFolder runtime;
    // The service takes at most 64 bytes in one message but may send 1024. The client is given
    // 1024 as its only cap, so the two ends disagree about what the client may send.
    ServiceListener listener(service, {.frames = {.received = 64, .sent = cap}}, runtime.folder());
    Accepted accepted;
    accepted.connectTo(listener);
    ASSERT_EQ(listener.listen(), ServiceListener::Start::listening);
    auto attempt = ServiceConnection::connectTo(listener.socketPath(), cap);
    ASSERT_TRUE(attempt.connection) << attempt.why.toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return accepted.connections.size() == 1; }));
    ServiceConnection &app = *attempt.connection;
    ServiceConnection &helper = *accepted.connections[0];
    std::vector<QByteArray> atHelper, atApp;
    QObject::connect(&helper, &ServiceConnection::messageReceived, [&](const QByteArray &m) { atHelper.push_back(m); });
    QObject::connect(&app, &ServiceConnection::messageReceived, [&](const QByteArray &m) { atApp.push_back(m); });
    QSignalSpy helperEnded(&helper, &ServiceConnection::invalidated);

    EXPECT_TRUE(helper.send(QByteArray(cap, 'x')));
    EXPECT_FALSE(helper.send(QByteArray(cap + 1, 'x')));
    EXPECT_TRUE(app.send(QByteArray(64, 'a')));
    ASSERT_TRUE(test::waitUntil([&] { return atApp.size() == 1 && atHelper.size() == 1; }));
    EXPECT_EQ(atApp[0].size(), cap);

    // 65 bytes pass the client's check against 1024 and fail the service's against 64. So send()
    // returning true means only that the message was within the sender's own cap, not that the
    // peer will take it.
    EXPECT_TRUE(app.send(QByteArray(65, 'b'))) << "the app's own cap lets it go";
    ASSERT_TRUE(test::waitUntil([&] { return helperEnded.count() == 1; }));
    // Still only the message of 64 bytes: the one over the cap ended the connection and was not
    // reported.
    EXPECT_EQ(atHelper.size(), 1u);
    EXPECT_TRUE(test::waitUntil([&] { return !app.isValid(); }));
}

// A frame has a few seconds from its first byte to its last, however its
// bytes trickle in; a client that says nothing is left alone (the app says
// nothing for hours after it subscribed).
TEST(ServiceConnection, AFrameNotWholeInTimeEndsItsConnection)
{
    auto sink = std::make_shared<MemoryLogSink>();
    Logger::setSink(sink);
    ManualClock clock;
    ServiceFolder runtime;
    // The listener is given the manual clock, so the 5 s run out only through advance(), however
    // long the real socket work takes.
    ServiceListener listener(service, {.frames = {cap, cap}, .frameTimeout = std::chrono::seconds(5)}, runtime.folder(),
                             clock);
    Accepted accepted;
    accepted.connectTo(listener);
    ASSERT_EQ(listener.listen(), ServiceListener::Start::listening);
    test::RawClient client(listener.socketPath());
    ASSERT_TRUE(client.isConnected());
    ASSERT_TRUE(test::waitUntil([&] { return accepted.connections.size() == 1; }));
    ServiceConnection &connection = *accepted.connections[0];
    std::vector<QByteArray> received;
    QObject::connect(&connection, &ServiceConnection::messageReceived,
                     [&](const QByteArray &m) { received.push_back(m); });
    // Sends and waits until the service has read it.
    const auto send = [&](QByteArrayView bytes) {
        // ASSERT_ leaves only this lambda when it fails, not the test around it.
        ASSERT_EQ(client.send(bytes), bytes.size());
        ASSERT_TRUE(test::waitUntil([&] { return client.unread() == 0; }));
        // Runs the events still queued, so that the checks after a send see what its bytes caused.
        test::drainEvents();
    };

    clock.advance(3600.0);
    EXPECT_TRUE(connection.isValid()) << "silence is no frame";

    // In pieces, whole in time: the deadline goes with the frame.
    const QByteArray inTime = encodeFrame("in time");
    // Two of the four header bytes: a frame has begun, and its deadline runs, before its length is
    // even known.
    send(QByteArrayView(inTime).first(2));
    EXPECT_TRUE(connection.isMidFrame());
    // 0.1 s short of the deadline, so the rest still arrives in time.
    clock.advance(4.9);
    send(QByteArrayView(inTime).sliced(2));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_FALSE(connection.isMidFrame());
    // Far past the 5 s counted from the first byte; a deadline left standing after the frame was
    // complete would close the connection here.
    clock.advance(60.0);
    EXPECT_TRUE(connection.isValid());

    // Trickled: the bytes that keep coming don't move the deadline.
    const QByteArray slow = encodeFrame(QByteArray(100, 's'));
    // Ten bytes go out at 0, 1, 2, 3 and 4 s, and each time the connection is still valid. The
    // last advance reaches 5 s after the first byte with 50 of the 104 bytes sent, and that ends
    // it. If each piece renewed the deadline, it would have lasted until 9 s.
    for (int second = 0; second < 5; ++second) {
        send(QByteArrayView(slow).sliced(second * 10, 10));
        EXPECT_TRUE(connection.isValid()) << second << " s";
        clock.advance(1.0);
    }
    EXPECT_FALSE(connection.isValid());
    EXPECT_EQ(received.size(), 1u);
    EXPECT_TRUE(test::waitUntil([&] { return client.peerClosed(); }));
    EXPECT_TRUE(
        sink->contains("The peer did not finish a message within 5 s of its first byte; closing the connection"));
    Logger::setSink(nullptr);
}

// Past the most connections held at once, a new one closes the oldest that
// is not in the middle of a frame; the newcomer always gets in.
TEST(ServiceConnection, PastTheMostConnectionsTheOldestIdleOneGoes)
{
    auto sink = std::make_shared<MemoryLogSink>();
    Logger::setSink(sink);
    ManualClock clock;
    ServiceFolder runtime;
    ServiceListener listener(service, {.frames = {cap, cap}, .maxConnections = 3}, runtime.folder(), clock);
    Accepted accepted;
    accepted.connectTo(listener);
    ASSERT_EQ(listener.listen(), ServiceListener::Start::listening);
    std::vector<std::unique_ptr<test::RawClient>> clients;
    const auto connectOne = [&] {
        clients.push_back(std::make_unique<test::RawClient>(listener.socketPath()));
        ASSERT_TRUE(clients.back()->isConnected());
        // Waiting for each one keeps the two vectors in step, so clients[i] and
        // accepted.connections[i] are the two ends of one connection.
        ASSERT_TRUE(test::waitUntil([&] { return accepted.connections.size() == clients.size(); }));
    };
    // A connection that was closed stays in the vector, so indexes don't shift and it can still be
    // asked.
    const auto isOpen = [&](size_t i) { return accepted.connections[i]->isValid(); };

    for (int i = 0; i < 3; ++i)
        connectOne();
    // The oldest is sending a frame; the second sent one whole.
    ASSERT_EQ(clients[0]->send(encodeFrame("busy").first(6)), 6);
    // Four header bytes and four of payload make this frame whole, so the second connection is
    // idle again. The first sent 6 of its 8 bytes and is left in the middle.
    ASSERT_EQ(clients[1]->send(encodeFrame("done")), 8);
    // Both must have been read before the next client comes, since the choice of which one goes
    // depends on it.
    ASSERT_TRUE(test::waitUntil([&] { return accepted.connections[0]->isMidFrame() && clients[1]->unread() == 0; }));

    connectOne();
    EXPECT_TRUE(isOpen(0)) << "a connection in the middle of a frame is spared";
    EXPECT_FALSE(isOpen(1));
    EXPECT_TRUE(isOpen(2) && isOpen(3));
    EXPECT_TRUE(test::waitUntil([&] { return clients[1]->peerClosed(); }));
    EXPECT_TRUE(sink->contains("3 connections are open, the most held at once: closing the oldest idle one"));

    // Open now are 0, 2 and 3. Number 0 is still in its frame, so 2 is the oldest idle one.
    connectOne();
    EXPECT_TRUE(isOpen(0));
    EXPECT_FALSE(isOpen(2));
    EXPECT_TRUE(isOpen(3) && isOpen(4));

    // A connection that ended by itself leaves room: nobody goes.
    clients[3].reset();
    // The service has to notice the end first, or 3 would still count as open. With 0 and 4 left,
    // the next one makes three and is within the limit.
    ASSERT_TRUE(test::waitUntil([&] { return !isOpen(3); }));
    connectOne();
    EXPECT_TRUE(isOpen(0) && isOpen(4) && isOpen(5));

    // None idle: the oldest of all goes.
    ASSERT_EQ(clients[4]->send(QByteArray(2, '\0')), 2);
    // Two zero bytes are half a header, enough to put a connection in the middle of a frame.
    ASSERT_EQ(clients[5]->send(QByteArray(2, '\0')), 2);
    ASSERT_TRUE(
        test::waitUntil([&] { return accepted.connections[4]->isMidFrame() && accepted.connections[5]->isMidFrame(); }));
    // Open are 0, 4 and 5, all in the middle of a frame. Sparing them would shut the newcomer out,
    // so age alone decides and 0 goes.
    connectOne();
    EXPECT_FALSE(isOpen(0));
    EXPECT_TRUE(isOpen(4) && isOpen(5) && isOpen(6));
    EXPECT_TRUE(sink->contains("3 connections are open, the most held at once: closing the oldest busy one"));
    Logger::setSink(nullptr);
}

TEST(ServiceConnection, OneProcessServesTheNameAndStaleSocketsAreReplaced)
{
    ServiceFolder runtime;
    {
        ServiceListener first(service, limits, runtime.folder());
        ASSERT_EQ(first.listen(), ServiceListener::Start::listening);
        // The same folder and name give the same socket path. Listening there again must report
        // the running service and leave its socket in place.
        ServiceListener second(service, limits, runtime.folder());
        EXPECT_EQ(second.listen(), ServiceListener::Start::alreadyServed);
        EXPECT_TRUE(ServiceConnection::connectTo(first.socketPath(), cap).connection) << "the second took nothing away";
    }
    // A run that ended without cleaning up left a file at the socket path.
    const QString path = ServiceListener::socketPath(runtime.folder(), service);
    // A plain file stands in for the leftover socket: connecting to it fails just as when no
    // process listens.
    QFile stale(path);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    // nobodyListens sets this case apart from a peer that was there but was refused. A path that
    // doesn't exist counts the same, as the last check shows.
    const auto nobodyThere = ServiceConnection::connectTo(path, cap);
    EXPECT_FALSE(nobodyThere.connection);
    EXPECT_TRUE(nobodyThere.nobodyListens);
    ServiceListener next(service, limits, runtime.folder());
    ASSERT_EQ(next.listen(), ServiceListener::Start::listening);
    EXPECT_TRUE(ServiceConnection::connectTo(path, cap).connection);
    EXPECT_TRUE(ServiceConnection::connectTo(runtime.folder() + "/missing.sock", cap).nobodyListens);
}

TEST(ServiceConnection, AFolderThatIsNotPrivateOrANameThatIsNoFileNameIsRefused)
{
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    ServiceListener open(service, limits, dir.path());
    // The folder exists already and others may read it, so listen() fails and why() gives the mode
    // as the reason.
    EXPECT_EQ(open.listen(), ServiceListener::Start::failed);
    EXPECT_TRUE(open.why().contains("not 0700")) << open.why().toStdString();

    ServiceFolder runtime;
    // The folder is of the kind that other tests listen in, so each failure comes from the name:
    // one climbs out of the folder, one is empty, one starts with a dot and one has a separator.
    for (const QString &name : {QString("../escape"), QString(""), QString(".hidden"), QString("a/b")}) {
        ServiceListener bad(name, limits, runtime.folder());
        EXPECT_EQ(bad.listen(), ServiceListener::Start::failed) << name.toStdString();
    }
}

// Both ends check who is on the other side. The private folder already keeps
// strangers out; here it is opened up on purpose, and a child that turned
// into another user (possible as root) plays the stranger.
TEST(ServiceConnection, APeerOfAnotherUserIsRefusedOnBothSides)
{
    // Turning into another user takes root, so without it the test is skipped rather than passed.
    if (!test::canActAsStranger())
        GTEST_SKIP() << "acting as another user needs root";
    auto sink = std::make_shared<MemoryLogSink>();
    Logger::setSink(sink);

    // A stranger connects to the service: it is closed without a byte.
    {
        Service s;
        auto &[runtime, listener, accepted] = s;
        // Listening comes before the modes are widened, because listen() refuses a folder that is
        // not 0700.
        ASSERT_TRUE(s.listen());
        ::chmod(QFile::encodeName(runtime.dir.path()).constData(), 0777);
        ::chmod(QFile::encodeName(runtime.folder()).constData(), 0777);
        ::chmod(QFile::encodeName(listener.socketPath()).constData(), 0777);
        EXPECT_EQ(test::connectAsStranger(listener.socketPath(), encodeFrame("")),
                  test::StrangerOutcome::closedWithoutAWord);
        // A refused peer is dropped before newConnection, so the service's own code never gets to
        // see it.
        EXPECT_TRUE(accepted.connections.empty());
        bool logged = false;
        // The message has to match in full, with the user id that the stranger runs under.
        for (const auto &e : sink->entries())
            logged |= e.message == "Refused a connection from another user (65534)";
        EXPECT_TRUE(logged) << sink->entries().size()
                            << (sink->entries().empty() ? "" : sink->entries().back().message.toStdString());
    }

    // We connect to a stranger's socket: refused before anything is sent.
    {
        QTemporaryDir dir;
        ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
        // The folder was opened to everyone so that the other user can create a socket in it.
        const QString path = dir.path() + "/stranger.sock";
        test::StrangerListener stranger(path);
        ASSERT_TRUE(stranger.isListening());
        {
            // The inner scope destroys the attempt, and with it any connection, before the
            // stranger is asked what it saw.
            auto attempt = ServiceConnection::connectTo(path, cap);
            EXPECT_FALSE(attempt.connection);
            // Somebody does listen here, so the refusal must not look like a service that is
            // merely not running.
            EXPECT_FALSE(attempt.nobodyListens);
            EXPECT_TRUE(attempt.why.contains("belongs to another user")) << attempt.why.toStdString();
            if (attempt.connection) // what a check that let it through would send first
                attempt.connection->send("");
            test::drainEvents();
        }
        EXPECT_EQ(stranger.outcome(), test::StrangerOutcome::closedWithoutAWord);
    }
    Logger::setSink(nullptr);
}
