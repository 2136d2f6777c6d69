// The whole road on real services: the README's run command starts Orvane on
// the test script's X server and pulseaudio, XTest presses the volume-up key,
// and another X client watches the HUD window come and go. Without a display
// the run command starts a private desktop served over VNC, and its demo
// takes a picture of each of the app's main jobs there.
#include "Loggable/FileLogSink.h"
#include "Platform/KeySource/tests/X11TestKeyboard.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUuid>

#include "EndToEndSupport.h"
#include "PrivateXServer.h"
#include "TrayObserver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <tuple>
#include <utility>
#include <vector>

using namespace orvane;
using test::sinkVolumePercent;

namespace {

using Observer = test::X11Observer;
using test::logged;

// The README's run command in homes of its own, stopped with SIGTERM when
// it goes. A settings file, when given (not empty), is there before it starts.
class RunCommand {
public:
    explicit RunCommand(const QByteArray &settings)
    {
        test::prepareAppHome(home.path(), settings);
        run.setProcessEnvironment(test::appEnvironment(home.path()));
        run.setWorkingDirectory(ORVANE_SOURCE_DIR);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start("bash", {"scripts/run.sh"});
    }
    ~RunCommand()
    {
        if (run.state() != QProcess::NotRunning) {
            ::kill(pid_t(run.processId()), SIGTERM);
            run.waitForFinished(10000);
        }
    }
    QString logs() const { return home.path() + "/state/Orvane/logs"; }
    // Up: following the sound server and listening to the keys.
    bool waitUntilListening()
    {
        return run.waitForStarted(5000)
            && test::waitUntil([&] { return logged(logs(), "Following the audio server's default output device"); }, 60000)
            && test::waitUntil([&] { return logged(logs(), "Listening to keyboard keys"); }, 10000);
    }

    QTemporaryDir home;
    QProcess run;
};

// The README's run command on a private desktop of its own: no display in
// its environment (or, for the demo, the test script's, which it must leave
// alone), its homes and pictures in the test's folder. Every process it
// starts inherits a mark in its environment, so that the test can find any
// it left behind.
class PrivateDesktopRun {
public:
    PrivateDesktopRun(const QStringList &arguments, bool keepDisplay)
    {
        auto env = QProcessEnvironment::systemEnvironment();
        if (!keepDisplay)
            env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.insert("ORVANE_RUN_HOME", runHome());
        env.insert("ORVANE_DEMO_DIR", demoFolder());
        env.insert("ORVANE_RUN_MARK", mark);
        run.setProcessEnvironment(env);
        run.setWorkingDirectory(ORVANE_SOURCE_DIR);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start("bash", QStringList{"scripts/run.sh"} + arguments);
    }
    ~PrivateDesktopRun()
    {
        if (run.state() != QProcess::NotRunning) {
            ::kill(pid_t(run.processId()), SIGTERM);
            run.waitForFinished(30000);
        }
        // What a failed test left running goes with it.
        for (const int pid : marked())
            ::kill(pid, SIGKILL);
    }
    static QString missingProgram()
    {
        for (const char *program : {"Xvfb", "openbox", "trayer", "x11vnc", "dbus-daemon", "pulseaudio"})
            if (QStandardPaths::findExecutable(program).isEmpty())
                return QString("needs %1 (scripts/setup.sh installs it)").arg(program);
        return {};
    }

    QString output()
    {
        m_output += QString::fromUtf8(run.readAll());
        return m_output;
    }
    bool waitUntilSaid(const QRegularExpression &line, int timeoutMs)
    {
        return test::waitWhileRunning(
            run, [&] { return line.match(output()).hasMatch(); }, timeoutMs);
    }
    // The live processes that carry this run's mark.
    QList<int> marked() const
    {
        QList<int> found;
        const QByteArray entry = "ORVANE_RUN_MARK=" + mark.toUtf8();
        for (const QString &name : QDir("/proc").entryList(QDir::Dirs)) {
            bool number = false;
            const int pid = name.toInt(&number);
            QFile environ("/proc/" + name + "/environ");
            if (number && environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(entry))
                found << pid;
        }
        return found;
    }
    QString runHome() const { return folder.path() + "/run-home"; }
    QString demoFolder() const { return folder.path() + "/demo"; }

