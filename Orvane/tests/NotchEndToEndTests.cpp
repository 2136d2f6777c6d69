// The notch on the real app: Orvane started as it is, on the test script's X
// server and pulseaudio, XTest pressing its keys and another X client
// watching its window.
#include "Loggable/FileLogSink.h"
#include "Platform/KeySource/tests/X11TestKeyboard.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "EndToEndSupport.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace orvane;

namespace {

using Observer = test::X11Observer;
using test::logged;

const QColor desktop(0x3a, 0x5a, 0x7a);

// The app in homes of its own, with a settings file there before it starts;
// SIGTERM when it goes.
class App {
public:
    explicit App(const QByteArray &settings)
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
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(ORVANE_EXECUTABLE, {});
    }
    ~App()
    {
        if (run.state() != QProcess::NotRunning) {
            ::kill(pid_t(run.processId()), SIGTERM);
            if (!run.waitForFinished(10000))
                run.kill();
        }
    }
    QString logs() const { return home.path() + "/state/Orvane/logs"; }
    bool logged(const QString &message) const { return test::logged(logs(), message); }
    bool waitUntilListening()
    {
        return run.waitForStarted(5000)
            && test::waitUntil([&] { return logged("Following the audio server's default output device"); }, 60000)
            && test::waitUntil([&] { return logged("Listening to keyboard keys"); }, 10000);
    }
    int countLogged(const QString &message) const
    {
        int n = 0;
        for (const auto &e : FileLogSink::readEntries(logs()))
            n += e.message.startsWith(message) ? 1 : 0;
        return n;
    }

    QTemporaryDir home;
    QProcess run;
};

QString screenshotDir()
{
    const QString dir = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR", QDir::current().absoluteFilePath("test-output"));
    QDir().mkpath(dir);
    return dir;
}

// Skips unless the test script's X server (without a compositor) and
// pulseaudio are there; paints the desktop so that the HUD shows against it.
#define REQUIRE_DESKTOP(x)                                                                                             \
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("PULSE_SERVER"))                         \
        GTEST_SKIP() << "needs the X server and pulseaudio that scripts/test.sh starts";                               \
    ASSERT_TRUE((x).ok());                                                                                             \
    if ((x).compositorRuns())                                                                                          \
        GTEST_SKIP() << "a compositing manager runs on this display; the test script's Xvfb has none";                 \
    ASSERT_EQ(QProcess::execute("xsetroot", {"-solid", desktop.name()}), 0) << "xsetroot (x11-xserver-utils)";         \
    auto blackDesktop = qScopeGuard([] { QProcess::execute("xsetroot", {"-solid", "black"}); })

QString rectText(const QRect &r)
{
    return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

} // namespace

// The Notch theme on a screen without a notch: the virtual notch at the top
// centre grows into a black panel holding the volume row, the pointer on it
// is announced, and it shrinks back and goes once the HUD hides.
TEST(NotchEndToEnd, WithTheNotchThemeAVolumeKeyGrowsTheVirtualNotchAtTheTopCentreAndItShrinksBack)
{
    Observer x;
    REQUIRE_DESKTOP(x);
    test::X11TestKeyboard keyboard;
    ASSERT_TRUE(keyboard.isConnected());
    x.movePointerTo(0, 600);

    App app(R"({"theme":"{\"all\":{\"_0\":\"notch\"}}"})");
    ASSERT_TRUE(app.waitUntilListening()) << app.run.readAll().toStdString();
    const int screenWidth = x.screen()->width_in_pixels;
    const QRect area(screenWidth / 2 - 200, 0, 400, 120);
    const QString outDir = screenshotDir();
    EXPECT_TRUE(x.grab(area).save(outDir + "/notch-collapsed.png"));
    EXPECT_TRUE(x.visibleHUD().isEmpty()) << "the closed virtual notch shows nothing";

    keyboard.press(test::Keysym::volumeUp);
    keyboard.release(test::Keysym::volumeUp);
    // The row (200 wide, 35 high) below the 0 × 12 notch, in an outline
    // whose ears flare out 5 points on either side, at the top edge.
    QRect seen;
    const auto open = [&] {
        seen = x.visibleHUD().boundingRect();
        return seen.top() == 0 && seen.height() == 47 && seen.width() >= 206 && seen.width() <= 212
            && std::abs(seen.center().x() - screenWidth / 2) <= 1;
    };
    ASSERT_TRUE(test::waitUntil(open, 5000)) << "the open panel's shape; last seen " << rectText(seen).toStdString();
    const QRect panel(screenWidth / 2 - 110, 0, 220, 47);
    const QPoint origin = panel.topLeft() - area.topLeft();
    const auto [shot, settled] = x.stillPicture(
        area, [&](const QImage &img) { return img.pixelColor(origin + QPoint(110, 6)) == QColor(Qt::black); }, 3000);
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(outDir + "/notch-open.png"));
    ASSERT_TRUE(settled) << "a still, black panel; the last picture is " << outDir.toStdString() << "/notch-open.png";
    EXPECT_EQ(shot.pixelColor(origin + QPoint(215, 40)), desktop) << "the bottom corners are rounded";
    EXPECT_EQ(shot.pixelColor(origin + QPoint(110, 60)), desktop) << "nothing below the panel";
    // The row's fill: light pixels on the black.
    bool light = false;
    for (int xx = 40; xx < 200 && !light; ++xx)
        light = shot.pixelColor(origin + QPoint(xx, 12 + 15)).lightness() > 120;
    EXPECT_TRUE(light) << "the volume row in the panel";

    // The pointer onto the notch.
    x.movePointerTo(screenWidth / 2, 27);
    EXPECT_TRUE(test::waitUntil([&] { return app.logged("Pointer entered the notch"); }, 5000))
        << "mouseInsideNotch is posted when the pointer enters";
    x.movePointerTo(0, 600);
    EXPECT_TRUE(test::waitUntil([&] { return app.logged("Pointer left the notch"); }, 5000));

    // The HUD hides: the panel shrinks back into the notch and the window goes.
    const int orderedOut = app.countLogged("Ordering out");
    ASSERT_TRUE(test::waitUntil([&] { return x.visibleHUD().isEmpty(); }, 8000));
    EXPECT_TRUE(test::waitUntil([&] { return app.countLogged("Ordering out") > orderedOut; }, 5000));
}
