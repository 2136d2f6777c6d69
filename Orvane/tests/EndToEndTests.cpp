// The whole road on real services: the README's run command starts Orvane on
// the test script's X server and pulseaudio, XTest presses the volume-up key,
// and another X client watches the HUD window come and go.
#include "Loggable/FileLogSink.h"
#include "Platform/KeySource/tests/X11TestKeyboard.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "EndToEndSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <utility>

using namespace orvane;
using test::sinkVolumePercent;

namespace {

using Observer = test::X11Observer;
using test::logged;

// The README's run command in homes of its own, stopped with SIGTERM when
// it goes. A settings file, when given, is there before it starts.
class RunCommand {
public:
    explicit RunCommand(const QByteArray &settings)
    {
        QDir().mkpath(home.path() + "/runtime");
        QFile::setPermissions(home.path() + "/runtime",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QDir().mkpath(home.path() + "/config/Orvane");
        QFile file(home.path() + "/config/Orvane/com.plovix.Orvane.json");
        if (file.open(QIODevice::WriteOnly))
            file.write(settings);
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", home.path() + "/config");
        env.insert("XDG_STATE_HOME", home.path() + "/state");
        env.insert("XDG_RUNTIME_DIR", home.path() + "/runtime");
        run.setProcessEnvironment(env);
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

    // The README's run command, in homes of its own.
    QTemporaryDir home;
    QDir().mkpath(home.path() + "/runtime");
    QFile::setPermissions(home.path() + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString logs = home.path() + "/state/Orvane/logs";
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("XDG_STATE_HOME", home.path() + "/state");
    env.insert("XDG_RUNTIME_DIR", home.path() + "/runtime");
    QProcess run;
    run.setProcessEnvironment(env);
    run.setWorkingDirectory(ORVANE_SOURCE_DIR);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start("bash", {"scripts/run.sh"});
    ASSERT_TRUE(run.waitForStarted(5000));
    auto stop = qScopeGuard([&] {
        if (run.state() != QProcess::NotRunning) {
            ::kill(pid_t(run.processId()), SIGTERM);
            run.waitForFinished(10000);
        }
    });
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