    QTemporaryDir folder;
    const QString mark = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QProcess run;

private:
    QString m_output;
};

// The addresses a TCP port listens on, from the kernel's tables: IPv4 ones
// as 8 hex digits, IPv6 ones as 32, as /proc/net/tcp and tcp6 write them.
QStringList listeningAddresses(int port)
{
    QStringList found;
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(table);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            // sl local_address rem_address st: listening is state 0A.
            if (fields.size() < 4 || fields[3] != "0A")
                continue;
            const QList<QByteArray> local = fields[1].split(':');
            if (local.size() == 2 && local[1].toInt(nullptr, 16) == port)
                found << QString::fromLatin1(local[0]);
        }
    }
    return found;
}

} // namespace

TEST(EndToEnd, AVolumeKeyRaisesTheSinkAndShowsTheIOSHUDAtTheBottomCentre)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        GTEST_SKIP() << "needs the X server and pulseaudio that scripts/test.sh starts";
    Observer x;
    test::X11TestKeyboard keyboard;
    ASSERT_TRUE(x.ok());
    ASSERT_TRUE(keyboard.isConnected());
    QProcess setVolume;
    setVolume.start("pactl", {"set-sink-volume", "@DEFAULT_SINK@", "50%"});
    ASSERT_TRUE(setVolume.waitForFinished(5000));
    ASSERT_EQ(sinkVolumePercent(), 50);
    x.movePointerTo(0, 0);
    if (x.compositorRuns())
        GTEST_SKIP() << "a compositing manager runs on this display; the test script's Xvfb has none";
    // A coloured desktop, so that what the HUD window covers shows as a user sees it.
    const QColor desktop(0x3a, 0x5a, 0x7a);
    ASSERT_EQ(QProcess::execute("xsetroot", {"-solid", desktop.name()}), 0) << "xsetroot (x11-xserver-utils)";
    auto blackDesktop = qScopeGuard([] { QProcess::execute("xsetroot", {"-solid", "black"}); });

    // The README's run command, in homes of its own and without a settings file.
    RunCommand app(QByteArray{});
    QProcess &run = app.run;
    const QString logs = app.logs();
    ASSERT_TRUE(run.waitForStarted(5000));
    ASSERT_TRUE(test::waitUntil([&] { return logged(logs, "Following the audio server's default output device"); }, 60000))
        << run.readAll().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return logged(logs, "Listening to keyboard keys"); }, 10000));
    EXPECT_TRUE(x.visibleHUD().isEmpty()) << "the window starts ordered out";

    // A short press, released before the key would repeat.
    keyboard.press(test::Keysym::volumeUp);
    ASSERT_TRUE(test::waitUntil([&] { return !x.visibleHUD().isEmpty(); }, 5000)) << "a HUD window maps";
    QElapsedTimer sinceRelease;
    keyboard.release(test::Keysym::volumeUp);
    sinceRelease.start();

    // Bottom centre of the screen, the 200 × 40 pill 10 points (the HUD inset)
    // above the bottom edge. Without a compositor the window shows the pill
    // and nothing else: no shadow, no black box around it.
    const int screenWidth = x.screen()->width_in_pixels, screenHeight = x.screen()->height_in_pixels;
    const QRect pill(screenWidth / 2 - 100, screenHeight - 10 - 40, 200, 40);
    ASSERT_TRUE(test::waitUntil([&] { return x.visibleHUD().boundingRect() == pill; }, 5000))
        << "the window's shape is the pill's";

    // Once the grow-in has settled (the HUD stays 1.3 s after the release,
    // the screen no longer changes): a light fill 56 % of the pill from the
    // left, a dark track beyond it, and the desktop right outside the pill.
    const QRect area = pill.adjusted(-90, -60, 90, 10) & QRect(0, 0, screenWidth, screenHeight);
    const QPoint origin = pill.topLeft() - area.topLeft();
    const auto [shot, settled] = x.stillPicture(
        area, [&](const QImage &shot) { return shot.pixelColor(origin + QPoint(70, 20)).lightness() > 180; }, 3000);
    ASSERT_FALSE(shot.isNull());
    const QString outDir = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR", QDir::current().absoluteFilePath("test-output"));
    QDir().mkpath(outDir);
    EXPECT_TRUE(shot.save(outDir + "/volume-hud.png"));
    ASSERT_TRUE(settled) << "a still pill with a light fill; the last picture is " << outDir.toStdString()
                         << "/volume-hud.png";
    const QColor track = shot.pixelColor(origin + QPoint(170, 20));
    EXPECT_LT(track.lightness(), 120) << "the track beyond the fill";
    for (const QPoint &outside : {QPoint(100, -3), QPoint(-3, 20), QPoint(203, 20), QPoint(100, 43), QPoint(1, 1)}) {
        const QColor c = shot.pixelColor(origin + outside);
        EXPECT_EQ(c, desktop) << outside.x() << "," << outside.y() << " " << c.name().toStdString();
    }
    EXPECT_TRUE(test::waitUntil([&] { return sinkVolumePercent() == 56; }, 5000)) << "50% + 1/16";

    // After the release: hidden 1.3 s later, ordered out 1 s after that.
    ASSERT_TRUE(test::waitUntil([&] { return x.visibleHUD().isEmpty(); }, 8000));
    EXPECT_GE(sinceRelease.elapsed(), 2000);
    EXPECT_LE(sinceRelease.elapsed(), 5000);
    EXPECT_TRUE(logged(logs, "Ordering out"));
    EXPECT_EQ(sinkVolumePercent(), 56) << "one press, one step";
}

