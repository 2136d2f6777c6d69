// The real app in the life of a desktop session: its X server going away,
// being killed, launches that must not become a second app, and the
// session's lock. Each test gives the app an X server of its own, so none
// takes keys from another test's, a session bus of its own, so no other
// test's app or player (the notch tests' mpv, which it would follow) meets it,
// and a pulseaudio of its own, so no other test's volume change shows a HUD.
#include "Loggable/FileLogSink.h"
#include "Platform/AudioSystem/tests/PulseTestSupport.h"
#include "TestSupport/DBusMock.h"
#include "TestSupport/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "PrivateXServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvane;

// Stored values read in failure messages.
void PrintTo(const QJsonValue &value, std::ostream *os)
{
    *os << (value.isUndefined() ? "(absent)"
                                : QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString());
}

namespace {

const QString lunarSource = QStringLiteral(R"({"name":"Lunar"})");
const QString appSource = QStringLiteral(R"({"name":"Orvane"})");

using test::PrivateXServer;

class SessionEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";
        QDir().mkpath(config());
        QDir().mkpath(runtime());
        QFile::setPermissions(runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", m_home.path() + "/config");
        environment.insert("XDG_STATE_HOME", m_home.path() + "/state");
        environment.insert("XDG_CACHE_HOME", m_home.path() + "/cache");
        environment.insert("XDG_RUNTIME_DIR", runtime());
        environment.insert("DISPLAY", x.display());
        ASSERT_TRUE(sessionBus.isRunning()) << "dbus-daemon did not start";
        environment.insert("DBUS_SESSION_BUS_ADDRESS", sessionBus.address());
        if (test::PrivatePulseServer::canRun()) {
            ASSERT_TRUE(pulse.start()) << "pulseaudio did not start";
            environment.insert("PULSE_SERVER", pulse.address());
        } else {
            environment.insert("PULSE_SERVER", "unix:/nonexistent");
        }
        environment.remove("QT_QPA_PLATFORM");
        // No real session: no system bus, no session to follow.
        environment.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent");
        environment.remove("XDG_SESSION_ID");
    }
    void TearDown() override
    {
        for (auto &p : m_processes)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
    }

    QString home() const { return m_home.path(); }
    QString config() const { return m_home.path() + "/config/Orvane"; }
    QString runtime() const { return m_home.path() + "/runtime"; }

