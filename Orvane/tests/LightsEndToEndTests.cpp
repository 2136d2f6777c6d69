// The lights' whole road on the real app: umockdev's /sys holds a panel
// backlight and a keyboard light, logind (python3-dbusmock) on a private
// system bus writes them as the real one does, and Orvane, started unchanged
// on the test script's X server, takes XTest's brightness keys. Another X
// client watches the HUD and keeps its picture. On a machine with no light
// at all the brightness keys stay with the desktop.
#include "EndToEndSupport.h"

#include "Platform/Backlight/tests/LogindMock.h"
#include "Platform/Backlight/tests/SysfsTestBed.h"
#include "Platform/KeySource/tests/X11TestKeyboard.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

using namespace orvane;
using test::logged;

namespace {

constexpr int panelMax = 1600, keyboardMax = 3;

// The app in homes of its own, seeing the test bed's /sys (it inherits
// umockdev's preload) and the private bus as its system and session bus.
class LightsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs the X server that scripts/test.sh starts";
        if (QString why = test::SysfsTestBed::unavailableReason(); !why.isEmpty())
            GTEST_SKIP() << qPrintable(why);
        ASSERT_TRUE(x.ok());
        ASSERT_TRUE(keyboard.isConnected());
        if (x.compositorRuns())
            GTEST_SKIP() << "a compositing manager runs on this display; the test script's Xvfb has none";
        bed = std::make_unique<test::SysfsTestBed>();
        if (withLights) {
            panel = bed->addDevice("backlight", "intel_backlight",
                                   {{"brightness", "800"}, {"max_brightness", QString::number(panelMax)}, {"type", "raw"}});
            light = bed->addDevice("leds", "tpacpi::kbd_backlight",
                                   {{"brightness", "1"}, {"max_brightness", QString::number(keyboardMax)}});
        }
        // After the bed: logind writes into the one there when it starts.
        if (QString why = logind.start("c7"); !why.isEmpty())
            GTEST_SKIP() << qPrintable(why);
        x.movePointerTo(0, 0);
    }

    // The keys of the tap once it has settled: both kinds of light keys.
    static bool takesTheLightKeys(const QString &tap)
    {
        return tap.contains("brightnessUp") && tap.contains("keyboardBrightnessUp");
    }
    void startApp(const std::function<bool(const QString &tap)> &settledOn = takesTheLightKeys)
    {
        QDir().mkpath(home.path() + "/runtime");
        QFile::setPermissions(home.path() + "/runtime",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", home.path() + "/config");
        env.insert("XDG_STATE_HOME", home.path() + "/state");
        env.insert("XDG_RUNTIME_DIR", home.path() + "/runtime");
        env.insert("XDG_SESSION_ID", "c7");
        env.insert("DBUS_SYSTEM_BUS_ADDRESS", bus.address());
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(ORVANE_EXECUTABLE, {});
        ASSERT_TRUE(app.waitForStarted(5000));
        // The tap is rebuilt as each model subscribes and as the permission
        // is confirmed, and a key pressed while it is rebuilt goes to the
        // desktop: ready once it takes the keys asked for and has not been
        // rebuilt for a second.
        qsizetype rebuilds = 0;
        QElapsedTimer sinceRebuild;
        const auto tapSettled = [&] {
            QStringList taps;
            for (const auto &e : FileLogSink::readEntries(logs()))
                if (e.message.startsWith("Listening to keyboard keys"))
                    taps << e.message;
            if (taps.size() != std::exchange(rebuilds, taps.size()))
                sinceRebuild.start();
            return !taps.isEmpty() && settledOn(taps.last()) && sinceRebuild.elapsed() > 1000;
        };
        ASSERT_TRUE(test::waitUntil(tapSettled, 30000)) << app.readAll().toStdString();
    }
    void TearDown() override
    {
        if (HasFailure())
            for (const auto &e : FileLogSink::readEntries(logs()))
                std::fprintf(stderr, "app log: %s\n", qPrintable(e.message));
        if (app.state() != QProcess::NotRunning) {
            ::kill(pid_t(app.processId()), SIGTERM);
            app.waitForFinished(10000);
        }
    }
    QString logs() const { return home.path() + "/state/Orvane/logs"; }
    int raw(const QString &device) const { return bed->attribute(device, "brightness").trimmed().toInt(); }

    // A short press (with Control held when asked), the HUD that maps for
    // it, and its picture once the grow-in has settled: the 200 × 40 pill at
    // the bottom centre with some of it filled, on the desktop's colour.
    QImage pressAndPicture(quint32 key, bool control, const QString &name)
    {
        if (control)
            keyboard.press(test::Keysym::controlL);
        keyboard.press(key);
        keyboard.release(key);
        if (control)
            keyboard.release(test::Keysym::controlL);
        return settledPicture(name);
    }
    // The HUD that maps, once its grow-in has settled (see pressAndPicture).
    QImage settledPicture(const QString &name)
    {
        const int width = x.screen()->width_in_pixels, height = x.screen()->height_in_pixels;
        const QRect pill(width / 2 - 100, height - 10 - 40, 200, 40);
        EXPECT_TRUE(test::waitUntil([&] { return x.visibleHUD().boundingRect() == pill; }, 5000))
            << "the window's shape is the pill's";
        const QRect area = pill.adjusted(-90, -60, 90, 10) & QRect(0, 0, width, height);
        origin = pill.topLeft() - area.topLeft();
        const auto [shot, still] = x.stillPicture(
            area, [&](const QImage &s) { return s.pixelColor(origin + QPoint(60, 20)).lightness() > 180; }, 3000);
        const QString outDir
            = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR", QDir::current().absoluteFilePath("test-output"));
        QDir().mkpath(outDir);
        EXPECT_TRUE(shot.save(outDir + "/" + name));
        EXPECT_TRUE(still) << "a still pill with a light fill; the last picture is " << outDir.toStdString() << "/"
                           << name.toStdString();
        for (const QPoint &outside : {QPoint(100, -3), QPoint(-3, 20), QPoint(203, 20), QPoint(100, 43)})
            EXPECT_EQ(shot.pixelColor(origin + outside), desktop) << outside.x() << "," << outside.y();
        return shot;
    }
    // How many pixels of two pictures of one size differ clearly in lightness.
    static int differingPixels(const QImage &a, const QImage &b)
    {
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x0 = 0; x0 < a.width(); ++x0)
                n += std::abs(a.pixelColor(x0, y).lightness() - b.pixelColor(x0, y).lightness()) > 40;
        return n;
    }
    // The glyph's square at the pill's left end.
    QImage glyph(const QImage &shot) const { return shot.copy(QRect(origin + QPoint(8, 5), QSize(34, 30))); }

    bool withLights = true;
    const QColor desktop{0x3a, 0x5a, 0x7a};
    test::X11Observer x;
    test::X11TestKeyboard keyboard;
    test::PrivateBus bus;
    std::unique_ptr<test::SysfsTestBed> bed;
    test::LogindMock logind{bus};
    QString panel, light;
    QTemporaryDir home;
    QProcess app;
    QPoint origin;
};

} // namespace