// A desktop's key binding runs `orvane --key volume-up` (or orvane-key): the running app
// takes it as a press and release of the key, steps the sink and shows its
// HUD, which leaves as after a key on the keyboard. The command comes back
// at once; a word it does not know, or no Orvane, ends it with an error.
TEST(EndToEnd, TheCommandLinesVolumeKeyRaisesTheSinkAndShowsTheHUD)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        GTEST_SKIP() << "needs the X server and pulseaudio that scripts/test.sh starts";
    Observer x;
    ASSERT_TRUE(x.ok());
    QProcess setVolume;
    setVolume.start("pactl", {"set-sink-volume", "@DEFAULT_SINK@", "50%"});
    ASSERT_TRUE(setVolume.waitForFinished(5000));
    ASSERT_EQ(sinkVolumePercent(), 50);
    auto app = std::make_unique<RunCommand>("{}");
    ASSERT_TRUE(app->waitUntilListening()) << app->run.readAll().toStdString();
    EXPECT_TRUE(x.visibleHUD().isEmpty());

    const auto run = [&](const QString &program, const QStringList &arguments) {
        QProcess command;
        command.setProcessEnvironment(app->run.processEnvironment());
        QElapsedTimer took;
        took.start();
        command.start(program, arguments);
        EXPECT_TRUE(command.waitForFinished(10000));
        return std::tuple(command.exitCode(), QString::fromUtf8(command.readAllStandardError()), took.elapsed());
    };
    const auto orvane = [&](const QStringList &arguments) { return run(ORVANE_EXECUTABLE, arguments); };
    const auto [code, errors, elapsed] = orvane({"--key", "volume-up"});
    EXPECT_EQ(code, 0) << errors.toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    EXPECT_LT(elapsed, 1000) << "back at once";
    RecordProperty("keyCommandMilliseconds", int(elapsed));
    ASSERT_TRUE(test::waitUntil([&] { return !x.visibleHUD().isEmpty(); }, 5000)) << "a HUD window maps";
    EXPECT_TRUE(test::waitUntil([&] { return sinkVolumePercent() == 56; }, 5000)) << "50% + 1/16";
    // Released with the press: it leaves 1.3 s later, ordered out 1 s after that.
    EXPECT_TRUE(test::waitUntil([&] { return x.visibleHUD().isEmpty(); }, 8000));

    const auto [badCode, badErrors, badElapsed] = orvane({"--key", "volume-up", "--modifiers", "hyper"});
    EXPECT_EQ(badCode, 2);
    EXPECT_TRUE(badErrors.contains("unknown modifier \"hyper\"")) << badErrors.toStdString();
    EXPECT_EQ(sinkVolumePercent(), 56) << "one command, one step";

    // orvane-key, the bindings' launcher: the same call, the same checks.
    const auto launcher = [&](const QStringList &arguments) { return run(ORVANE_KEY_EXECUTABLE, arguments); };
    const auto [finerCode, finerErrors, finerElapsed] = launcher({"volume-down", "--modifiers", "shift,alt"});
    EXPECT_EQ(finerCode, 0) << finerErrors.toStdString();
    EXPECT_TRUE(test::waitUntil([&] { return sinkVolumePercent() == 55; }, 5000))
        << "56.25% - 1/64: " << sinkVolumePercent().value_or(-1);
    const auto [unknownCode, unknownErrors, unknownElapsed] = launcher({"volume-upp"});
    EXPECT_EQ(unknownCode, 2);
    EXPECT_TRUE(unknownErrors.startsWith("orvane-key: unknown key \"volume-upp\"")) << unknownErrors.toStdString();

    // Once it has quit (its run command stopped).
    const QProcessEnvironment environment = app->run.processEnvironment();
    app.reset();
    QByteArray said;
    EXPECT_TRUE(test::waitUntil(
        [&] {
            QProcess late;
            late.setProcessEnvironment(environment);
            late.start(ORVANE_EXECUTABLE, {"--key", "mute", "--release"});
            late.waitForFinished(10000);
            said = late.readAllStandardError();
            return late.exitCode() == 1;
        },
        10000));
    EXPECT_EQ(said, "orvane: Orvane is not running\n");
    QProcess late;
    late.setProcessEnvironment(environment);
    late.start(ORVANE_KEY_EXECUTABLE, {"mute"});
    ASSERT_TRUE(late.waitForFinished(10000));
    EXPECT_EQ(late.exitCode(), 1);
    EXPECT_EQ(late.readAllStandardError(), "orvane-key: Orvane is not running\n");
}

