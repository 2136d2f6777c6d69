// Floods from the outside apps, on the real app: Lunar's report channel and
// BetterDisplay's notifications on the session bus pour in values while the
// app must still answer a second launch and quit on SIGTERM, each within a
// second, and its log must keep what came before. Each test gives the app a
// session bus of its own, so no other test's app hears the flood or sees
// Lunar run.
#include "EndToEndSupport.h"
#include "LunarPort.h"
#include "TestSupport/PrivateNetwork.h"

#include "Loggable/FileLogSink.h"
#include "Platform/Screens/ScreenProvider.h"
#include "TestSupport/DBusMock.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace orvane;
using namespace std::chrono_literals;

namespace {

constexpr int floodSize = 100'000;
// How long the app may take to answer under a flood: a second;
// AddressSanitizer slows every step several times over, so four there.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 answerBound = 4000;
#else
constexpr qint64 answerBound = 1000;
#endif

// Lunar's side of its report channel on its own port: takes the app's
// request, then sends a burst of lines as fast as the app takes them, from a
// thread of its own so that the test's waiting does not hold it up.
class FakeLunar {
public:
    ~FakeLunar()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (int fd : {m_peer, m_listener})
            if (fd >= 0)
                ::close(fd);
    }

    bool listen() { return (m_listener = test::listenOnLunarsPort(4)) >= 0; }

    void serve(QByteArray burst)
    {
        m_thread = std::thread([this, burst = std::move(burst)] {
            if (!accept() || !readRequest())
                return;
            requestReceived = true;
            for (qsizetype sent = 0; sent < burst.size() && !m_stop;) {
                if (!wait(POLLOUT))
                    continue;
                const ssize_t n = ::send(m_peer, burst.constData() + sent, size_t(burst.size() - sent), MSG_NOSIGNAL);
                if (n < 0 && errno != EINTR && errno != EAGAIN)
                    return;
                sent += std::max<ssize_t>(n, 0);
                bytesSent = sent;
            }
        });
    }

    std::atomic<bool> requestReceived = false;
    std::atomic<qint64> bytesSent = 0;

private:
    bool wait(short events, int fd = -1)
    {
        pollfd p{fd >= 0 ? fd : m_peer, events, 0};
        return ::poll(&p, 1, 100) > 0;
    }
    bool accept()
    {
        while (!m_stop)
            if (wait(POLLIN, m_listener))
                return (m_peer = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;
        return false;
    }
    bool readRequest()
    {
        QByteArray request;
        char buffer[128];
        while (!m_stop && request.size() < 67) {
            if (!wait(POLLIN))
                continue;
            const ssize_t n = ::recv(m_peer, buffer, sizeof buffer, 0);
            if (n <= 0)
                return false;
            request.append(buffer, n);
        }
        return request.size() == 67;
    }

    int m_listener = -1;
    int m_peer = -1;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

// The real executable in homes, a runtime folder and a session bus of its
// own, its volume source set to one of the outside apps.
class FloodEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs the X server that scripts/test.sh starts";
        ASSERT_TRUE(m_bus.isRunning()) << "no dbus-daemon for a session bus of the test's own";
        QDir().mkpath(m_home.path() + "/config/Orvane");
        QDir().mkpath(runtime());
        QFile::setPermissions(runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    void TearDown() override
    {
        for (QProcess *p : {&m_app, &m_second})
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
    }

    QString runtime() const { return m_home.path() + "/runtime"; }
    QString logs() const { return m_home.path() + "/state/Orvane/logs"; }

    void useVolumeSource(const char *name)
    {
        QFile f(m_home.path() + "/config/Orvane/com.plovix.Orvane.json");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral(R"({"hideNativeHUDsForAudio": "{\"name\":\"%1\"}"})").arg(name).toUtf8());
    }

    void start(QProcess &process)
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", m_home.path() + "/config");
        env.insert("XDG_STATE_HOME", m_home.path() + "/state");
        env.insert("XDG_RUNTIME_DIR", runtime());
        env.insert("DBUS_SESSION_BUS_ADDRESS", m_bus.address());
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(ORVANE_EXECUTABLE, {});
        ASSERT_TRUE(process.waitForStarted(10000));
        if (&process == &m_app)
            m_pid = process.processId();
    }

    // The messages the app logged, in order.
    QStringList messages() const
    {
        QStringList out;
        for (const auto &e : FileLogSink::readEntries(logs()))
            if (e.pid == m_pid)
                out << e.message;
        return out;
    }
    // Waits, with the app running, until done holds.
    bool waitFor(const std::function<bool()> &done, int timeoutMs = 20000)
    {
        return test::waitWhileRunning(m_app, done, timeoutMs);
    }
    bool waitForLogged(const QRegularExpression &pattern, int timeoutMs = 20000)
    {
        return waitFor([&] { return !messages().filter(pattern).isEmpty(); }, timeoutMs);
    }
    // The display of the app's HUD window: the test's main screen is the
    // app's, on the same X server.
    static std::optional<qint64> display()
    {
        const auto main = ScreenProvider::current().mainScreen();
        if (!main || !main->displayID)
            return std::nullopt;
        return qint64(*main->displayID);
    }

    // Milliseconds until a second launch has handed its request over and left.
    qint64 secondLaunch()
    {
        QElapsedTimer took;
        took.start();
        start(m_second);
        const bool finished = m_second.waitForFinished(10000);
        const qint64 ms = took.elapsed();
        EXPECT_TRUE(finished);
        EXPECT_EQ(m_second.exitCode(), 0) << m_second.readAll().toStdString();
        return ms;
    }
    // Milliseconds until SIGTERM has ended the app.
    qint64 terminate()
    {
        QElapsedTimer took;
        took.start();
        ::kill(pid_t(m_app.processId()), SIGTERM);
        const bool finished = m_app.waitForFinished(30000);
        const qint64 ms = took.elapsed();
        EXPECT_TRUE(finished);
        EXPECT_EQ(m_app.exitStatus(), QProcess::NormalExit);
        return ms;
    }
    // The app's resident memory and processor time so far, for the record.
    void report(const char *when) const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(m_app.processId()));
        QFile stat(QStringLiteral("/proc/%1/stat").arg(m_app.processId()));
        if (!status.open(QIODevice::ReadOnly) || !stat.open(QIODevice::ReadOnly))
            return;
        const auto rss = QRegularExpression("VmRSS:\\s*(\\d+) kB").match(QString::fromLatin1(status.readAll()));
        const QStringList fields = QString::fromLatin1(stat.readAll()).section(')', 1).split(' ', Qt::SkipEmptyParts);
        const double cpu = fields.size() > 12 ? (fields[11].toDouble() + fields[12].toDouble()) / sysconf(_SC_CLK_TCK) : 0;
        std::printf("%s: %s kB resident, %.1f s of processor time\n", when, qPrintable(rss.captured(1)), cpu);
    }

    test::PrivateBus m_bus;
    QTemporaryDir m_home;
    QProcess m_app;
    qint64 m_pid = 0;
    QProcess m_second;
};

} // namespace