TEST_F(LightsEndToEnd, BrightnessKeysStepThePanelAndControlTheKeyboardLightEachWithItsGlyph)
{
    // A coloured desktop, so that what the HUD window covers shows as a user sees it.
    ASSERT_EQ(QProcess::execute("xsetroot", {"-solid", desktop.name()}), 0) << "xsetroot (x11-xserver-utils)";
    auto blackDesktop = qScopeGuard([] { QProcess::execute("xsetroot", {"-solid", "black"}); });
    startApp();
    EXPECT_TRUE(x.visibleHUD().isEmpty()) << "the window starts ordered out";

    // The panel: half bright, one press up is 1/16 of its range more, written
    // through logind's session.
    const QImage sun = pressAndPicture(test::Keysym::brightnessUp, false, "brightness-hud.png");
    EXPECT_TRUE(test::waitUntil([&] { return raw(panel) == 800 + panelMax / 16; }, 5000)) << raw(panel);
    EXPECT_EQ(logind.brightnessCalls(), QStringList{"backlight intel_backlight 900"});
    EXPECT_EQ(raw(light), 1) << "the keyboard light is left alone";
    ASSERT_TRUE(test::waitUntil([&] { return x.visibleHUD().isEmpty(); }, 8000)) << "hidden after the release";

    // Control with the same key: the keyboard light, one of its three levels up.
    const QImage keys = pressAndPicture(test::Keysym::brightnessUp, true, "keyboard-backlight-hud.png");
    EXPECT_TRUE(test::waitUntil([&] { return raw(light) == 2; }, 5000)) << raw(light);
    EXPECT_EQ(raw(panel), 900) << "the panel is left alone";
    EXPECT_EQ(logind.brightnessCalls().value(1), "leds tpacpi::kbd_backlight 2");
    ASSERT_TRUE(test::waitUntil([&] { return x.visibleHUD().isEmpty(); }, 8000)) << "hidden after the release";

    // xdotool's chord lets go of Control before the key: the release is still
    // the keyboard light's, and its HUD is the one that shows.
    ASSERT_EQ(QProcess::execute("xdotool", {"key", "ctrl+XF86MonBrightnessDown"}), 0) << "xdotool is installed";
    const QImage chord = settledPicture("keyboard-backlight-hud-xdotool.png");
    EXPECT_TRUE(test::waitUntil([&] { return raw(light) == 1; }, 5000)) << raw(light);
    EXPECT_EQ(raw(panel), 900) << "the panel is left alone";
    EXPECT_LT(differingPixels(glyph(chord), glyph(keys)), differingPixels(glyph(chord), glyph(sun)))
        << "the keyboard light's glyph, not the sun";

    // Each HUD draws its own glyph where the volume HUD has its speaker.
    EXPECT_NE(glyph(sun), glyph(keys)) << "the sun and the keyboard differ";
    for (const QImage &shot : {sun, keys}) {
        const int fill = shot.pixelColor(origin + QPoint(60, 20)).lightness();
        const QImage g = glyph(shot);
        int dark = 0;
        for (int y = 0; y < g.height(); ++y)
            for (int x0 = 0; x0 < g.width(); ++x0)
                dark += g.pixelColor(x0, y).lightness() < fill - 50;
        EXPECT_GT(dark, 20) << "a glyph darker than the light fill";
    }
}

