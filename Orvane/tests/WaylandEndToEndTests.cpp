// The real app in a Wayland session: the headless sway of scripts/test.sh
// (start_sway), no X server, the test script's bus and pulseaudio. The
// compositor lets no client take keys: `orvane --key` hands them over; the
// onboarding is an ordinary window of the compositor's, the HUDs are
// layer-shell surfaces, and grim sees what the outputs show.
#include "Platform/KeySource/tests/GlobalShortcutsPortalMock.h"
#include "Platform/Mpris/tests/TestPlayers.h"
#include "Platform/Wayland/tests/TestWindowProcess.h"
#include "Platform/Wayland/tests/VirtualPointer.h"
#include "TestSupport/TestSupport.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "EndToEndSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

using namespace orvane;
using test::logged;
using test::sinkVolumePercent;

namespace {

// The windows sway holds, by title, each with its app id.
QStringList swayWindows()
{
    QProcess swaymsg;
    swaymsg.start("swaymsg", {"-t", "get_tree", "-r"});
    if (!swaymsg.waitForFinished(5000))
        return {};
    QStringList found;
    std::function<void(const QJsonObject &)> walk = [&](const QJsonObject &node) {
        if (node.contains("app_id") && !node.value("app_id").isNull())
            found << node.value("app_id").toString() + ": " + node.value("name").toString();
        for (const char *children : {"nodes", "floating_nodes"})
            for (const QJsonValue &child : node.value(children).toArray())
                walk(child.toObject());
    };
    walk(QJsonDocument::fromJson(swaymsg.readAllStandardOutput()).object());
    return found;
}

TEST(WaylandEndToEnd, OnSwayTheCommandLinesVolumeKeyRaisesTheSinkAndTheOnboardingIsAWindow)
{
    const QString socket = qEnvironmentVariable("ORVANE_SWAY_WAYLAND_DISPLAY");
    if (socket.isEmpty() || qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        GTEST_SKIP() << "needs the headless sway and pulseaudio that scripts/test.sh starts";
    QProcess setVolume;
    setVolume.start("pactl", {"set-sink-volume", "@DEFAULT_SINK@", "50%"});
    ASSERT_TRUE(setVolume.waitForFinished(5000));
    ASSERT_EQ(sinkVolumePercent(), 50);

    // A Wayland session as a desktop starts it: no DISPLAY.
    QTemporaryDir home;
    test::prepareAppHome(home.path(), {});
    const QString logs = home.path() + "/state/Orvane/logs";
    auto env = test::appEnvironment(home.path());
    env.remove("DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    env.insert("WAYLAND_DISPLAY", socket);
    env.insert("XDG_SESSION_TYPE", "wayland");
    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(ORVANE_EXECUTABLE, QStringList());
    ASSERT_TRUE(app.waitForStarted(5000));
    auto stop = qScopeGuard([&] {
        ::kill(pid_t(app.processId()), SIGTERM);
        app.waitForFinished(10000);
    });
    ASSERT_TRUE(test::waitWhileRunning(
        app, [&] { return logged(logs, "Listening to keyboard keys [volumeUp, volumeDown, mute"); }, 60000))
        << app.readAll().toStdString();
    EXPECT_TRUE(test::waitUntil([] { return swayWindows().contains("orvane: Welcome to Orvane"); }, 10000))
        << "the first start's onboarding, a window on sway: " << swayWindows().join("; ").toStdString();

    QProcess key;
    key.setProcessEnvironment(env);
    key.start(ORVANE_EXECUTABLE, {"--key", "volume-up"});
    ASSERT_TRUE(key.waitForFinished(10000));
    EXPECT_EQ(key.exitCode(), 0) << key.readAllStandardError().toStdString();
    EXPECT_TRUE(test::waitUntil([] { return sinkVolumePercent() == 56; }, 5000)) << "50% + 1/16";

    // Shift+Alt: the finer step (1/64).
    key.start(ORVANE_EXECUTABLE, {"--key", "volume-down", "--modifiers", "shift,alt"});
    ASSERT_TRUE(key.waitForFinished(10000));
    EXPECT_EQ(key.exitCode(), 0) << key.readAllStandardError().toStdString();
    EXPECT_TRUE(test::waitUntil([] { return sinkVolumePercent() == 55; }, 5000))
        << "56.25% - 1/64, about 55%: " << sinkVolumePercent().value_or(-1);
}

} // namespace

namespace {

// What the output shows now, as grim takes it.
QImage outputPicture(const QString &output)
{
    QProcess grim;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("WAYLAND_DISPLAY", qEnvironmentVariable("ORVANE_SWAY_WAYLAND_DISPLAY"));
    grim.setProcessEnvironment(env);
    grim.start("grim", {"-o", output, "-"});
    if (!grim.waitForFinished(10000) || grim.exitCode() != 0)
        return {};
    return QImage::fromData(grim.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
}

// Where two pictures of an output differ, within area (all of it by default).
QRect changedArea(const QImage &before, const QImage &after, QRect area = {})
{
    if (before.size() != after.size())
        return after.rect();
    area = area.isNull() ? after.rect() : area & after.rect();
    QRect changed;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(before.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(after.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x)
            if (a[x] != b[x])
                changed |= QRect(x, y, 1, 1);
    }
    return changed;
}

// The real app on the headless sway, in homes of its own with a settings
// file there before it starts; SIGTERM when it goes.
class SwayApp {
public:
    explicit SwayApp(const QByteArray &settings, const QString &busAddress = {})
    {
        test::prepareAppHome(home.path(), settings);
        env = test::appEnvironment(home.path());
        env.remove("DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        env.insert("WAYLAND_DISPLAY", qEnvironmentVariable("ORVANE_SWAY_WAYLAND_DISPLAY"));
        env.insert("XDG_SESSION_TYPE", "wayland");
        if (!busAddress.isEmpty())
            env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
        run.setProcessEnvironment(env);
        // Into a file: a pipe nobody reads fills up and blocks the app.
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.setStandardOutputFile(home.path() + "/output.txt");
        run.start(ORVANE_EXECUTABLE, {});
    }
    ~SwayApp()
    {
        if (run.state() != QProcess::NotRunning) {
            ::kill(pid_t(run.processId()), SIGTERM);
            if (!run.waitForFinished(10000))
                run.kill();
        }
    }
    std::string output() const
    {
        QFile file(home.path() + "/output.txt");
        return file.open(QIODevice::ReadOnly) ? file.readAll().right(4000).toStdString() : std::string();
    }
    bool logged(const QString &message) const { return test::logged(home.path() + "/state/Orvane/logs", message); }
    bool waitUntilListening()
    {
        return run.waitForStarted(5000)
            && test::waitWhileRunning(
                   run, [&] { return logged("Listening to keyboard keys"); }, 60000);
    }
    // `orvane-key …` as the compositor's binding runs it (or, slow, the
    // app's own `orvane --key …`).
    enum class Launcher {
        keyLauncher,
        app
    };
    int key(const QStringList &arguments, Launcher launcher = Launcher::keyLauncher)
    {
        QProcess key;
        key.setProcessEnvironment(env);
        if (launcher == Launcher::app)
            key.start(ORVANE_EXECUTABLE, QStringList{"--key"} + arguments);
        else
            key.start(ORVANE_KEY_EXECUTABLE, arguments);
        return key.waitForFinished(10000) ? key.exitCode() : -1;
    }

    QTemporaryDir home;
    QProcessEnvironment env;
    QProcess run;
};

#define REQUIRE_SWAY()                                                                                                 \
    if (qEnvironmentVariableIsEmpty("ORVANE_SWAY_WAYLAND_DISPLAY") || qEnvironmentVariableIsEmpty("PULSE_SERVER"))     \
        GTEST_SKIP() << "needs the headless sway and pulseaudio that scripts/test.sh starts";

// Where the tests leave their pictures (as the X11 end-to-end tests do).
QString screenshotPath(const QString &name)
{
    const QString dir = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR", QDir::current().absoluteFilePath("test-output"));
    QDir().mkpath(dir);
    return dir + "/" + name;
}

const QByteArray launchedBefore = R"({"hasLaunchedBefore": true, "lastInstalledVersion": "3.7.0"})";

} // namespace

// The volume HUD is a layer-shell surface: at the bottom centre of the
// output the screen rules choose (with no window focused, the first), not
// on the other, and not a window of the compositor's; it goes once the key's
// HUD time is over.
TEST(WaylandEndToEnd, OnSwayAVolumeKeyShowsTheHUDAtTheBottomCentreOfItsOutputAndItLeaves)
{
    REQUIRE_SWAY();
    QProcess::execute("pactl", {"set-sink-volume", "@DEFAULT_SINK@", "50%"});
    SwayApp app(launchedBefore);
    ASSERT_TRUE(app.waitUntilListening()) << app.output();
    const QImage first = outputPicture("HEADLESS-1"), second = outputPicture("HEADLESS-2");
    ASSERT_FALSE(first.isNull() || second.isNull()) << "grim";

    const QDateTime pressed = QDateTime::currentDateTime();
    ASSERT_EQ(app.key({"volume-up"}), 0);
    ASSERT_TRUE(test::waitUntil([&] { return !changedArea(first, outputPicture("HEADLESS-1")).isEmpty(); }, 5000))
        << "the HUD on HEADLESS-1; " << app.output();
    EXPECT_TRUE(test::waitUntil([] { return sinkVolumePercent() == 56; }, 5000));
    // Once it stands (it may fade in).
    QRect settled;
    QImage shot;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            shot = outputPicture("HEADLESS-1");
            const QRect now = changedArea(first, shot);
            const bool still = now == settled;
            settled = now;
            return still && !now.isEmpty();
        },
        5000));
    shot.save(screenshotPath("wayland-volume-hud.png"));
    EXPECT_LE(std::abs(settled.center().x() - 1280 / 2), 2) << "centred: " << settled.x() << "+" << settled.width();
    EXPECT_GT(settled.top(), 720 / 2) << "in the bottom half: " << settled.y() << "+" << settled.height();
    EXPECT_GT(settled.width(), 50);
    EXPECT_TRUE(changedArea(second, outputPicture("HEADLESS-2")).isEmpty()) << "nothing on HEADLESS-2";
    EXPECT_FALSE(swayWindows().join(" ").contains("orvane")) << "no window: " << swayWindows().join("; ").toStdString();

    EXPECT_TRUE(test::waitUntil([&] { return changedArea(first, outputPicture("HEADLESS-1")).isEmpty(); }, 10000))
        << "the HUD leaves";

    // The app says when the compositor took a show's first frame: how long
    // the road took, the first show (the app just started) and a later one.
    // A later one from orvane-key and one from `orvane --key`, each with
    // the HUD hidden before.
    const QString firstFrame = "First frame on HEADLESS-1";
    std::vector<QDateTime> pressedAt = {pressed};
    std::vector<qint64> took;
    const auto firstFrames = [&] {
        took.clear();
        for (const LogEntry &entry : FileLogSink::readEntries(app.home.path() + "/state/Orvane/logs"))
            if (entry.message == firstFrame && took.size() < pressedAt.size())
                took.push_back(pressedAt[took.size()].msecsTo(entry.time));
        return took.size();
    };
    for (const SwayApp::Launcher launcher : {SwayApp::Launcher::keyLauncher, SwayApp::Launcher::app}) {
        ASSERT_TRUE(test::waitUntil([&] { return changedArea(first, outputPicture("HEADLESS-1")).isEmpty(); }, 10000));
        pressedAt.push_back(QDateTime::currentDateTime());
        ASSERT_EQ(app.key({"volume-up"}, launcher), 0);
        ASSERT_TRUE(test::waitUntil([&] { return firstFrames() == pressedAt.size(); }, 5000))
            << firstFrames() << " first frames";
    }
    std::printf("key → the HUD's first frame with the compositor: orvane-key %lld ms (%lld ms the first show, the "
                "app just started); orvane --key %lld ms\n",
                static_cast<long long>(took[1]), static_cast<long long>(took[0]), static_cast<long long>(took[2]));
}

namespace {
// A property of mpv's MPRIS player; invalid while mpv is not on the bus.
QVariant mpvProperty(const QString &property)
{
    for (const QString &name : QDBusConnection::sessionBus().interface()->registeredServiceNames().value())
        if (name.startsWith("org.mpris.MediaPlayer2.mpv")) {
            QDBusMessage get = QDBusMessage::createMethodCall(name, "/org/mpris/MediaPlayer2",
                                                              "org.freedesktop.DBus.Properties", "Get");
            get.setArguments({QStringLiteral("org.mpris.MediaPlayer2.Player"), property});
            const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 5000);
            return reply.arguments().isEmpty() ? QVariant() : reply.arguments().first().value<QDBusVariant>().variant();
        }
    return {};
}

bool mpvPlaysTaggedTrack()
{
    QVariantMap metadata;
    const QVariant value = mpvProperty("Metadata");
    if (value.canConvert<QDBusArgument>())
        value.value<QDBusArgument>() >> metadata;
    return metadata.contains("xesam:artist");
}

QString mpvPlaybackStatus()
{
    return mpvProperty("PlaybackStatus").toString();
}

// The test cover's red and blue left in the picture, light text right of it.
bool showsCoverAndTitle(const QImage &picture)
{
    bool red = false, blue = false, light = false;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            red = red || (x < picture.width() / 3 && c.red() > 150 && c.blue() < 80 && c.green() < 80);
            blue = blue || (x < picture.width() / 3 && c.blue() > 150 && c.red() < 80);
            light = light || (x > picture.width() / 3 && c.lightness() > 200);
        }
    return red && blue && light;
}
} // namespace

