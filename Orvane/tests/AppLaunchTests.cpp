/*
 * Runs the built executable as a separate process and judges it by its exit code, its output, its
 * log files and its stored settings. Each test gets a temporary home, passed through the XDG
 * variables, so launches within a test share settings, logs and the instance socket but never
 * touch the user's. The usual path is start, then waitForStart, then the action, then quit.
 * Waiting for the start line matters, because a second launch can only reach an app that is
 * already up. The log is shared by several processes, so entries are told apart by process id.
 */
#include "Loggable/FileLogSink.h"
#include "TestSupport/RawClient.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>

namespace {

// The real executable, in homes and a runtime folder of its own.
class AppLaunch : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(config() + "/Orvane");
        QDir().mkpath(runtime());
        // The XDG rules want the runtime folder open to its owner alone, so the permissions are
        // set rather than left to the umask.
        QFile::setPermissions(runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Ends the processes a failed test left running, before their temporary home is removed.
    void TearDown() override
    {
        for (auto &p : m_processes)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
    }

    QString config() const { return m_home.path() + "/config"; }
    QString state() const { return m_home.path() + "/state"; }
    QString runtime() const { return m_home.path() + "/runtime"; }

    // The returned reference stays valid when later launches make the vector grow, since the
    // vector holds pointers and the QProcess objects themselves do not move. An app that fails to
    // start is reported but still returned, and the waits then give false.
    QProcess &start()
    {
        auto process = std::make_unique<QProcess>();
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", config());
        env.insert("XDG_STATE_HOME", state());
        env.insert("XDG_RUNTIME_DIR", runtime());
        // Without an X display the app runs on Qt's offscreen platform, so these tests also work
        // on a machine with no desktop.
        if (env.value("DISPLAY").isEmpty())
            env.insert("QT_QPA_PLATFORM", "offscreen");
        process->setProcessEnvironment(env);
        process->start(ORVANE_EXECUTABLE, {});
        EXPECT_TRUE(process->waitForStarted(10000));
        m_processes.push_back(std::move(process));
        return *m_processes.back();
    }

    // Reads the log folder afresh on each call, so polling sees lines written since the last look.
    // The id must be taken while the process runs: QProcess gives 0 once it has ended.
    std::vector<orvane::LogEntry> entriesOf(qint64 pid) const
    {
        std::vector<orvane::LogEntry> out;
        for (const auto &e : orvane::FileLogSink::readEntries(state() + "/Orvane/logs"))
            if (e.pid == pid)
                out.push_back(e);
        return out;
    }
    bool logged(qint64 pid, const QString &message) const
    {
        for (const auto &e : entriesOf(pid))
            if (e.message == message)
                return true;
        return false;
    }
    // Waits, with the app running, until it logged message.
    bool waitForLine(QProcess &app, const QString &message)
    {
        const qint64 pid = app.processId();
        return waitWhileRunning(app, [&] { return logged(pid, message); });
    }
    bool waitForStart(QProcess &app)
    {
        const qint64 pid = app.processId();
        return waitWhileRunning(app, [&] {
            for (const auto &e : entriesOf(pid))
                if (e.category == "OrvaneAppSubSystem" && e.message.startsWith("Orvane "))
                    return true;
            return false;
        });
    }
    // Asks about every 50 ms, for up to 20 s, and gives up early when the app ends. A condition
    // that comes true only as the app exits may therefore be missed.
    static bool waitWhileRunning(QProcess &app, const std::function<bool()> &done)
    {
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired() && app.state() == QProcess::Running) {
            if (done())
                return true;
            // More than a pause: with no event loop running here, this call is what lets QProcess
            // notice that the app has ended and update state().
            app.waitForFinished(50);
        }
        return false;
    }
    // A failed ASSERT leaves only this function, not the test that called it.
    static void quit(QProcess &app)
    {
        ::kill(app.processId(), SIGTERM);
        ASSERT_TRUE(app.waitForFinished(10000));
        // An unhandled SIGTERM would count as a crash exit, so a normal exit with code 0 shows
        // that the app caught the signal and shut down by itself.
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0);
    }

private:
    QTemporaryDir m_home;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

} // namespace