// The theme as the settings file holds it: the Classic panel, 200 × 42 at
// the bottom centre, the speaker glyph at its left and a bar whose fill ends
// at 56 % of it.
TEST(EndToEnd, WithTheClassicThemeInTheSettingsFileAVolumeKeyShowsTheClassicPanel)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        GTEST_SKIP() << "needs the X server and pulseaudio that scripts/test.sh starts";
    Observer x;
    test::X11TestKeyboard keyboard;
    ASSERT_TRUE(x.ok());
    ASSERT_TRUE(keyboard.isConnected());
    QProcess setVolume;
    setVolume.start("pactl", {"set-sink-volume", "@DEFAULT_SINK@", "50%"});
    ASSERT_TRUE(setVolume.waitForFinished(5000));
    x.movePointerTo(0, 0);
    if (x.compositorRuns())
        GTEST_SKIP() << "a compositing manager runs on this display; the test script's Xvfb has none";
    const QColor desktop(0x3a, 0x5a, 0x7a);
    ASSERT_EQ(QProcess::execute("xsetroot", {"-solid", desktop.name()}), 0) << "xsetroot (x11-xserver-utils)";
    auto blackDesktop = qScopeGuard([] { QProcess::execute("xsetroot", {"-solid", "black"}); });

    RunCommand app(R"({"theme":"{\"all\":{\"_0\":\"classic\"}}"})");
    ASSERT_TRUE(app.waitUntilListening()) << app.run.readAll().toStdString();
    keyboard.press(test::Keysym::volumeUp);
    keyboard.release(test::Keysym::volumeUp);
    const int screenWidth = x.screen()->width_in_pixels, screenHeight = x.screen()->height_in_pixels;
    const QRect panel(screenWidth / 2 - 100, screenHeight - 10 - 42, 200, 42);
    ASSERT_TRUE(test::waitUntil([&] { return x.visibleHUD().boundingRect() == panel; }, 5000))
        << "the window's shape is the panel's, not the iOS-like pill's";
    EXPECT_FALSE(x.visibleHUD().contains(panel.topLeft())) << "the rounded corners are cut from the shape";

    // The bar runs from 44 to 184 points of the panel, 5 high in its middle.
    const QPoint origin(20, 20);
    const QRect area = panel.adjusted(-origin.x(), -origin.y(), 20, 10) & QRect(0, 0, screenWidth, screenHeight);
    const QPoint fill = origin + QPoint(60, 21), track = origin + QPoint(170, 21);
    const auto [shot, settled] = x.stillPicture(
        area,
        [&](const QImage &img) {
            return std::abs(img.pixelColor(fill).lightness() - img.pixelColor(track).lightness()) > 40;
        },
        3000);
    ASSERT_FALSE(shot.isNull());
    const QString outDir = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR", QDir::current().absoluteFilePath("test-output"));
    QDir().mkpath(outDir);
    EXPECT_TRUE(shot.save(outDir + "/classic-volume-hud.png"));
    ASSERT_TRUE(settled) << "a still panel whose fill stands out from the track beyond it; the last picture is "
                         << outDir.toStdString() << "/classic-volume-hud.png";
    EXPECT_NE(shot.pixelColor(origin + QPoint(194, 6)), desktop) << "the panel's material";
    // The speaker: pixels of the glyph's colour (the fill's) left of the bar.
    bool glyph = false;
    for (int y = 8; y < 34 && !glyph; ++y)
        for (int xx = 5; xx < 36 && !glyph; ++xx)
            glyph = std::abs(shot.pixelColor(origin + QPoint(xx, y)).lightness() - shot.pixelColor(fill).lightness()) < 20;
    EXPECT_TRUE(glyph) << "the speaker glyph left of the bar";
    for (const QPoint &outside : {QPoint(100, -3), QPoint(-3, 21), QPoint(203, 21)})
        EXPECT_EQ(shot.pixelColor(origin + outside), desktop) << outside.x() << "," << outside.y();
    EXPECT_TRUE(test::waitUntil([&] { return sinkVolumePercent() == 56; }, 5000)) << "50% + 1/16";
}