// mpv playing on the session bus opens the notch bar, a layer-shell surface
// at the top centre of the output, over the top edge, with the cover and the
// title; a click on its button through the compositor's pointer pauses mpv,
// and the bar closes after the hide delay.
TEST(WaylandEndToEnd, OnSwayWhatMpvPlaysOpensTheNotchBarAtTheTopCentre)
{
    REQUIRE_SWAY();
    if (!test::MpvPlayer::isAvailable())
        GTEST_SKIP() << "needs mpv and mpv-mpris";
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "needs the session bus that scripts/test.sh starts";
    QTemporaryDir music;
    ASSERT_TRUE(test::writeTestTrack(music.filePath("one.mp3"),
                                     {"Evening Tide", "The Testers", "Album", 60, test::testCover()}));
    SwayApp app(R"({"hasLaunchedBefore": true, "lastInstalledVersion": "3.7.0", "nowPlayingUseScriptingBridge": false,
                    "nowPlayingHideDelay": 3.0})");
    ASSERT_TRUE(app.waitUntilListening()) << app.output();
    ASSERT_TRUE(test::waitUntil([&] { return app.logged("Connected to "); }, 10000)) << "the app reaches its helper";
    const QImage before = outputPicture("HEADLESS-1");
    ASSERT_FALSE(before.isNull());

    test::MpvPlayer mpv(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), music.filePath("one.mp3"));
    ASSERT_TRUE(mpv.isRunning());
    ASSERT_TRUE(test::waitUntil(mpvPlaysTaggedTrack, 10000));
    const QRect topBand(0, 0, 1280, 200);
    QImage shot;
    QRect bar;
    const bool shown = test::waitUntil(
        [&] {
            shot = outputPicture("HEADLESS-1");
            bar = changedArea(before, shot, topBand);
            return bar.top() == 0 && bar.width() > 200 && bar.height() > 60 && std::abs(bar.center().x() - 640) <= 2
                && showsCoverAndTitle(shot.copy(bar));
        },
        20000);
    ASSERT_TRUE(shown) << "the notch bar at the top centre with the cover and the title: " << bar.x() << "," << bar.y()
                       << " " << bar.width() << "x" << bar.height() << "; " << app.output();
    // Once it has opened all the way: the same place in two pictures running.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const QRect last = bar;
            shot = outputPicture("HEADLESS-1");
            bar = changedArea(before, shot, topBand);
            return bar == last;
        },
        5000));
    EXPECT_TRUE(app.logged("Now playing is shown for 3 s"));
    shot.save(screenshotPath("wayland-now-playing.png"));

    // A click on the bar's play/pause button (its rightmost light pixels)
    // through a pointer of the compositor's pauses mpv.
    QPoint button;
    for (int x = bar.right(); x > bar.center().x() && button.isNull(); --x)
        for (int y = bar.top(); y <= bar.bottom() && button.isNull(); ++y)
            if (shot.pixelColor(x, y).lightness() > 200)
                button = QPoint(x - 2, y + 2);
    ASSERT_FALSE(button.isNull()) << "the pause button";
    test::VirtualPointer pointer(qEnvironmentVariable("ORVANE_SWAY_WAYLAND_DISPLAY"), {1280 + 1024, 768});
    ASSERT_TRUE(pointer.isUsable());
    ASSERT_EQ(mpvPlaybackStatus(), "Playing");
    pointer.moveTo(button);
    pointer.click();
    EXPECT_TRUE(test::waitUntil([&] { return mpvPlaybackStatus() == "Paused"; }, 5000))
        << "the click at " << button.x() << "," << button.y() << " paused mpv; " << app.output();
    EXPECT_TRUE(app.logged("Pointer entered the notch"));
    pointer.moveTo({100, 600});

    EXPECT_TRUE(test::waitUntil([&] { return changedArea(before, outputPicture("HEADLESS-1"), topBand).isEmpty(); }, 15000))
        << "the bar closes";
}

