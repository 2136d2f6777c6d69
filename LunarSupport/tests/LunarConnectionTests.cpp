/*
 * Exercises a Lunar, and in one test a bare LunarConnection, over real loopback sockets against
 * the fixture's fake peer. Socket events need the event loop, so the tests poll with waitUntil,
 * while retry pauses run on the manual clock and pass only when a test advances it. Most tests
 * connect, wait until the request has reached the peer, let the peer send lines or hang up, and
 * then check commands, log and retries. To show that something does not happen, they advance the
 * clock or drain events before looking.
 */
#include "LunarSupport/LunarProtocol.h"
#include "LunarSupport/tests/LunarTestSupport.h"

#include "Async/MainThread.h"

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
    // Waits for at least 67 bytes rather than exactly 67, so that a request that is too long fails
    // the comparison below instead of running out the wait.
    ASSERT_TRUE(waitUntil([&] { return peer.connectionCount() == 1 && peer.received(0).size() >= 67; }));
    EXPECT_EQ(peer.received(0), LunarProtocol::request(LunarProtocol::accessKey(testSerial)));
    EXPECT_EQ(peer.received(0).size(), 67);

    // A line yields one command at most: brightness is taken and the volume of 0.3 is dropped.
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
    // A line with nothing but a display is valid and still reaches the subscriber, as a command
    // without a kind.
    peer.sendLine(R"({"display":5})");
    ASSERT_TRUE(waitUntil([&] { return second.commands.size() == 3; }));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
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
    // Without a display this line is an error. The valid line after it must not be delivered
    // either, so only the volume of 0.5 arrives.
    peer.sendLine(R"({"volume":0.7})");
    peer.sendLine(R"({"display":1,"volume":0.9})");
    ASSERT_TRUE(waitUntil([&] { return !peer.isConnected(0); }));
    EXPECT_EQ(commands.commands, (std::vector<LunarCommand>{C{1, C::Volume{0.5}}}));
    EXPECT_EQ(logged("Closing connection"), 1);
    EXPECT_TRUE(logContains("Received Unknown Error: "));
    EXPECT_FALSE(lunar->hasConnection());
    // Sixty seconds is far beyond the longest retry pause of 4 seconds, and draining gives a
    // mistaken reconnect the chance to reach the peer.
    clock.advance(60.0);
    drainEvents();
    EXPECT_EQ(peer.connectionCount(), 1);
}

// Whatever comes on Lunar's port goes into the log escaped and cut, as one
// line: no forged entries, terminal controls or endless lines.
TEST_F(LunarConnectionTest, WhatComesFromLunarIsLoggedEscapedAndCut)
{
    struct Case {
        const char *what;
        QByteArray line;
        QString logged;
    };
    // The expected texts are raw strings, so their backslashes are literal characters of the log.
    // 0xC4 opens a two-byte UTF-8 sequence that the following "t" does not complete. Only a
    // newline ends a line, so the carriage return leaves both objects on one line, which is then
    // not valid JSON. Of 5000 characters 300 are kept, which leaves 4700 to report.
    const Case cases[] = {
        {"control bytes and invalid UTF-8", "\x17 4\xc4t\x1b[31m", R"(\x17 4\xC4t\x1B[31m)"},
        {"a carriage return inside", "{\"display\":1}\r{\"level\":\"fault\"}", R"({"display":1}\r{"level":"fault"})"},
        {"a long line", QByteArray(5000, 'x'), QString(300, 'x') + QStringLiteral("\u2026 [4700 more bytes]")},
    };
    auto lunar = makeLunar();
    CommandRecorder commands(lunar->commands());
    // One Lunar serves all cases: connect() works again after a failure. The peer keeps its closed
    // sockets, so case i talks over connection i and the count is then i + 1.
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what);
        lunar->connect();
        ASSERT_TRUE(waitUntil([&] { return peer.connectionCount() == i + 1 && peer.received(i).size() == 67; }));
        peer.sendLine(c.line);
        ASSERT_TRUE(waitUntil([&] { return !lunar->hasConnection(); })) << "a bad line ends the connection";
        EXPECT_EQ(logged("Received data from Lunar: " + c.logged), 1);
    }
    EXPECT_TRUE(commands.commands.empty());
}

