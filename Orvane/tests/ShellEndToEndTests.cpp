// The real app on a private session bus and the test script's X server and
// pulseaudio: `orvane --intent` / `--focus-filter` act on the running app,
// and the tray icon, docked in a real tray (trayer), opens its menu.
#include "Loggable/FileLogSink.h"
#include "Platform/KeySource/tests/X11TestKeyboard.h"
#include "TestSupport/DBusMock.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "EndToEndSupport.h"
#include "TrayObserver.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <vector>

using namespace orvane;
using test::sinkVolumePercent;
using test::TrayObserver;

namespace {

constexpr quint32 downKey = 0xff54, returnKey = 0xff0d;

// Runs pactl and waits for it. A pactl that can't start gives a negative number, so it reads as
// false like a failed command. The tests begin at 50, which leaves room for a step up.
bool setSinkVolume(int percent)
{
    return QProcess::execute("pactl", {"set-sink-volume", "@DEFAULT_SINK@", QString::number(percent) + "%"}) == 0;
}

// Holds one session bus, one temporary home and the two processes a test may start. The app and
// the tray are declared after the bus and the home they use, so they are destroyed before them.
class ShellEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            GTEST_SKIP() << "needs the X server and pulseaudio that scripts/test.sh starts";
        ASSERT_TRUE(bus.isRunning()) << "dbus-daemon";
        QDir().mkpath(home.path() + "/runtime");
        // The XDG rules want a runtime directory that its owner alone can reach, mode 0700, while
        // mkpath follows the umask.
        QFile::setPermissions(home.path() + "/runtime",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Starts from the test's own environment, so DISPLAY and PULSE_SERVER reach the app; the
        // lines below redirect its settings, logs and bus into this test's own places.
        env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", home.path() + "/config");
        env.insert("XDG_STATE_HOME", home.path() + "/state");
        env.insert("XDG_RUNTIME_DIR", home.path() + "/runtime");
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
        // An inherited platform such as offscreen would keep the app's windows and tray icon off
        // the X server, where the tests look for them.
        env.remove("QT_QPA_PLATFORM");
    }
    void TearDown() override
    {
        // Asks with SIGTERM first and kills after 10 seconds. The state check matters: a process
        // that isn't running has id 0, and kill with 0 signals the whole process group, this test
        // included.
        for (QProcess *p : {&app, &tray})
            if (p->state() != QProcess::NotRunning) {
                ::kill(pid_t(p->processId()), SIGTERM);
                if (!p->waitForFinished(10000))
                    p->kill();
            }
    }

    QString logs() const { return home.path() + "/state/Orvane/logs"; }

    bool startApp()
    {
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(ORVANE_EXECUTABLE, {});
        // The conditions run in order and stop at the first that fails: started, name on the bus,
        // sound device followed, keyboard keys listened to. A test that pressed a key before the
        // last two log lines could lose the press. At worst this takes 5 + 30 + 60 + 10 = 105
        // seconds.
        return app.waitForStarted(5000) && bus.waitForName("com.plovix.Orvane", 30000)
            && test::waitUntil([&] { return test::logged(logs(), "Following the audio server's default output device"); },
                               60000)
            && test::waitUntil([&] { return test::logged(logs(), "Listening to keyboard keys"); }, 10000);
    }

    struct Result {
        // Stays -1 when the command could not start or ran past 15 seconds, which matches none of
        // the codes 0, 1 and 2 the tests expect.
        int exitCode = -1;
        QString out;
        QString err;
    };
    Result orvane(const QStringList &arguments)
    {
        QProcess cli;
        cli.setProcessEnvironment(env);
        cli.start(ORVANE_EXECUTABLE, arguments);
        if (!cli.waitForFinished(15000))
            return {};
        return {cli.exitCode(), QString::fromUtf8(cli.readAllStandardOutput()),
                QString::fromUtf8(cli.readAllStandardError())};
    }