namespace {

// A session bus of the test's that the compositor's user may use too: its
// bindings run as that user (sway does not run as root), the app as the
// test's.
class SharedBus {
public:
    SharedBus()
    {
        QFile::setPermissions(dir.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                  | QFileDevice::ReadOther | QFileDevice::ExeOther);
        QFile config(dir.filePath("bus.conf"));
        if (!config.open(QIODevice::WriteOnly))
            return;
        config.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                         .arg(dir.filePath("bus"))
                         .toUtf8());
        config.close();
        daemon.start("dbus-daemon", {"--config-file", config.fileName(), "--nofork", "--nopidfile", "--print-address=1"});
        // The address without its ",guid=…": sway's commands chain at commas.
        if (daemon.waitForStarted(5000) && daemon.waitForReadyRead(5000) && !daemon.readLine().isEmpty())
            address = "unix:path=" + dir.filePath("bus");
    }
    ~SharedBus()
    {
        daemon.terminate();
        daemon.waitForFinished(5000);
    }

    QTemporaryDir dir;
    QProcess daemon;
    QString address;
};

int swaymsg(const QStringList &arguments)
{
    QProcess msg;
    msg.start("swaymsg", arguments);
    return msg.waitForFinished(5000) ? msg.exitCode() : -1;
}

// wtype types the key on a virtual keyboard of the compositor's.
bool typeKey(const QString &keysym)
{
    QProcess wtype;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("WAYLAND_DISPLAY", qEnvironmentVariable("ORVANE_SWAY_WAYLAND_DISPLAY"));
    wtype.setProcessEnvironment(env);
    wtype.start("wtype", {"-k", keysym});
    return wtype.waitForFinished(5000) && wtype.exitCode() == 0;
}

} // namespace