// A clean clone's first run on a machine without a display: a private
// desktop whose tray holds the app's icon, seen over VNC on the loopback
// only, with settings and logs in a home of its own; Ctrl-C ends every
// process it started.
namespace {
// What a picture of the screen shows against a one-colour desktop: the
// pixels a person sees differ from it (by 24 levels in a channel or more),
// the light ones among them (a glyph, a fill) and the dark ones (every
// channel below 20; the desktop has none).
struct Seen {
    int visible = 0, light = 0, dark = 0;
    bool touched = false; // any pixel differs at all
};
Seen seenIn(const QImage &shot, const QColor &desktop)
{
    Seen s;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb p = shot.pixel(x, y);
            const int most = std::max({std::abs(qRed(p) - desktop.red()), std::abs(qGreen(p) - desktop.green()),
                                       std::abs(qBlue(p) - desktop.blue())});
            s.touched |= most > 0;
            if (most < 24)
                continue;
            ++s.visible;
            s.light += qGray(p) > 180;
            s.dark += std::max({qRed(p), qGreen(p), qBlue(p)}) < 20;
        }
    return s;
}
} // namespace

// On an X server without compositing, every frame of the HUD's show as the
// screen has it, read back as fast as the server answers from the key on:
// the first that changes anything already shows the HUD (most of its pill,
// its glyph), and none has a dark shape the resting HUD lacks (a
// translucent frame would show black there). For the default blur-and-grow
// and for the fade.
TEST(EndToEnd, WithoutCompositingTheFirstFrameOfAShowIsAlreadyTheHUDAndNoFrameIsDark)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        GTEST_SKIP() << "needs the X server and pulseaudio that scripts/test.sh starts";
    Observer x;
    test::X11TestKeyboard keyboard;
    ASSERT_TRUE(x.ok());
    ASSERT_TRUE(keyboard.isConnected());
    x.movePointerTo(0, 0);
    if (x.compositorRuns())
        GTEST_SKIP() << "a compositing manager runs on this display; the test script's Xvfb has none";
    const QColor desktop(0x3a, 0x5a, 0x7a);
    ASSERT_EQ(QProcess::execute("xsetroot", {"-solid", desktop.name()}), 0) << "xsetroot (x11-xserver-utils)";
    auto blackDesktop = qScopeGuard([] { QProcess::execute("xsetroot", {"-solid", "black"}); });
    const int screenWidth = x.screen()->width_in_pixels, screenHeight = x.screen()->height_in_pixels;
    // Around the iOS-like pill at the bottom centre, with room for the grow.
    const QRect area = QRect(screenWidth / 2 - 140, screenHeight - 110, 280, 110);
    const QString outDir = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR", QDir::current().absoluteFilePath("test-output"));
    QDir().mkpath(outDir);

    for (const char *kind : {"blurGrow", "fade"}) {
        SCOPED_TRACE(kind);
        QProcess setVolume;
        setVolume.start("pactl", {"set-sink-volume", "@DEFAULT_SINK@", "50%"});
        ASSERT_TRUE(setVolume.waitForFinished(5000));
        RunCommand app(QStringLiteral(R"({"popupTransition":"{\"%1\":{}}"})").arg(QLatin1String(kind)).toUtf8());
        ASSERT_TRUE(app.waitUntilListening()) << app.run.readAll().toStdString();
        ASSERT_FALSE(seenIn(x.grab(area), desktop).touched) << "the desktop is bare before the key";

        // Every distinct picture from the key until the HUD has gone again
        // (it stays 1.3 s after the release).
        std::vector<QImage> frames;
        std::vector<qint64> times;
        keyboard.press(test::Keysym::volumeUp);
        bool released = false;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 8000) {
            QImage shot = x.grab(area);
            ASSERT_FALSE(shot.isNull());
            const bool touched = seenIn(shot, desktop).touched;
            if (!frames.empty() && !touched)
                break;
            if (frames.empty() ? touched : shot != frames.back()) {
                frames.push_back(std::move(shot));
                times.push_back(clock.elapsed());
            }
            if (!frames.empty() && !released) {
                keyboard.release(test::Keysym::volumeUp);
                released = true;
            }
        }
        if (!released)
            keyboard.release(test::Keysym::volumeUp);
        ASSERT_GE(frames.size(), 1u) << "the HUD never showed";
        const QString prefix = outDir + "/first-frame-" + kind;
        frames.front().save(prefix + "-first.png");

        // At rest: the whole pill, the frame that shows the most of it.
        const auto most = std::max_element(frames.begin(), frames.end(), [&](const QImage &a, const QImage &b) {
            return seenIn(a, desktop).visible < seenIn(b, desktop).visible;
        });
        most->save(prefix + "-rest.png");
        const Seen rest = seenIn(*most, desktop);
        QStringList timeline;
        for (size_t i = 0; i < frames.size(); ++i)
            timeline << QStringLiteral("%1 ms: %2").arg(times[i]).arg(seenIn(frames[i], desktop).visible);
        ASSERT_GT(rest.visible, 4000) << "the resting pill; see " << prefix.toStdString() << "-rest.png; frames "
                                      << timeline.join(", ").toStdString();
        ASSERT_GT(rest.light, 200) << "its glyph and fill";
        const Seen first = seenIn(frames.front(), desktop);
        EXPECT_GT(first.visible, rest.visible / 2)
            << "the first frame shows little of the HUD; see " << prefix.toStdString() << "-first.png";
        // Its fill may still be on its way from empty (the app's first value).
        EXPECT_GT(first.light, 50) << "the first frame has no glyph to speak of";
        // A dark shape: more dark pixels than the resting HUD has, beyond a
        // rim's worth of antialiasing.
        for (size_t i = 0; i < frames.size(); ++i) {
            const Seen frame = seenIn(frames[i], desktop);
            EXPECT_LE(frame.dark, rest.dark + 400) << "frame " << i << " of " << frames.size();
            if (frame.dark > rest.dark + 400)
                frames[i].save(prefix + "-dark.png");
        }
        // Let the HUD go before the next run.
        EXPECT_TRUE(test::waitUntil([&] { return x.visibleHUD().isEmpty(); }, 8000));
    }
}