    // Reads the settings file anew on each call, so waitUntil can poll it. A missing file, JSON
    // that doesn't parse and an absent key give Undefined, which equals no expected value, and the
    // poll goes on.
    QJsonValue stored(const QString &key) const
    {
        QFile file(home.path() + "/config/Orvane/com.plovix.Orvane.json");
        if (!file.open(QIODevice::ReadOnly))
            return QJsonValue::Undefined;
        return QJsonDocument::fromJson(file.readAll()).object().value(key);
    }

    // A volume-up press; true when the sink took its step.
    bool pressVolumeUp(test::X11TestKeyboard &keyboard)
    {
        // Read before the press, since the step is judged as a rise over this value. If it can't
        // be read the result is false, though the key has been pressed.
        const auto before = sinkVolumePercent();
        keyboard.press(test::Keysym::volumeUp);
        keyboard.release(test::Keysym::volumeUp);
        return before && test::waitUntil([&] { return sinkVolumePercent() > *before; }, 5000);
    }

    // No HUD maps for a while after the press that changed the volume.
    bool noHUDFollows(const test::X11Observer &x)
    {
        // A pass takes the full 1.5 seconds; a HUD that maps ends the wait early and gives false.
        return !test::waitUntil([&] { return !x.visibleHUD().isEmpty(); }, 1500);
    }

    test::PrivateBus bus;
    QTemporaryDir home;
    QProcessEnvironment env;
    QProcess app;
    QProcess tray;
};

TEST_F(ShellEndToEnd, TheCommandLineFlipsASettingInTheRunningApp)
{
    const Result absent = orvane({"--intent", "enable-audio=false"});
    EXPECT_EQ(absent.exitCode, 1);
    EXPECT_TRUE(absent.err.contains("Orvane is not running")) << absent.err.toStdString();

    ASSERT_TRUE(startApp()) << app.readAll().toStdString();
    const Result off = orvane({"--intent", "enable-audio=false"});
    EXPECT_EQ(off.exitCode, 0) << off.err.toStdString();
    // The app writes its settings file a moment after a change.
    EXPECT_TRUE(test::waitUntil([&] { return stored("volumeHudEnabled") == QJsonValue(false); }, 5000));
    EXPECT_EQ(orvane({"--intent", "audio-event-controller=System"}).exitCode, 0);
    // The setting is kept as a string that holds JSON text, not as a nested object, so the
    // comparison is with the raw text.
    EXPECT_TRUE(
        test::waitUntil([&] { return stored("hideNativeHUDsForAudio") == QJsonValue(R"({"name":"System"})"); }, 5000));
    // 100 characters against a limit of 64. A refused value ends with 1, as an absent app does,
    // while a word that is no boolean ends with 2 below.
    const Result huge = orvane({"--intent", "audio-event-controller=" + QString(100, u'x')});
    EXPECT_EQ(huge.exitCode, 1);
    EXPECT_TRUE(huge.err.contains("at most 64 characters")) << huge.err.toStdString();

    const Result filter = orvane({"--focus-filter", "volume=off,keyboard-brightness=off"});
    EXPECT_EQ(filter.exitCode, 0);
    EXPECT_EQ(filter.out.trimmed(), "Volume, Keyboard Brightness are disabled.");
    const Result wrong = orvane({"--intent", "enable-audio=maybe"});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_TRUE(wrong.err.contains("true or false"));
    EXPECT_EQ(app.state(), QProcess::Running);
}

