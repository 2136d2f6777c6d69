#include "Loggable/tests/MemoryLogSink.h"
#include "Platform/ServiceConnection/ServiceConnection.h"
#include "Platform/ServiceConnection/ServiceListener.h"

#include "Loggable/FileLogSink.h"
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
const QString service = QStringLiteral("org.orvane.TestService");

// The service's runtime folder, as the session would give one.
struct ServiceFolder {
    QTemporaryDir dir;
    QString folder() const { return dir.path() + "/Orvane"; }
};

// Accepted connections, kept by the test.
struct Accepted {
    std::vector<std::unique_ptr<ServiceConnection>> connections;
    void connectTo(ServiceListener &listener)
    {
        QObject::connect(&listener, &ServiceListener::newConnection,
                         [this](ServiceConnection *c) { connections.emplace_back(c); });
    }
};

// A listening service with the connections it accepted.
struct Service {
    ServiceFolder runtime;
    ServiceListener listener{service, cap, runtime.folder()};
    Accepted accepted;

    Service() { accepted.connectTo(listener); }
    bool listen() { return listener.listen() == ServiceListener::Start::listening; }
};

} // namespace

TEST(ServiceConnection, MessagesTravelBothWaysInOrder)
{
    Service s;
    auto &[runtime, listener, accepted] = s;
    ASSERT_TRUE(s.listen());
    EXPECT_EQ(listener.socketPath(), runtime.folder() + "/org.orvane.TestService.sock");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(runtime.folder()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    auto attempt = ServiceConnection::connectTo(listener.socketPath(), cap);
    ASSERT_TRUE(attempt.connection) << attempt.why.toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return accepted.connections.size() == 1; }));
    ServiceConnection &app = *attempt.connection;
    ServiceConnection &helper = *accepted.connections[0];

    std::vector<QByteArray> atHelper, atApp;
    QObject::connect(&helper, &ServiceConnection::messageReceived, [&](const QByteArray &m) { atHelper.push_back(m); });
    QObject::connect(&app, &ServiceConnection::messageReceived, [&](const QByteArray &m) { atApp.push_back(m); });
    EXPECT_TRUE(app.send(""));
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(helper.send(QByteArray::number(i)));
    EXPECT_TRUE(helper.send(QByteArray(cap, 'x')));
    EXPECT_FALSE(helper.send(QByteArray(cap + 1, 'x'))) << "over the cap is not sent";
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
    ASSERT_TRUE(test::waitUntil([&] { return accepted.connections.size() == 2; }));
    QSignalSpy firstEnded(accepted.connections[0].get(), &ServiceConnection::invalidated);
    QSignalSpy secondEnded(accepted.connections[1].get(), &ServiceConnection::invalidated);

    first.connection.reset();
    ASSERT_TRUE(test::waitUntil([&] { return firstEnded.count() == 1; }));
    EXPECT_FALSE(accepted.connections[0]->send("late"));
    EXPECT_TRUE(accepted.connections[1]->isValid());
    EXPECT_TRUE(accepted.connections[1]->send("still here"));

    // A frame over the cap: that connection is closed, its payload never kept.
    std::vector<QByteArray> received;
    QObject::connect(accepted.connections[1].get(), &ServiceConnection::messageReceived,
                     [&](const QByteArray &m) { received.push_back(m); });
    QLocalSocket raw;
    raw.connectToServer(listener.socketPath());
    ASSERT_TRUE(raw.waitForConnected(2000));
    ASSERT_TRUE(test::waitUntil([&] { return accepted.connections.size() == 3; }));
    QSignalSpy rawEnded(accepted.connections[2].get(), &ServiceConnection::invalidated);
    raw.write(encodeFrame("fine") + QByteArray("\x7f\xff\xff\xff", 4) + QByteArray(64 * 1024, 'a'));
    raw.flush();
    ASSERT_TRUE(test::waitUntil([&] { return rawEnded.count() == 1; }));
    EXPECT_TRUE(test::waitUntil([&] { return raw.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(secondEnded.count(), 0);
    EXPECT_TRUE(received.empty());
}

TEST(ServiceConnection, OneProcessServesTheNameAndStaleSocketsAreReplaced)
{
    ServiceFolder runtime;
    {
        ServiceListener first(service, cap, runtime.folder());
        ASSERT_EQ(first.listen(), ServiceListener::Start::listening);
        ServiceListener second(service, cap, runtime.folder());
        EXPECT_EQ(second.listen(), ServiceListener::Start::alreadyServed);
        EXPECT_TRUE(ServiceConnection::connectTo(first.socketPath(), cap).connection) << "the second took nothing away";
    }
    // A run that ended without cleaning up left a file at the socket path.
    const QString path = ServiceListener::socketPath(runtime.folder(), service);
    QFile stale(path);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    const auto nobodyThere = ServiceConnection::connectTo(path, cap);
    EXPECT_FALSE(nobodyThere.connection);
    EXPECT_TRUE(nobodyThere.nobodyListens);
    ServiceListener next(service, cap, runtime.folder());
    ASSERT_EQ(next.listen(), ServiceListener::Start::listening);
    EXPECT_TRUE(ServiceConnection::connectTo(path, cap).connection);
    EXPECT_TRUE(ServiceConnection::connectTo(runtime.folder() + "/missing.sock", cap).nobodyListens);
}

TEST(ServiceConnection, AFolderThatIsNotPrivateOrANameThatIsNoFileNameIsRefused)
{
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    ServiceListener open(service, cap, dir.path());
    EXPECT_EQ(open.listen(), ServiceListener::Start::failed);
    EXPECT_TRUE(open.why().contains("not 0700")) << open.why().toStdString();

    ServiceFolder runtime;
    for (const QString &name : {QString("../escape"), QString(""), QString(".hidden"), QString("a/b")}) {
        ServiceListener bad(name, cap, runtime.folder());
        EXPECT_EQ(bad.listen(), ServiceListener::Start::failed) << name.toStdString();
    }
}

// Both ends check who is on the other side. The private folder already keeps
// strangers out; here it is opened up on purpose, and a child that turned
// into another user (possible as root) plays the stranger.
TEST(ServiceConnection, APeerOfAnotherUserIsRefusedOnBothSides)
{
    if (!test::canActAsStranger())
        GTEST_SKIP() << "acting as another user needs root";
    auto sink = std::make_shared<MemoryLogSink>();
    Logger::setSink(sink);

    // A stranger connects to the service: it is closed without a byte.
    {
        Service s;
        auto &[runtime, listener, accepted] = s;
        ASSERT_TRUE(s.listen());
        ::chmod(QFile::encodeName(runtime.dir.path()).constData(), 0777);
        ::chmod(QFile::encodeName(runtime.folder()).constData(), 0777);
        ::chmod(QFile::encodeName(listener.socketPath()).constData(), 0777);
        EXPECT_EQ(test::connectAsStranger(listener.socketPath(), encodeFrame("")),
                  test::StrangerOutcome::closedWithoutAWord);
        EXPECT_TRUE(accepted.connections.empty());
        bool logged = false;
        for (const auto &e : sink->entries())
            logged |= e.message == "Refused a connection from another user (65534)";
        EXPECT_TRUE(logged) << sink->entries().size()
                            << (sink->entries().empty() ? "" : sink->entries().back().message.toStdString());
    }

    // We connect to a stranger's socket: refused before anything is sent.
    {
        QTemporaryDir dir;
        ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
        const QString path = dir.path() + "/stranger.sock";
        test::StrangerListener stranger(path);
        ASSERT_TRUE(stranger.isListening());
        {
            auto attempt = ServiceConnection::connectTo(path, cap);
            EXPECT_FALSE(attempt.connection);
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