TEST(EndToEnd, WithoutADisplayTheRunCommandServesAPrivateDesktopWithTheTrayIconOverVNC)
{
    if (const QString why = PrivateDesktopRun::missingProgram(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    PrivateDesktopRun app({}, false);
    ASSERT_TRUE(app.run.waitForStarted(5000));
    const QRegularExpression said("X display (:\\d+)\\): view it with a VNC viewer at 127\\.0\\.0\\.1:(\\d+)");
    ASSERT_TRUE(app.waitUntilSaid(said, 240000)) << app.output().toStdString();
    const auto match = said.match(app.output());
    const int port = match.captured(2).toInt();

    // The icon docked in the private desktop's tray.
    {
        test::DisplayScope display(match.captured(1));
        test::TrayObserver tray;
        EXPECT_TRUE(test::waitUntil([&] { return tray.trayRuns(); }, 10000)) << "a tray runs";
        EXPECT_TRUE(test::waitUntil([&] { return tray.dockedIcon().has_value(); }, 30000))
            << "the icon docks in the tray; " << app.output().toStdString();
    }

    // A VNC server answers on the loopback, and listens nowhere else.
    EXPECT_EQ(listeningAddresses(port).join(' ').toStdString(), "0100007F") << "127.0.0.1 only";
    QTcpSocket vnc;
    vnc.connectToHost("127.0.0.1", quint16(port));
    ASSERT_TRUE(vnc.waitForConnected(5000));
    ASSERT_TRUE(test::waitUntil([&] { return vnc.waitForReadyRead(100) || vnc.bytesAvailable() >= 12; }, 10000));
    EXPECT_TRUE(vnc.read(12).startsWith("RFB 003.")) << "the VNC greeting";
    vnc.close();

    // The app's settings and logs in the run's own home.
    EXPECT_FALSE(QDir(app.runHome() + "/state/Orvane/logs").entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QFileInfo(app.runHome() + "/config/Orvane").isDir());

    ASSERT_FALSE(app.marked().isEmpty());
    ::kill(pid_t(app.run.processId()), SIGINT);
    ASSERT_TRUE(app.run.waitForFinished(60000)) << "Ctrl-C stops the run";
    EXPECT_EQ(app.run.exitCode(), 130);
    EXPECT_TRUE(test::waitUntil([&] { return app.marked().isEmpty(); }, 10000))
        << app.marked().size() << " processes still run";
    EXPECT_EQ(listeningAddresses(port).join(' ').toStdString(), "") << "the VNC server has gone";
}

// The demo, with the test script's display in its environment: it runs on a
// private desktop all the same, writes one picture of the whole screen per
// job, each unlike the others, and leaves nothing running.
TEST(EndToEnd, TheDemoWritesAPictureOfEachJobAndStopsEverything)
{
    if (const QString why = PrivateDesktopRun::missingProgram(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    for (const char *program : {"umockdev-run", "xdotool", "mpv", "python3"})
        if (QStandardPaths::findExecutable(program).isEmpty())
            GTEST_SKIP() << "needs " << program << " (scripts/setup.sh installs it)";
    PrivateDesktopRun demo({"--demo"}, true);
    ASSERT_TRUE(demo.run.waitForStarted(5000));
    ASSERT_TRUE(demo.run.waitForFinished(360000)) << demo.output().toStdString();
    ASSERT_EQ(demo.run.exitCode(), 0) << demo.output().toStdString();
    EXPECT_TRUE(demo.output().contains("the demo's screenshots are in " + demo.demoFolder()))
        << demo.output().toStdString();

    QList<QImage> pictures;
    for (const char *job : {"volume", "brightness", "keyboard-backlight", "now-playing", "settings"}) {
        const QString file = demo.demoFolder() + "/" + job + ".png";
        const QImage picture(file, "PNG");
        EXPECT_EQ(picture.size(), QSize(1920, 1080)) << file.toStdString();
        for (const QImage &other : pictures)
            EXPECT_NE(picture, other) << job << " is a picture of its own";
        pictures << picture;
    }
    EXPECT_TRUE(test::waitUntil([&] { return demo.marked().isEmpty(); }, 10000)) << "every process has ended";
}