// A machine where nothing can change the screen's brightness: no backlight
// in /sys and no I2C devices for DDC/CI. The app leaves the brightness keys
// to the desktop (another client gets them) and says why.
class NoBacklightEndToEnd : public LightsEndToEnd {
protected:
    void SetUp() override
    {
        withLights = false;
        LightsEndToEnd::SetUp();
    }
};

TEST_F(NoBacklightEndToEnd, TheBrightnessKeysStayWithTheDesktop)
{
    const QRegularExpression brightnessKey("\\bbrightness(Up|Down)\\b");
    startApp([&](const QString &tap) { return tap.contains("volumeUp") && !tap.contains(brightnessKey); });
    EXPECT_TRUE(logged(logs(), "No display's brightness can change; the brightness keys stay with the desktop"));

    // Another client, the focused window, gets the key the app left alone.
    ASSERT_TRUE(keyboard.openFocusedWindow());
    keyboard.tap(test::Keysym::brightnessUp);
    const quint8 code = keyboard.keycode(test::Keysym::brightnessUp);
    ASSERT_NE(code, 0);
    const auto keys = keyboard.windowKeys();
    EXPECT_NE(std::find(keys.begin(), keys.end(), test::X11TestKeyboard::WindowKey{true, code}), keys.end())
        << "the desktop's window did not get brightnessUp";
    EXPECT_TRUE(x.visibleHUD().isEmpty()) << "no empty bar for a key the app does not take";
}
