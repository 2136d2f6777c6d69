// The notch and now playing on the real app: Orvane started as it is, on the
// test script's X server and pulseaudio, XTest pressing its keys and another
// X client watching its window; now playing with the real helper beside the
// app and mpv on a private session bus.
#include "Loggable/FileLogSink.h"
#include "Platform/KeySource/tests/X11TestKeyboard.h"
#include "Platform/MediaRemote/tests/TestPlayers.h"
#include "TestSupport/DBusMock.h"
#include "TestSupport/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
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

// The app in homes of its own, with a settings file there before it starts,
// on the session bus given (or the environment's); SIGTERM when it goes.
class App {
public:
    explicit App(const QByteArray &settings, const QString &sessionBus = {})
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
        if (!sessionBus.isEmpty())
            env.insert("DBUS_SESSION_BUS_ADDRESS", sessionBus);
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

namespace {
// mpv's MPRIS name on the bus, once its plugin has taken one.
QString mpvName(QDBusConnection bus)
{
    const QStringList names = bus.interface() ? bus.interface()->registeredServiceNames().value() : QStringList();
    for (const QString &name : names)
        if (name.startsWith(QLatin1String("org.mpris.MediaPlayer2.mpv")))
            return name;
    return {};
}
} // namespace

// A track change on the system's player (mpv, read by the real helper)
// reveals now playing, which says so with "nowPlayingIsShown"; with
// "showOnNowPlayingShow" on, the volume HUD comes along for the hide delay.
TEST(NowPlayingEndToEnd, ATrackChangeRevealsNowPlayingAndTheVolumeHUDFollowsForTheHideDelay)
{
    Observer x;
    REQUIRE_DESKTOP(x);
    if (!test::MpvPlayer::isAvailable())
        GTEST_SKIP() << "mpv and mpv-mpris are not installed (scripts/setup.sh installs them)";
    test::PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "no dbus-daemon";
    x.movePointerTo(0, 600);
    QTemporaryDir music;
    const QString first = music.filePath("first.mp3"), second = music.filePath("second.mp3");
    ASSERT_TRUE(test::writeTestTrack(first, {"First Title", "Artist", "Album", 30, test::testCover()}));
    ASSERT_TRUE(test::writeTestTrack(second, {"Second Title", "Artist", "Album", 30, test::testCover()}));

    App app(R"({"showOnNowPlayingShow":true,"nowPlayingShowOnChange":2})", bus.address());
    ASSERT_TRUE(app.waitUntilListening()) << app.run.readAll().toStdString();
    test::MpvPlayer mpv(bus.address(), first, {second});
    ASSERT_TRUE(mpv.isRunning());
    QString name;
    ASSERT_TRUE(test::waitUntil([&] { return !(name = mpvName(bus.connection())).isEmpty(); }, 15000));
    // Playing reveals it first; it hides after the 2 s hide delay.
    ASSERT_TRUE(test::waitUntil([&] { return app.logged("Now playing is shown for 2 s"); }, 20000))
        << "the helper's item reaches the app's model";
    ASSERT_TRUE(test::waitUntil([&] { return app.logged("Now playing is shown for 0 s"); }, 10000));
    const int shown = app.countLogged("Now playing is shown for 2 s");
    ASSERT_TRUE(test::waitUntil([&] { return x.visibleHUD().isEmpty(); }, 8000));

    // The next track.
    QDBusMessage next
        = QDBusMessage::createMethodCall(name, "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player", "Next");
    ASSERT_EQ(bus.connection().call(next, QDBus::Block, 5000).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(test::waitUntil([&] { return app.countLogged("Now playing is shown for 2 s") > shown; }, 10000))
        << "the track change reveals now playing";

    // The volume pill at the bottom centre, for the hide delay.
    const int screenWidth = x.screen()->width_in_pixels, screenHeight = x.screen()->height_in_pixels;
    const QPoint pill(screenWidth / 2, screenHeight - 30);
    ASSERT_TRUE(test::waitUntil([&] { return x.visibleHUD().contains(pill); }, 5000)) << "the volume HUD follows";
    QElapsedTimer shownFor;
    shownFor.start();
    EXPECT_TRUE(x.visibleHUD().boundingRect().top() == 0) << "with now playing open in the notch";
    ASSERT_TRUE(test::waitUntil([&] { return !x.visibleHUD().contains(pill); }, 8000));
    EXPECT_GE(shownFor.elapsed(), 1500);
    EXPECT_LE(shownFor.elapsed(), 4500);
}