// The whole road as a sway user has it: the volume key on a keyboard of the
// compositor's, the binding in sway's config that runs `orvane-key
// volume-up` (as the compositor's user, on the session's bus), the app
// stepping the sink; and the lower-volume key bound to the app's own
// `orvane --key volume-down`. Prints how long each press took to reach the
// sink.
TEST(WaylandEndToEnd, OnSwayTheVolumeKeysBindingRunsTheKeyCommandAndTheSinkChanges)
{
    REQUIRE_SWAY();
    if (QStandardPaths::findExecutable("wtype").isEmpty())
        GTEST_SKIP() << "needs wtype";
    SharedBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon";
    QProcess::execute("pactl", {"set-sink-volume", "@DEFAULT_SINK@", "50%"});
    SwayApp app(launchedBefore, bus.address);
    ASSERT_TRUE(app.waitUntilListening()) << app.output();
    // No shortcuts portal on this bus: the bindings alone, and the app says so.
    EXPECT_TRUE(test::waitUntil(
        [&] { return app.logged("The media keys come from the compositor's bindings alone, not from the desktop's"); },
        10000))
        << app.output();
    // As a user's config has it, the bus named as the session has it.
    const QString up = QStringLiteral("env DBUS_SESSION_BUS_ADDRESS=%1 %2 volume-up")
                           .arg(bus.address, QStringLiteral(ORVANE_KEY_EXECUTABLE));
    const QString down = QStringLiteral("env DBUS_SESSION_BUS_ADDRESS=%1 %2 --key volume-down")
                             .arg(bus.address, QStringLiteral(ORVANE_EXECUTABLE));
    ASSERT_EQ(swaymsg({"bindsym", "XF86AudioRaiseVolume", "exec", up}), 0);
    ASSERT_EQ(swaymsg({"bindsym", "XF86AudioLowerVolume", "exec", down}), 0);
    auto unbind = qScopeGuard([] {
        swaymsg({"unbindsym", "XF86AudioRaiseVolume"});
        swaymsg({"unbindsym", "XF86AudioLowerVolume"});
    });

    // Five presses of a key; how long each took to reach the sink.
    const auto press = [&](const QString &keysym, int sign) {
        std::vector<qint64> took;
        for (int press = 1; press <= 5; ++press) {
            const int before = sinkVolumePercent().value_or(-1);
            QElapsedTimer clock;
            clock.start();
            EXPECT_TRUE(typeKey(keysym));
            EXPECT_TRUE(test::waitUntil([&] { return (sinkVolumePercent().value_or(-1) - before) * sign > 0; }, 5000))
                << keysym.toStdString() << " press " << press << ": still " << before << "%; " << app.output();
            took.push_back(clock.elapsed());
        }
        std::sort(took.begin(), took.end());
        return took;
    };
    const std::vector<qint64> launcherRoad = press("XF86AudioRaiseVolume", 1);
    EXPECT_EQ(sinkVolumePercent(), 81) << "five steps of 1/16 from 50%";
    const std::vector<qint64> appRoad = press("XF86AudioLowerVolume", -1);
    EXPECT_EQ(sinkVolumePercent(), 50) << "and five back";
    ASSERT_FALSE(HasFailure());

    // The same steps from the commands alone, and wtype's own run: what the
    // binding's road is made of.
    std::vector<qint64> launcherDirect, appDirect, typing;
    for (int press = 1; press <= 5; ++press)
        for (const SwayApp::Launcher launcher : {SwayApp::Launcher::keyLauncher, SwayApp::Launcher::app}) {
            const int before = sinkVolumePercent().value_or(-1);
            const bool raise = launcher == SwayApp::Launcher::keyLauncher;
            QElapsedTimer clock;
            clock.start();
            ASSERT_EQ(app.key({raise ? "volume-up" : "volume-down"}, launcher), 0);
            ASSERT_TRUE(test::waitUntil(
                [&] { return (sinkVolumePercent().value_or(-1) - before) * (raise ? 1 : -1) > 0; }, 5000));
            (raise ? launcherDirect : appDirect).push_back(clock.elapsed());
            if (raise) {
                clock.restart();
                ASSERT_TRUE(typeKey("Shift_L"));
                typing.push_back(clock.elapsed());
            }
        }
    for (std::vector<qint64> *figures : {&launcherDirect, &appDirect, &typing})
        std::sort(figures->begin(), figures->end());
    std::printf("wtype → binding → sink changed: orvane-key median %lld ms (slowest %lld), orvane --key median %lld "
                "ms (slowest %lld); command → sink changed: orvane-key median %lld ms, orvane --key median %lld ms; "
                "wtype's own run: median %lld ms (of 5 each)\n",
                static_cast<long long>(launcherRoad[2]), static_cast<long long>(launcherRoad.back()),
                static_cast<long long>(appRoad[2]), static_cast<long long>(appRoad.back()),
                static_cast<long long>(launcherDirect[2]), static_cast<long long>(appDirect[2]),
                static_cast<long long>(typing[2]));
}