// Starts, migrates the settings it finds, logs, waits quietly, and ends
// cleanly on SIGTERM.
TEST_F(AppLaunch, StartsMigratesLogsAndQuitsOnSigterm)
{
    {
        // The inner block closes the file, and so flushes it, before the app starts reading.
        QFile f(config() + "/Orvane/com.plovix.Orvane.json");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"volumeShowBarOnScrub": false, "theme": "kept"})");
    }
    QProcess &app = start();
    ASSERT_TRUE(waitForStart(app)) << app.readAllStandardError().toStdString();
    // Cannot be empty, since waitForStart has just found a line from this process.
    const auto entries = entriesOf(app.processId());
    EXPECT_EQ(entries.front().category, "OrvaneAppSubSystem");
    EXPECT_TRUE(entries.front().message.startsWith("Orvane ")) << entries.front().message.toStdString();

    // At quit Lunar's and the desktop's own OSD are restored.
    const qint64 pid = app.processId();
    quit(app);
    QStringList messages;
    for (const auto &e : entriesOf(pid))
        messages << e.message;
    const auto lunar = messages.indexOf("Re-enabling lunar OSD");
    EXPECT_GE(lunar, 0);
    // Also fails when the native line is missing, because its index would then be -1.
    EXPECT_GT(messages.lastIndexOf("Disable Hiding Native OSD"), lunar);
    // The comparison is exact, so any other output on standard output fails the test.
    EXPECT_EQ(app.readAllStandardOutput().trimmed(), "Migrating volumeShowBarOnScrub");

    QFile f(config() + "/Orvane/com.plovix.Orvane.json");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Read after the app has ended, when no more settings can be written. The old key's false must
    // have moved to the new name and the old key be gone, while the unrelated theme stays as it
    // was.
    const QJsonObject stored = QJsonDocument::fromJson(f.readAll()).object();
    EXPECT_EQ(stored.value("showHUDOnTouchbarScrubbing"), QJsonValue(false));
    EXPECT_FALSE(stored.contains("volumeShowBarOnScrub"));
    EXPECT_EQ(stored.value("theme"), QJsonValue("kept"));
    // The value is a string that itself holds JSON, not a nested object.
    EXPECT_EQ(stored.value("hideNativeHUDsForAudio"), QJsonValue(R"({"name":"Orvane"})"));
    EXPECT_EQ(stored.value("lastInstalledVersion"), QJsonValue("3.7.0"));
}

// A second launch starts no second app: it tells the running one, which
// shows its settings window, and leaves with success.
TEST_F(AppLaunch, ASecondLaunchReopensTheRunningAppAndLeaves)
{
    QProcess &running = start();
    ASSERT_TRUE(waitForStart(running)) << running.readAllStandardError().toStdString();

    QProcess &second = start();
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    // An exit code of 0 alone would not show that the second process stayed out of the way; no
    // start-up category line may come from any process but the running one.
    for (const auto &e : orvane::FileLogSink::readEntries(state() + "/Orvane/logs"))
        EXPECT_FALSE(e.category == "OrvaneAppSubSystem" && e.pid != running.processId())
            << "the second launch became an app";

    // The running app handles the request in its own time, so its lines are waited for rather than
    // read at once.
    EXPECT_TRUE(waitForLine(running, "Another launch asked to reopen"));
    EXPECT_TRUE(waitForLine(running, "Showing the settings window on General"));
    EXPECT_EQ(running.state(), QProcess::Running);
    quit(running);
}

// A run that crashed leaves its socket behind; the next launch is the app,
// and the one after that reaches it.
TEST_F(AppLaunch, ACrashedRunDoesNotBlockTheNextLaunch)
{
    QProcess &crashed = start();
    ASSERT_TRUE(waitForStart(crashed));
    ::kill(crashed.processId(), SIGKILL);
    // SIGKILL leaves the app no chance to clean up.
    ASSERT_TRUE(crashed.waitForFinished(10000));
    // Makes sure the leftover socket is really there; without it the test would pass without
    // trying the case.
    ASSERT_TRUE(QFile::exists(runtime() + "/Orvane/instance.sock"));

    QProcess &next = start();
    // The third launch may only come once this one is up, or the two could compete to become the
    // app.
    ASSERT_TRUE(waitForStart(next)) << next.readAllStandardError().toStdString();
    QProcess &another = start();
    ASSERT_TRUE(another.waitForFinished(15000));
    EXPECT_EQ(another.exitCode(), 0);
    EXPECT_TRUE(waitForLine(next, "Another launch asked to reopen"));
    quit(next);
}