TEST_F(ShellEndToEnd, AFocusFilterHidesTheVolumeHUDForTheNextKeyPress)
{
    test::X11Observer x;
    test::X11TestKeyboard keyboard;
    ASSERT_TRUE(x.ok() && keyboard.isConnected());
    if (x.compositorRuns())
        GTEST_SKIP() << "a compositing manager runs on this display; the test script's Xvfb has none";
    x.movePointerTo(0, 0);
    ASSERT_TRUE(setSinkVolume(50));
    ASSERT_TRUE(startApp()) << app.readAll().toStdString();

    ASSERT_EQ(orvane({"--focus-filter", "volume=off"}).exitCode, 0);
    // The step in the volume proves that the key arrived, so a missing HUD can be put down to the
    // filter.
    ASSERT_TRUE(pressVolumeUp(keyboard)) << "the key still changes the volume";
    EXPECT_TRUE(noHUDFollows(x)) << "but shows no HUD";

    ASSERT_EQ(orvane({"--focus-filter", ""}).exitCode, 0);
    ASSERT_TRUE(pressVolumeUp(keyboard));
    // Shows that the observer does see a HUD here, without which the silence above would prove
    // nothing.
    EXPECT_TRUE(test::waitUntil([&] { return !x.visibleHUD().isEmpty(); }, 5000)) << "with the filter off, it shows";
}

TEST_F(ShellEndToEnd, TheTrayMenuTurnsVolumeOffAndTheNextVolumeKeyShowsNoHUD)
{
    if (QStandardPaths::findExecutable("trayer").isEmpty())
        GTEST_SKIP() << "needs trayer (scripts/setup.sh installs it)";
    test::X11Observer x;
    test::X11TestKeyboard keyboard;
    TrayObserver trayView;
    ASSERT_TRUE(x.ok() && keyboard.isConnected());
    if (x.compositorRuns())
        GTEST_SKIP() << "a compositing manager runs on this display; the test script's Xvfb has none";
    if (trayView.trayRuns())
        GTEST_SKIP() << "another system tray runs on this display";
    x.movePointerTo(0, 0);
    ASSERT_TRUE(setSinkVolume(50));
    tray.start("trayer",
               {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "32", "--SetDockType",
                "false", "--expand", "false"});
    ASSERT_TRUE(tray.waitForStarted(5000));
    ASSERT_TRUE(test::waitUntil([&] { return trayView.trayRuns(); }, 10000)) << "trayer owns the tray";
    ASSERT_TRUE(startApp()) << app.readAll().toStdString();
    // With the volume HUD on, the key shows it; once it has gone, the menu.
    ASSERT_TRUE(pressVolumeUp(keyboard));
    ASSERT_TRUE(test::waitUntil([&] { return !x.visibleHUD().isEmpty(); }, 5000));
    // Waits the HUD out, or the check at the end could see this one instead of a new one.
    ASSERT_TRUE(test::waitUntil([&] { return x.visibleHUD().isEmpty(); }, 8000));

    std::optional<QPoint> icon;
    ASSERT_TRUE(test::waitUntil([&] { return (icon = trayView.dockedIcon()).has_value(); }, 10000))
        << "the icon docks in the tray";
    trayView.click(*icon);
    ASSERT_TRUE(test::waitUntil([&] { return !trayView.popups().empty(); }, 5000)) << "a click opens the menu";
    const QRect menu = trayView.popups().front();
    const auto shot = x.stillPicture(
        menu, [](const QImage &) { return true; }, 3000);
    const QString outDir = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR", QDir::current().absoluteFilePath("test-output"));
    QDir().mkpath(outDir);
    EXPECT_TRUE(shot.image.save(outDir + "/tray-menu.png"));
    // The first item under "Quick Settings" is "Volume".
    keyboard.tap(downKey);
    keyboard.tap(returnKey);
    ASSERT_TRUE(test::waitUntil([&] { return stored("volumeHudEnabled") == QJsonValue(false); }, 5000))
        << "the menu's switch turned the volume HUD off";
    x.movePointerTo(0, 0);
    ASSERT_TRUE(test::waitUntil([&] { return trayView.popups().empty(); }, 5000)) << "the menu closed";

    // The app leaves the key to the desktop now.
    keyboard.press(test::Keysym::volumeUp);
    keyboard.release(test::Keysym::volumeUp);
    EXPECT_TRUE(noHUDFollows(x));
}

} // namespace