// Where the desktop offers the GlobalShortcuts portal (KDE Plasma), the app
// binds the media keys there beside the commands: the portal's Activated
// steps the sink. The portal is python3-dbusmock's, with our template, on
// the app's session bus.
TEST(WaylandEndToEnd, OnSwayThePortalsVolumeShortcutRaisesTheSink)
{
    REQUIRE_SWAY();
    if (!test::DBusMock::isAvailable())
        GTEST_SKIP() << "needs python3-dbusmock (scripts/setup.sh installs it)";
    test::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon";
    test::GlobalShortcutsPortalMock portal(bus);
    ASSERT_TRUE(portal.isRunning());
    QProcess::execute("pactl", {"set-sink-volume", "@DEFAULT_SINK@", "50%"});
    SwayApp app(launchedBefore, bus.address());
    ASSERT_TRUE(app.waitUntilListening()) << app.output();
    ASSERT_TRUE(test::waitUntil([&] { return app.logged("The desktop's shortcuts portal hands over the media keys"); }, 10000))
        << app.output();
    const auto calls = portal.bindCalls();
    ASSERT_FALSE(calls.empty());
    const auto &[session, ids] = calls.back();
    EXPECT_TRUE(ids.contains("volume-up") && ids.contains("volume-down") && ids.contains("mute"))
        << ids.join(",").toStdString();

    portal.press(session, "volume-up", true);
    portal.press(session, "volume-up", false);
    EXPECT_TRUE(test::waitUntil([] { return sinkVolumePercent() == 56; }, 5000))
        << "50% + 1/16: " << sinkVolumePercent().value_or(-1) << "; " << app.output();
    // The command road stays open beside it.
    EXPECT_EQ(app.key({"volume-down"}), 0);
    EXPECT_TRUE(test::waitUntil([] { return sinkVolumePercent() == 50; }, 5000)) << sinkVolumePercent().value_or(-1);
}

