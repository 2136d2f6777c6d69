#include "LunarSupport/LunarProtocol.h"
#include "LunarSupport/tests/LunarTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

using namespace orvane;
using namespace orvane::test;
using C = LunarCommand;

using LunarConnectionTest = LunarFixture;

TEST_F(LunarConnectionTest, WritesTheRequestAndEverySubscriberGetsEveryLine)
{
    auto lunar = makeLunar();
    CommandRecorder first(lunar->commands()), second(lunar->commands());
    lunar->connect();
    ASSERT_TRUE(waitUntil([&] { return peer.connectionCount() == 1 && peer.received(0).size() >= 67; }));
    EXPECT_EQ(peer.received(0), LunarProtocol::request(LunarProtocol::accessKey(testSerial)));
    EXPECT_EQ(peer.received(0).size(), 67);

    peer.sendLine(R"({"display":2,"brightness":0.5,"volume":0.3})");
    peer.sendLine(R"({"display":2,"mute":true})");
    ASSERT_TRUE(waitUntil([&] { return second.commands.size() == 2; }));
    const std::vector<LunarCommand> expected{C{2, C::Brightness{0.5}}, C{2, C::Mute{true}}};
    EXPECT_EQ(first.commands, expected);
    EXPECT_EQ(second.commands, expected);
    EXPECT_EQ(logged(R"(Received data from Lunar: {"display":2,"mute":true})"), 1);

    // One leaves; the other keeps receiving.
    first.subscription.cancel();
    EXPECT_EQ(lunar->subscriberCount(), 1);
    peer.sendLine(R"({"display":5})");
    ASSERT_TRUE(waitUntil([&] { return second.commands.size() == 3; }));
    EXPECT_EQ(second.commands.back(), (C{5, std::nullopt}));
    EXPECT_EQ(first.commands.size(), 2u);

    // The key is a credential: nowhere in the log.
    const QString key = LunarProtocol::accessKey(testSerial);
    EXPECT_FALSE(logContains(key));
    EXPECT_FALSE(logContains(testSerial));
}

TEST_F(LunarConnectionTest, ABadLineEndsTheConnectionWithoutRetry)
{
    auto lunar = makeLunar();
    CommandRecorder commands(lunar->commands());
    lunar->connect();
    ASSERT_TRUE(waitUntil([&] { return peer.connectionCount() == 1 && peer.received(0).size() == 67; }));
    peer.sendLine(R"({"display":1,"volume":0.5})");
    peer.sendLine(R"({"volume":0.7})");
    peer.sendLine(R"({"display":1,"volume":0.9})");
    ASSERT_TRUE(waitUntil([&] { return !peer.isConnected(0); }));
    EXPECT_EQ(commands.commands, (std::vector<LunarCommand>{C{1, C::Volume{0.5}}}));
    EXPECT_EQ(logged("Closing connection"), 1);
    EXPECT_TRUE(logContains("Received Unknown Error: "));
    EXPECT_FALSE(lunar->hasConnection());
    clock.advance(60.0);
    drainEvents();
    EXPECT_EQ(peer.connectionCount(), 1);
}

// A peer that accepts and hangs up at once gets three more tries, 1, 2 and 4
// seconds apart, and then no more. Only a valid reply line restores them.
TEST_F(LunarConnectionTest, PeerClosedRetriesAreCountedAndPaced)
{
    peer.mode = FakeLunarPeer::Mode::closeAtOnce;
    auto lunar = makeLunar();
    lunar->connect();
    ASSERT_TRUE(waitUntil([&] { return lunar->retries() == 2; }));
    EXPECT_EQ(peer.connectionCount(), 1);

    struct Step {
        double pause;
        int retriesAfter;
    };
    for (const Step step : {Step{1, 1}, Step{2, 0}, Step{4, 0}}) {
        SCOPED_TRACE(step.pause);
        const int before = peer.connectionCount();
        clock.advance(step.pause - 0.01);
        drainEvents();
        EXPECT_EQ(peer.connectionCount(), before);
        clock.advance(0.01);
        ASSERT_TRUE(waitUntil([&] { return peer.connectionCount() == before + 1; }));
        ASSERT_TRUE(waitUntil([&] { return !lunar->hasConnection(); }));
        EXPECT_EQ(lunar->retries(), step.retriesAfter);
    }
    EXPECT_EQ(logged("Reveived SocketError: The remote host closed the connection"), 4);
    EXPECT_EQ(clock.pendingCount(), 0);
    clock.advance(600.0);
    drainEvents();
    EXPECT_EQ(peer.connectionCount(), 4);

    // A valid line gives the budget back and the pause starts over at 1 s.
    peer.mode = FakeLunarPeer::Mode::lineThenClose;
    CommandRecorder commands(lunar->commands());
    lunar->connect();
    ASSERT_TRUE(waitUntil([&] { return commands.commands.size() == 1 && !lunar->hasConnection(); }));
    EXPECT_EQ(lunar->retries(), 2);
    clock.advance(1.0);
    ASSERT_TRUE(waitUntil([&] { return peer.connectionCount() == 6; }));
}

TEST_F(LunarConnectionTest, AListenerOfAnotherUserGetsNoKey)
{
    QTemporaryDir dir;
    const QString table = dir.filePath("tcp");
    {
        QFile f(table);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
                               "   0: 0100007F:%1 00000000:0000 0A 00000000:00000000 00:00000000 00000000 %2 0 4242 1\n")
                    .arg(peer.port(), 4, 16, QChar('0'))
                    .toUpper()
                    .arg(::getuid() + 1)
                    .toUtf8());
    }
    LunarEndpoint endpoint{"127.0.0.1", peer.port(), {table}};
    auto lunar = makeLunar(endpoint);
    lunar->connect();
    ASSERT_TRUE(waitUntil([&] { return peer.connectionCount() == 1 && !peer.isConnected(0); }));
    drainEvents();
    EXPECT_TRUE(peer.received(0).isEmpty());
    EXPECT_TRUE(logContains("belongs to another user"));
    EXPECT_EQ(clock.pendingCount(), 0);

    // Nobody listening in the table at all: no key either.
    {
        QFile f(table);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }
    lunar->connect();
    ASSERT_TRUE(waitUntil([&] { return peer.connectionCount() == 2 && !peer.isConnected(1); }));
    drainEvents();
    EXPECT_TRUE(peer.received(1).isEmpty());
}

TEST_F(LunarConnectionTest, RefusedConnectionIsLoggedAndNotRetried)
{
    quint16 closedPort;
    {
        QTcpServer s;
        ASSERT_TRUE(s.listen(QHostAddress::LocalHost, 0));
        closedPort = s.serverPort();
    }
    auto lunar = makeLunar({"127.0.0.1", closedPort});
    lunar->connect();
    ASSERT_TRUE(waitUntil([&] { return !lunar->hasConnection(); }));
    EXPECT_TRUE(logContains("Reveived SocketError: "));
    EXPECT_EQ(logged("Closing connection"), 0);
    EXPECT_EQ(lunar->retries(), 3);
    EXPECT_EQ(clock.pendingCount(), 0);
}