    QProcess &start(const QStringList &arguments = {})
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->start(ORVANE_EXECUTABLE, arguments);
        EXPECT_TRUE(process->waitForStarted(10000));
        m_processes.push_back(std::move(process));
        return *m_processes.back();
    }

    QStringList messagesOf(qint64 pid) const
    {
        QStringList out;
        for (const auto &e : FileLogSink::readEntries(m_home.path() + "/state/Orvane/logs"))
            if (e.pid == pid)
                out << e.message;
        return out;
    }
    static bool waitWhileRunning(QProcess &app, const std::function<bool()> &done, int timeoutMs = 20000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired() && app.state() == QProcess::Running) {
            if (done())
                return true;
            app.waitForFinished(50);
        }
        return false;
    }
    bool waitForLine(QProcess &app, const QString &message)
    {
        const qint64 pid = app.processId();
        return waitWhileRunning(app, [&] { return messagesOf(pid).contains(message); });
    }
    bool waitForStart(QProcess &app)
    {
        const qint64 pid = app.processId();
        return waitWhileRunning(app, [&] {
            for (const QString &m : messagesOf(pid))
                if (m.startsWith("Orvane "))
                    return true;
            return false;
        });
    }

    // The ids of the app's mapped windows that xdotool finds by these terms.
    QStringList visibleWindows(const QStringList &terms) const
    {
        QProcess search;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", x.display());
        search.setProcessEnvironment(env);
        search.start("xdotool", QStringList{"search", "--onlyvisible"} + terms);
        search.waitForFinished(5000);
        return QString::fromUtf8(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

    // Names and sizes of windows, for failure messages.
    std::string describe(const QStringList &windows) const
    {
        QStringList out;
        for (const QString &id : windows) {
            QProcess info;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("DISPLAY", x.display());
            info.setProcessEnvironment(env);
            info.start("xwininfo", {"-id", id});
            info.waitForFinished(5000);
            const QString text = QString::fromUtf8(info.readAllStandardOutput());
            const qsizetype name = text.indexOf("xwininfo:");
            out << text.mid(name, text.indexOf('\n', name) - name).simplified() + " "
                    + text.section("Width: ", 1).section('\n', 0, 0) + "x"
                    + text.section("Height: ", 1).section('\n', 0, 0);
        }
        return out.join("; ").toStdString();
    }

    QJsonObject domain(const QString &name) const
    {
        QFile f(config() + "/" + name + ".json");
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    void writeDomain(const QString &name, const QJsonObject &values)
    {
        QFile f(config() + "/" + name + ".json");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(values).toJson());
    }
    QJsonValue lunarHideOSD() const { return domain("fyi.lunar.Lunar").value("hideOSD"); }
    QJsonValue hidOSDRecord() const { return domain("com.plovix.Orvane").value("lunarOSDHiddenByOrvane"); }

    PrivateXServer x;
    test::PrivateBus sessionBus;
    test::PrivatePulseServer pulse;
    QProcessEnvironment environment;

private:
    QTemporaryDir m_home;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

} // namespace

// Qt's X11 plugin ends the app with exit(1) when its X connection breaks
// (a logout), past the event loop's quit path.
TEST_F(SessionEndToEnd, WhenItsXServerGoesAwayLunarGetsItsOSDBack)
{
    writeDomain("com.plovix.Orvane", {{"hideNativeHUDsForAudio", lunarSource}});
    QProcess &app = start();
    const qint64 pid = app.processId();
    ASSERT_TRUE(waitWhileRunning(app, [&] { return lunarHideOSD() == QJsonValue(true); }))
        << app.readAllStandardError().toStdString();
    EXPECT_EQ(hidOSDRecord(), QJsonValue(true));

    x.stop();
    ASSERT_TRUE(app.waitForFinished(10000)) << "the app outlived its X server";
    EXPECT_EQ(lunarHideOSD(), QJsonValue(false));
    EXPECT_EQ(hidOSDRecord(), QJsonValue(QJsonValue::Undefined));
    const QStringList messages = messagesOf(pid);
    EXPECT_TRUE(messages.contains("Re-enabling lunar OSD"));
    EXPECT_TRUE(messages.contains("Disable Hiding Native OSD"));
}

// A run that gets no chance at all (SIGKILL) leaves Lunar's OSD hidden; the
// next start gives it back, before it decides anew.
TEST_F(SessionEndToEnd, ARunKilledWhileHidingLunarsOSDIsMadeUpForAtTheNextStart)
{
    writeDomain("com.plovix.Orvane", {{"hideNativeHUDsForAudio", lunarSource}});
    QProcess &killed = start();
    ASSERT_TRUE(waitWhileRunning(killed, [&] { return lunarHideOSD() == QJsonValue(true); }));
    ::kill(pid_t(killed.processId()), SIGKILL);
    ASSERT_TRUE(killed.waitForFinished(10000));
    ASSERT_EQ(lunarHideOSD(), QJsonValue(true));

    QJsonObject settings = domain("com.plovix.Orvane");
    settings.insert("hideNativeHUDsForAudio", appSource);
    writeDomain("com.plovix.Orvane", settings);
    QProcess &next = start();
    ASSERT_TRUE(waitForStart(next)) << next.readAllStandardError().toStdString();
    EXPECT_EQ(lunarHideOSD(), QJsonValue(false));
    EXPECT_EQ(hidOSDRecord(), QJsonValue(QJsonValue::Undefined));
    EXPECT_TRUE(messagesOf(next.processId()).contains("The last run ended with lunar OSD hidden"));
}

// A place to meet that is not ours alone stops the launch with the reason,
// instead of starting an app that a second launch can't find.
TEST_F(SessionEndToEnd, ARuntimeFolderNotOursAloneStopsTheLaunchWithTheReason)
{
    ASSERT_EQ(::mkdir(QFile::encodeName(runtime() + "/Orvane").constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(runtime() + "/Orvane").constData(), 0755), 0);
    QProcess &app = start();
    ASSERT_TRUE(app.waitForFinished(10000));
    EXPECT_EQ(app.exitCode(), 1);
    const QString said = QString::fromLocal8Bit(app.readAllStandardError());
    EXPECT_TRUE(said.contains("cannot make sure that only one Orvane runs")) << said.toStdString();
    EXPECT_TRUE(said.contains(runtime() + "/Orvane is not a private folder of this user: its mode is 0755, not 0700"))
        << said.toStdString();
    for (const QString &m : messagesOf(app.processId()))
        EXPECT_FALSE(m.startsWith("Orvane ")) << "it started anyway";
}

// What a run left at the socket path (here a folder) is replaced, and a
// second launch, with or without a runtime folder, is answered at once.
TEST_F(SessionEndToEnd, ASecondLaunchIsAnsweredAtOnce)
{
    struct Row {
        const char *name;
        std::function<QString()> prepare; // the folder the app meets in
    };
    const Row rows[] = {
        {"a folder at the socket path",
         [this] {
             const QString folder = runtime() + "/Orvane";
             EXPECT_TRUE(QDir().mkpath(folder + "/instance.sock/left"));
             ::chmod(QFile::encodeName(folder).constData(), 0700);
             return folder;
         }},
        {"no runtime folder",
         [this] {
             environment.remove("XDG_RUNTIME_DIR");
             return home() + "/cache/Orvane/runtime";
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString folder = row.prepare();
        QProcess &running = start();
        ASSERT_TRUE(waitForStart(running)) << running.readAllStandardError().toStdString();
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, ::geteuid());

        QElapsedTimer answered;
        answered.start();
        QProcess &second = start();
        ASSERT_TRUE(second.waitForFinished(15000));
        EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
        EXPECT_LT(answered.elapsed(), 3000);
        EXPECT_TRUE(waitForLine(running, "Another launch asked to reopen"));
        ::kill(pid_t(running.processId()), SIGTERM);
        ASSERT_TRUE(running.waitForFinished(10000));
    }
}

// A second launch brings up the running app's settings window: mapped on
// the app's X server and titled with the stored section.
TEST_F(SessionEndToEnd, ASecondLaunchOpensTheSettingsWindow)
{
    writeDomain("com.plovix.Orvane", {{"settingsTabSelection", 1}});
    QProcess &running = start();
    ASSERT_TRUE(waitForStart(running)) << running.readAllStandardError().toStdString();
    auto visibleWindowsNamed = [this](const QString &name) { return visibleWindows({"--name", "^" + name + "$"}); };
    EXPECT_TRUE(visibleWindowsNamed("Audio").isEmpty()) << "no settings window before the second launch";

    QProcess &second = start();
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_TRUE(waitWhileRunning(running, [&] { return visibleWindowsNamed("Audio").size() == 1; }))
        << "the settings window was not mapped with the title Audio";

    // A third launch raises the same window instead of opening another.
    QProcess &third = start();
    ASSERT_TRUE(third.waitForFinished(15000));
    EXPECT_TRUE(waitWhileRunning(
        running, [&] { return messagesOf(running.processId()).count("Another launch asked to reopen") == 2; }));
    EXPECT_EQ(visibleWindowsNamed("Audio").size(), 1);
    ::kill(pid_t(running.processId()), SIGTERM);
    ASSERT_TRUE(running.waitForFinished(10000));
}

// `orvane --quit` ends the running app the way its Quit does, and says so
// when there is none to quit.
TEST_F(SessionEndToEnd, TheCommandLineQuitsTheRunningApp)
{
    writeDomain("com.plovix.Orvane", {{"hasLaunchedBefore", true}});
    const auto quit = [this](QString *said) {
        QProcess cli;
        cli.setProcessEnvironment(environment);
        cli.setProcessChannelMode(QProcess::MergedChannels);
        cli.start(ORVANE_EXECUTABLE, {"--quit"});
        if (!cli.waitForFinished(30000))
            return -1;
        *said = QString::fromLocal8Bit(cli.readAll());
        return cli.exitCode();
    };
    QString said;
    EXPECT_EQ(quit(&said), 1);
    EXPECT_EQ(said.trimmed(), "orvane: Orvane is not running");

    QProcess &running = start();
    ASSERT_TRUE(waitForStart(running)) << running.readAllStandardError().toStdString();
    const qint64 pid = running.processId();
    EXPECT_EQ(quit(&said), 0) << said.toStdString();
    EXPECT_TRUE(said.isEmpty()) << said.toStdString();
    ASSERT_TRUE(running.waitForFinished(100)) << "the app has ended when the command returns";
    EXPECT_EQ(running.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(running.exitCode(), 0);
    EXPECT_TRUE(messagesOf(pid).contains("Another launch asked to quit"));
}

// `orvane --settings` starts the app with its settings window open (in an
// app that runs, it opens the window as a second launch does).
TEST_F(SessionEndToEnd, TheSettingsOptionOpensTheSettingsWindow)
{
    writeDomain("com.plovix.Orvane", {{"settingsTabSelection", 1}, {"hasLaunchedBefore", true}});
    auto visibleSettings = [this] { return visibleWindows({"--name", "^Audio$"}); };
    QProcess &running = start({"--settings"});
    ASSERT_TRUE(waitForStart(running)) << running.readAllStandardError().toStdString();
    EXPECT_TRUE(waitWhileRunning(running, [&] { return visibleSettings().size() == 1; })) << "opened at the start";
    ::kill(pid_t(running.processId()), SIGTERM);
    ASSERT_TRUE(running.waitForFinished(10000));
}

// The settings window puts the HUD of its section into edit mode: opened on
// Brightness, the brightness HUD's window is mapped beside it; opened on
// General, no HUD shows.
TEST_F(SessionEndToEnd, TheSettingsWindowShowsItsSectionsHUDInEditMode)
{
    struct Row {
        int section;
        const char *title;
        int windows; // mapped windows of the app once the settings window is up
    };
    for (const Row &row : {Row{0, "General", 1}, Row{2, "Brightness", 2}}) {
        SCOPED_TRACE(row.title);
        // Set up before: no onboarding window among the app's windows.
        writeDomain("com.plovix.Orvane", {{"settingsTabSelection", row.section}, {"hasLaunchedBefore", true}});
        QProcess &running = start();
        ASSERT_TRUE(waitForStart(running)) << running.readAllStandardError().toStdString();
        const QStringList early = visibleWindows({"--classname", "orvane"});
        EXPECT_TRUE(early.isEmpty()) << "a window showed before the second launch: " << describe(early);
        QProcess &second = start();
        ASSERT_TRUE(second.waitForFinished(15000));
        EXPECT_TRUE(waitWhileRunning(running, [&] { return visibleWindows({"--name", row.title}).size() == 1; }));
        EXPECT_TRUE(waitWhileRunning(running,
                                     [&] {
                                         return visibleWindows({"--classname", "orvane"}).size() == row.windows;
                                     }))
            << visibleWindows({"--classname", "orvane"}).size() << " windows";
        EXPECT_FALSE(waitWhileRunning(
            running,
            [&] {
                return visibleWindows({"--classname", "orvane"}).size() > qsizetype(row.windows);
            },
            1500));
        ::kill(pid_t(running.processId()), SIGTERM);
        ASSERT_TRUE(running.waitForFinished(10000));
    }
}

// logind (python3-dbusmock's template on a private bus) locks the session:
// the HUD windows hear of it through the lock notifications.
TEST_F(SessionEndToEnd, TheSessionsLockReachesTheHUDWindows)
{
    if (!test::DBusMock::isAvailable())
        GTEST_SKIP() << "needs python3-dbusmock (scripts/setup.sh installs it)";
    test::PrivateBus systemBus;
    ASSERT_TRUE(systemBus.isRunning());
    test::DBusMock logind(systemBus, "org.freedesktop.login1", "/org/freedesktop/login1", {"--template", "logind"});
    ASSERT_TRUE(logind.isRunning());
    const QDBusMessage added = logind.control("AddSession", {"c7", "seat0", uint(::getuid()), "user", true});
    ASSERT_EQ(added.type(), QDBusMessage::ReplyMessage) << added.errorMessage().toStdString();
    const auto setLockedHint = [&](bool locked) {
        const QDBusMessage reply = logind.call("/org/freedesktop/login1/session/c7", "org.freedesktop.login1.Session",
                                               "SetLockedHint", {locked});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    };

    environment.insert("DBUS_SYSTEM_BUS_ADDRESS", systemBus.address());
    environment.insert("XDG_SESSION_ID", "c7");
    QProcess &app = start();
    ASSERT_TRUE(waitForLine(app, "Following the lock state of session /org/freedesktop/login1/session/c7"))
        << app.readAllStandardError().toStdString();
    setLockedHint(true);
    EXPECT_TRUE(waitForLine(app, "Screen is locked"));
    setLockedHint(false);
    EXPECT_TRUE(waitForLine(app, "Screen is unlocked"));
    ::kill(pid_t(app.processId()), SIGTERM);
    EXPECT_TRUE(app.waitForFinished(10000));
}

// On a fresh settings home the first launch opens onboarding. Left before
// its end, the next launch opens it again; walked to its end with the Next
// button, it records that, and the launch after shows none.
TEST_F(SessionEndToEnd, OnboardingOpensAtTheFirstLaunchUntilItIsFinished)
{
    auto onboarding = [this] { return visibleWindows({"--name", "^Welcome to Orvane$"}); };
    QProcess &first = start();
    ASSERT_TRUE(waitForStart(first)) << first.readAllStandardError().toStdString();
    ASSERT_TRUE(waitWhileRunning(first, [&] { return onboarding().size() == 1; })) << "no onboarding window";
    EXPECT_TRUE(messagesOf(first.processId()).contains("Showing onboarding"));
    ::kill(pid_t(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_FALSE(domain("com.plovix.Orvane").contains("hasLaunchedBefore"));

    QProcess &second = start();
    ASSERT_TRUE(waitForStart(second));
    ASSERT_TRUE(waitWhileRunning(second, [&] { return onboarding().size() == 1; })) << "not finished: shown again";
    const QString window = onboarding().front();
    const char *pages[] = {"accessibility", "style", "styleNowPlaying", "done"};
    for (const char *page : pages) {
        // The Next button sits in the bottom-trailing corner of the 600 × 570 window.
        QProcess click;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", x.display());
        click.setProcessEnvironment(env);
        click.start("xdotool", {"mousemove", "--window", window, "560", "540", "click", "1"});
        ASSERT_TRUE(click.waitForFinished(5000));
        ASSERT_TRUE(waitForLine(second, QStringLiteral("Onboarding moved to %1").arg(page)))
            << "Next did not lead to " << page;
    }
    EXPECT_TRUE(waitWhileRunning(second, [&] { return domain("com.plovix.Orvane").value("hasLaunchedBefore") == true; }));
    ::kill(pid_t(second.processId()), SIGTERM);
    ASSERT_TRUE(second.waitForFinished(10000));

    QProcess &third = start();
    ASSERT_TRUE(waitForStart(third));
    EXPECT_FALSE(waitWhileRunning(
        third, [&] { return !onboarding().isEmpty(); }, 2000))
        << "finished: not again";
    EXPECT_FALSE(messagesOf(third.processId()).contains("Showing onboarding"));
}