// sway tells its windows to the app: a window with a known app id in front
// is the frontmost app, and none is once it closed.
TEST(WaylandEndToEnd, OnSwayTheAppSeesTheFrontmostWindowsApp)
{
    REQUIRE_SWAY();
    SwayApp app(launchedBefore);
    ASSERT_TRUE(app.waitUntilListening()) << app.output();
    {
        test::TestWindowProcess window("org.orvane.FrontWindow");
        EXPECT_TRUE(test::waitUntil([&] { return app.logged("The frontmost app is now \"org.orvane.FrontWindow\""); }, 15000))
            << swayWindows().join("; ").toStdString() << "; " << app.output();
    }
    EXPECT_TRUE(test::waitUntil([&] { return app.logged("The frontmost app is now none"); }, 10000)) << app.output();
    EXPECT_FALSE(app.logged("The frontmost app is not known")) << app.output();
}

// A second launch (`orvane --settings`) opens the running app's settings
// window, an ordinary window of the compositor's.
TEST(WaylandEndToEnd, OnSwayASecondLaunchOpensTheSettingsWindow)
{
    REQUIRE_SWAY();
    SwayApp app(launchedBefore);
    ASSERT_TRUE(app.waitUntilListening()) << app.output();
    EXPECT_FALSE(swayWindows().join(" ").contains("orvane:")) << swayWindows().join("; ").toStdString();

    QProcess second;
    second.setProcessEnvironment(app.env);
    second.start(ORVANE_EXECUTABLE, {"--settings"});
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_TRUE(test::waitUntil([] { return swayWindows().join(" ").contains("orvane:"); }, 10000))
        << "a window of the app's on sway: " << swayWindows().join("; ").toStdString() << "; " << app.output();
}