TEST_F(FloodEndToEnd, HundredThousandLunarLinesInOneBurst)
{
    // Lunar "runs" (it owns its name on the session bus) and listens on its port.
    // Nobody else on the machine dials our fake Lunar, nor listens in its place.
    ORVANE_REQUIRE_PRIVATE_NETWORK();
    FakeLunar lunar;
    ASSERT_TRUE(lunar.listen()) << "port 23803 stays taken";
    ASSERT_TRUE(m_bus.connection().registerService("fyi.lunar.Lunar"));

    useVolumeSource("Lunar");
    start(m_app);
    const auto screen = display();
    ASSERT_TRUE(screen) << m_app.readAll().toStdString();
    QByteArray burst; // volumes 0.01 to 0.99: lines of one shape for the log
    for (int i = 0; i < floodSize; ++i)
        burst += QStringLiteral(R"({"display":%1,"volume":%2})").arg(*screen).arg(double(i % 99 + 1) / 100).toUtf8() + '\n';
    lunar.serve(burst);
    ASSERT_TRUE(waitFor([&] { return lunar.requestReceived.load(); })) << "the app connects to Lunar";

    // At once, while the burst comes in.
    const qint64 answer = secondLaunch();
    std::printf("%lld of %lld bytes sent when the second launch was answered\n", qlonglong(lunar.bytesSent.load()),
                qlonglong(burst.size()));
    EXPECT_LE(answer, answerBound) << "a second launch is answered within a second";
    EXPECT_TRUE(waitForLogged(QRegularExpression("^Ordering Front "))) << "the values reach the HUD";
    report("Lunar flood");
    EXPECT_LE(terminate(), answerBound) << "SIGTERM ends the app within a second";

    // The log keeps its start; the flood left a count, not a hundred thousand lines.
    EXPECT_FALSE(QFile::exists(logs() + "/orvane.log.1"));
    const QStringList logged = messages();
    ASSERT_FALSE(logged.isEmpty());
    EXPECT_TRUE(logged.first().startsWith("Orvane ")) << logged.first().toStdString();
    EXPECT_LE(logged.filter(QRegularExpression("^Received data from Lunar: ")).size(), 20);
    EXPECT_EQ(logged.filter(QRegularExpression("^Left out \\d+ more lines like: Received data from Lunar: ")).size(), 1);
}

TEST_F(FloodEndToEnd, HundredThousandBetterDisplaySignalsInTenSeconds)
{
    useVolumeSource("BetterDisplay");
    start(m_app);
    const auto screen = display();
    ASSERT_TRUE(screen) << m_app.readAll().toStdString();
    QDBusConnection bus = m_bus.connection();
    const auto notification = [&](int value) {
        QDBusMessage signal = QDBusMessage::createSignal("/com/plovix/DistributedNotificationCenter",
                                                         "com.plovix.DistributedNotificationCenter", "Notification");
        signal << QStringLiteral("com.betterdisplay.BetterDisplay.osd")
               << QStringLiteral(R"({"controlTarget":"volume","displayID":%1,"value":%2,"maxValue":100})")
                      .arg(*screen)
                      .arg(value % 101);
        return signal;
    };
    // The app listens once a report of ours shows its HUD.
    ASSERT_TRUE(waitFor([&] {
        bus.send(notification(50));
        return !messages().filter(QRegularExpression("^Ordering Front ")).isEmpty();
    })) << m_app.readAll().toStdString();

    // Ten thousand a second, from a thread of its own.
    std::atomic<int> sent = 0;
    std::thread poster([&] {
        const auto begin = std::chrono::steady_clock::now();
        for (int i = 0; i < floodSize; ++i) {
            if (i % 100 == 0)
                std::this_thread::sleep_until(begin + i * 100us);
            bus.send(notification(i));
            sent = i + 1;
        }
    });
    auto join = qScopeGuard([&] { poster.join(); });

    while (sent < floodSize / 2)
        std::this_thread::sleep_for(50ms);
    EXPECT_LE(secondLaunch(), answerBound) << "a second launch is answered within a second";
    while (sent < floodSize * 8 / 10)
        std::this_thread::sleep_for(50ms);
    report("BetterDisplay flood");
    EXPECT_LE(terminate(), answerBound) << "SIGTERM ends the app within a second";
    std::printf("%d of %d signals sent when the app had ended\n", sent.load(), floodSize);
}