// Connections to the running app's socket that say nothing are not held for
// ever: past 16 at once the oldest are closed (and each goes 5 s after it
// came), so its open files stay bounded and a later launch still gets in.
TEST_F(AppLaunch, SilentConnectionsAreCappedAndALaterLaunchStillGetsIn)
{
    QProcess &running = start();
    ASSERT_TRUE(waitForStart(running)) << running.readAllStandardError().toStdString();
    const auto openFiles = [&] { return QDir(QStringLiteral("/proc/%1/fd").arg(running.processId())).count(); };
    const auto filesBefore = openFiles();

    constexpr int silent = 100;
    // Keeps every client alive to the end of the test. Destroying one would close the connection
    // from this side and hide what the app does.
    std::vector<std::unique_ptr<orvane::test::RawClient>> clients;
    for (int i = 0; i < silent; ++i) {
        clients.push_back(std::make_unique<orvane::test::RawClient>(runtime() + "/Orvane/instance.sock"));
        ASSERT_TRUE(clients.back()->isConnected());
    }
    const auto closed
        = [&] { return int(std::count_if(clients.begin(), clients.end(), [](auto &c) { return c->peerClosed(); })); };
    // At least 100 - 16 = 84 must be closed. More is fine, since the 5 s limit also closes the
    // ones that were kept.
    EXPECT_TRUE(waitWhileRunning(running, [&] { return closed() >= silent - 16; })) << closed() << " closed";
    EXPECT_LT(openFiles(), filesBefore + 48) << filesBefore << " open files before";

    QProcess &second = start();
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_TRUE(waitForLine(running, "Another launch asked to reopen"));
    quit(running);
}

// The command line answers without a display (and without a running app)
// where it can: help and version, a clear usage error, and one line when
// there is no display to start on.
TEST_F(AppLaunch, TheCommandLineWithoutADisplay)
{
    // An empty out or err means that stream must stay empty, while an empty alsoInErr means
    // nothing more is checked. The exit codes are 0 for an answer, 2 for a usage error and 1 for
    // no display. The unknown intent gives 2, not 1, so arguments are judged before the display is
    // looked for.
    struct Case {
        QStringList arguments;
        int exitCode;
        QString out; // starts the standard output
        QString err; // starts the standard error
        QString alsoInErr; // and is in it
    } cases[] = {
        {{"--version"}, 0, "orvane 3.7.0\n", "", ""},
        {{"-v"}, 0, "orvane 3.7.0\n", "", ""},
        {{"--help"}, 0, "Usage: orvane [options]\n", "", ""},
        {{"-h"}, 0, "Usage: orvane [options]\n", "", ""},
        {{"--bogus"}, 2, "", "orvane: Unknown option 'bogus'.\n", "Usage: orvane [options]"},
        {{"stray"}, 2, "", "orvane: Unexpected argument 'stray'.\n", "--quit"},
        {{"--quit", "--settings"}, 2, "", "orvane: Give one option at a time.\n", "Usage:"},
        {{"--intent", "no-such-intent=1"}, 2, "", "orvane: ", ""},
        {{}, 1, "", "orvane: no display to show on: DISPLAY is not set", ""},
        {{"--settings"}, 1, "", "orvane: no display to show on: DISPLAY is not set", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QProcess cli;
        auto env = QProcessEnvironment::systemEnvironment();
        // QT_QPA_PLATFORM goes too, since an inherited "offscreen" would let the app start without
        // a display.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(name);
        env.insert("XDG_CONFIG_HOME", config());
        env.insert("XDG_STATE_HOME", state());
        env.insert("XDG_RUNTIME_DIR", runtime());
        cli.setProcessEnvironment(env);
        cli.start(ORVANE_EXECUTABLE, c.arguments);
        ASSERT_TRUE(cli.waitForFinished(15000));
        const QString out = QString::fromUtf8(cli.readAllStandardOutput());
        const QString err = QString::fromUtf8(cli.readAllStandardError());
        // Qt aborts the process when it finds no usable platform, which would show here as a crash
        // exit. The app has to notice the missing display before that.
        EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit) << "no abort";
        EXPECT_EQ(cli.exitCode(), c.exitCode) << err.toStdString();
        // (Qt says no empty text starts with an empty one.)
        EXPECT_TRUE(c.out.isEmpty() ? out.isEmpty() : out.startsWith(c.out)) << out.toStdString();
        EXPECT_TRUE(c.err.isEmpty() ? err.isEmpty() : err.startsWith(c.err)) << err.toStdString();
        EXPECT_TRUE(c.alsoInErr.isEmpty() || err.contains(c.alsoInErr)) << err.toStdString();
        if (c.exitCode == 1) {
            // Exactly one line break, so nothing from Qt may be added to the app's own message.
            EXPECT_EQ(err.count('\n'), 1) << "one line: " << err.toStdString();
        }
    }
}