// A peer that accepts and hangs up at once gets three more tries, 1, 2 and 4
// seconds apart, and then no more. Only a valid reply line restores them.
TEST_F(LunarConnectionTest, PeerClosedRetriesAreCountedAndPaced)
{
    peer.mode = FakeLunarPeer::Mode::closeAtOnce;
    auto lunar = makeLunar();
    lunar->connect();
    // A retry is taken from the budget when it is scheduled, not when it runs: the first hang-up
    // turns 3 into 2 while the peer has still seen one connection.
    ASSERT_TRUE(waitUntil([&] { return lunar->retries() == 2; }));
    EXPECT_EQ(peer.connectionCount(), 1);

    struct Step {
        double pause;
        int retriesAfter;
    };
    // The second hang-up leaves 1 and the third leaves 0 with the 4-second retry still to come.
    // The fourth finds nothing left to schedule, so the count stays 0.
    for (const Step step : {Step{1, 1}, Step{2, 0}, Step{4, 0}}) {
        SCOPED_TRACE(step.pause);
        const int before = peer.connectionCount();
        // Stops just short of the pause to show that the retry is not early; the last hundredth
        // then sets it off.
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
    // The valid line put the budget back to 3, and the hang-up after it took one.
    EXPECT_EQ(lunar->retries(), 2);
    clock.advance(1.0);
    // Four connections from before, the one opened by hand and its retry after 1 second make six.
    ASSERT_TRUE(waitUntil([&] { return peer.connectionCount() == 6; }));
}

namespace {
// count lines of Lunar's, in one block; the volume of line i is i / count.
QByteArray volumeLines(int count, qint64 display = 1)
{
    QByteArray block;
    // Starts at 1 so that the volumes rise and the last one is exactly 1, which the tests below
    // look for as the end of the block.
    for (int i = 1; i <= count; ++i)
        block += QStringLiteral(R"({"display":%1,"volume":%2})").arg(display).arg(double(i) / count).toUtf8() + '\n';
    block.chop(1); // sendLine adds the last one
    return block;
}
} // namespace

// However much arrives at once, other work of the loop gets its turn after at
// most linesPerTurn lines; the peer's close is reported after the last line.
TEST_F(LunarConnectionTest, AFloodIsReadABoundedNumberOfLinesPerTurnAndTheEndComesLast)
{
    constexpr int count = 20'000;
    LunarConnection connection(
        {"127.0.0.1", peer.port()}, [] { return QByteArray("request"); }, clock);
    int lines = 0, run = 0, longestRun = 0, linesAtEnd = -1;
    bool turnMarked = false;
    QByteArray last;
    std::optional<LunarConnection::Failure> end;
    QObject::connect(&connection, &LunarConnection::lineReceived, [&](const QByteArray &line) {
        ++lines;
        last = line;
        longestRun = std::max(longestRun, ++run);
        // The first line of a turn posts one task that resets the run; turnMarked keeps the lines
        // after it from posting more. The run therefore grows until the loop gets to other work,
        // and its maximum is the number of lines read in one go.
        if (!std::exchange(turnMarked, true))
            runOnMain([&] { // runs once the loop gets a turn
                run = 0;
                turnMarked = false;
            });
    });
    QObject::connect(&connection, &LunarConnection::failed, [&](LunarConnection::Failure f, const QString &) {
        end = f;
        linesAtEnd = lines;
    });
    connection.open();
    ASSERT_TRUE(waitUntil([&] { return peer.connectionCount() == 1 && peer.received(0) == "request"; }));
    peer.sendLine(volumeLines(count));
    // The peer closes right behind the data, so the end of the connection can be noticed while
    // many lines are still unread. linesAtEnd shows whether they were all delivered first.
    peer.hangUp();
    ASSERT_TRUE(waitUntil([&] { return end.has_value(); }, 30000));
    EXPECT_EQ(*end, LunarConnection::Failure::disconnected);
    EXPECT_EQ(linesAtEnd, count);
    EXPECT_EQ(last, R"({"display":1,"volume":1})");
    EXPECT_LE(longestRun, LunarConnection::linesPerTurn);
}

// A burst reaches each subscriber as the latest command of each display and
// kind per turn, not line by line, and the last word always arrives.
TEST_F(LunarConnectionTest, ABurstReachesSubscribersAsTheLatestOfEachDisplayAndKind)
{
    constexpr int count = 5000;
    auto lunar = makeLunar();
    CommandRecorder commands(lunar->commands());
    lunar->connect();
    ASSERT_TRUE(waitUntil([&] { return peer.connectionCount() == 1 && peer.received(0).size() == 67; }));
    // The mute goes out last, so its arrival marks the end of the burst. The single brightness
    // sits behind 5000 volumes of another display and must not be swallowed by them.
    peer.sendLine(volumeLines(count) + '\n' + R"({"display":2,"brightness":0.5})" + '\n' + R"({"display":1,"mute":true})");
    ASSERT_TRUE(waitUntil([&] {
        return !commands.commands.empty() && commands.commands.back() == C{1, C::Mute{true}};
    }));
    drainEvents();

    std::vector<double> volumes;
    int brightness = 0;
    for (const auto &c : commands.commands) {
        // Dereferencing the kind is valid because every line sent above carries a volume, a
        // brightness or a mute.
        if (const auto *v = std::get_if<C::Volume>(&*c.kind))
            volumes.push_back(v->value);
        brightness += std::holds_alternative<C::Brightness>(*c.kind);
    }
    // Allows one volume for each full turn, with 10 to spare for partly filled turns, the
    // brightness and the mute.
    EXPECT_LE(commands.commands.size(), size_t(count / LunarConnection::linesPerTurn + 10))
        << "at most one volume per turn";
    ASSERT_FALSE(volumes.empty());
    EXPECT_TRUE(std::is_sorted(volumes.begin(), volumes.end())) << "in the order they came";
    EXPECT_EQ(volumes.back(), 1.0);
    EXPECT_EQ(brightness, 1);
    EXPECT_EQ(commands.commands.back(), (C{1, C::Mute{true}}));
}

TEST_F(LunarConnectionTest, AListenerOfAnotherUserGetsNoKey)
{
    QTemporaryDir dir;
    const QString table = dir.filePath("tcp");
    {
        QFile f(table);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral(
                    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
                    "   0: 0100007F:%1 00000000:0000 0A 00000000:00000000 00:00000000 00000000 %2 0 4242 1\n")
                    .arg(peer.port(), 4, 16, QChar('0'))
                    .toUpper()
                    .arg(::getuid() + 1)
                    .toUtf8());
    }
    LunarEndpoint endpoint{"127.0.0.1", peer.port(), {table}};
    auto lunar = makeLunar(endpoint);
    lunar->connect();
    // The connection itself is accepted; it is Lunar's side that closes it, before a byte of the
    // request is sent.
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
    // The server picks a free port and is destroyed at the end of the block, so nothing listens
    // there when Lunar connects.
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
    // Unlike a hang-up by the peer, a refusal takes nothing from the budget and schedules nothing.
    EXPECT_EQ(lunar->retries(), 3);
    EXPECT_EQ(clock.pendingCount(), 0);
}
