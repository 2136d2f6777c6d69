// The notch on the real app: Orvane started as it is, on the test script's X
// server and pulseaudio, XTest pressing its keys and another X client
// watching its window.
#include "Loggable/FileLogSink.h"
#include "Platform/KeySource/tests/X11TestKeyboard.h"
#include "Platform/Mpris/tests/TestPlayers.h"
#include "TestSupport/TestSupport.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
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
        // Into a file: a pipe nobody reads fills up and then blocks the app
        // (and the helper it starts) in the middle of a log line.
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.setStandardOutputFile(home.path() + "/output.txt");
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
    std::string output() const
    {
        QFile file(home.path() + "/output.txt");
        return file.open(QIODevice::ReadOnly) ? file.readAll().right(4000).toStdString() : std::string();
    }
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
    ASSERT_TRUE(app.waitUntilListening()) << app.output();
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
    // Without a compositor the window shows its whole shape, black where
    // nothing is drawn: the settled row inside the 200-wide body keeps off its
    // rounded bottom corners.
    const QRegion shape = x.visibleHUD();
    // Deep in each corner (its radius is 8): a pixel off either way is still
    // clear of the curve.
    for (const QPoint &corner : {QPoint(10, seen.bottom() - 1), QPoint(209, seen.bottom() - 1)}) {
        EXPECT_FALSE(shape.contains(panel.topLeft() + corner)) << "a rounded bottom corner at " << corner.x();
        EXPECT_EQ(shot.pixelColor(origin + corner), desktop) << "a rounded bottom corner at " << corner.x();
    }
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
QString mpvBusName()
{
    const QStringList names = QDBusConnection::sessionBus().interface()->registeredServiceNames().value();
    for (const QString &name : names)
        if (name.startsWith("org.mpris.MediaPlayer2.mpv"))
            return name;
    return QString();
}

QVariant playerProperty(const QString &player, const QString &property)
{
    QDBusMessage get
        = QDBusMessage::createMethodCall(player, "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties", "Get");
    get.setArguments({QStringLiteral("org.mpris.MediaPlayer2.Player"), property});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 5000);
    return reply.arguments().isEmpty() ? QVariant() : reply.arguments().first().value<QDBusVariant>().variant();
}

QString playbackStatus(const QString &player)
{
    return playerProperty(player, "PlaybackStatus").toString();
}

// mpv first names its track by the file name, then by its tags.
bool publishedArtist(const QString &player)
{
    QVariantMap metadata;
    playerProperty(player, "Metadata").value<QDBusArgument>() >> metadata;
    return metadata.contains("xesam:artist");
}

// What a picture of the now-playing view shows: the test cover's red and
// blue in its left third, light text right of it.
struct Seen {
    bool red = false, blue = false, light = false;
    bool all() const { return red && blue && light; }
};
Seen look(const QImage &img)
{
    Seen seen;
    for (int yy = 0; yy < img.height(); ++yy)
        for (int xx = 0; xx < img.width(); ++xx) {
            const QColor c = img.pixelColor(xx, yy);
            seen.red = seen.red || (xx < img.width() / 3 && c.red() > 150 && c.blue() < 80);
            seen.blue = seen.blue || (xx < img.width() / 3 && c.blue() > 150 && c.red() < 80);
            seen.light = seen.light || (xx > img.width() / 3 && c.lightness() > 200);
        }
    return seen;
}

// The real app with its helper, then mpv playing a tagged track with a cover
// on the session bus, once mpv has published the tags.
class NowPlayingEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.ok());
        if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("PULSE_SERVER") || x.compositorRuns())
            GTEST_SKIP() << "needs the X server (without a compositor) and pulseaudio that scripts/test.sh starts";
        if (!test::MpvPlayer::isAvailable())
            GTEST_SKIP() << "needs mpv and mpv-mpris";
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "needs the session bus that scripts/test.sh starts";
        ASSERT_EQ(QProcess::execute("xsetroot", {"-solid", desktop.name()}), 0);
        x.movePointerTo(0, 600);
        ASSERT_TRUE(test::writeTestTrack(music.filePath("one.mp3"),
                                         {"Evening Tide", "The Testers", "Album", 60, test::testCover()}));
    }
    void TearDown() override { QProcess::execute("xsetroot", {"-solid", "black"}); }

    void startPlaying(const QByteArray &settings)
    {
        app = std::make_unique<App>(settings);
        ASSERT_TRUE(app->waitUntilListening()) << app->output();
        ASSERT_TRUE(test::waitUntil([&] { return app->logged("Connected to "); }, 10000))
            << "the app reaches its helper";
        mpv = std::make_unique<test::MpvPlayer>(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"),
                                                music.filePath("one.mp3"));
        ASSERT_TRUE(mpv->isRunning());
        ASSERT_TRUE(test::waitUntil([&] { return !(player = mpvBusName()).isEmpty() && publishedArtist(player); }, 10000));
    }

    // Waits until the HUD window's shape within `area` stood still for a
    // moment and `fits` it; returns its bounding rectangle then.
    QRect settledShape(const QRect &area, const std::function<bool(const QRect &)> &fits)
    {
        QRect shape;
        QElapsedTimer unchanged;
        unchanged.start();
        const bool settled = test::waitUntil(
            [&] {
                if (const QRect now = (x.visibleHUD() & area).boundingRect(); now != shape) {
                    shape = now;
                    unchanged.restart();
                }
                return unchanged.elapsed() >= 300 && fits(shape);
            },
            20000);
        return settled ? shape : QRect();
    }

    Observer x;
    QTemporaryDir music;
    std::unique_ptr<App> app;
    std::unique_ptr<test::MpvPlayer> mpv;
    QString player;
};
} // namespace

// What mpv plays on the session bus reaches the real app through its helper:
// the notch bar opens at the top centre with the artwork and the title, the
// volume HUD shows with it when asked to, a click on the bar's play/pause
// button pauses mpv, and the bar closes after the hide delay.
TEST_F(NowPlayingEndToEnd, WhatMpvPlaysOpensTheNotchBarAndItsButtonPausesIt)
{
    startPlaying(R"({"hasLaunchedBefore": true, "lastInstalledVersion": "3.7.0", "nowPlayingUseScriptingBridge": false,
                    "nowPlayingHideDelay": 3.0, "showOnNowPlayingShow": true})");
    if (HasFatalFailure())
        return;
    const int screenWidth = x.screen()->width_in_pixels;
    const QRect topBand(0, 0, screenWidth, 200);
    const QRect bar = settledShape(topBand, [&](const QRect &r) {
        return r.top() == 0 && r.width() > 200 && r.height() > 60 && std::abs(r.center().x() - screenWidth / 2) <= 2;
    });
    ASSERT_FALSE(bar.isNull()) << "the notch bar at the top centre; " << mpv->output().toStdString();
    EXPECT_TRUE(app->logged("Now playing is shown for 3 s"));
    // In the same window further down.
    EXPECT_TRUE(test::waitUntil([&] { return (x.visibleHUD() - topBand).boundingRect().bottom() > 800; }, 5000))
        << "the volume HUD shows with now playing";

    const auto [shot, settled] = x.stillPicture(
        bar, [](const QImage &img) { return look(img).all(); }, 5000);
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(screenshotDir() + "/now-playing-real-app.png"));
    const Seen seen = look(shot);
    EXPECT_TRUE(seen.red && seen.blue) << "the cover in the bar";
    EXPECT_TRUE(seen.light) << "the title and artist";

    // The play/pause button: the rightmost light pixels of the bar's middle
    // row. The volume HUD in front of the bar in the window lets the pointer
    // through to it.
    QPoint button;
    for (int xx = shot.width() - 1; xx > shot.width() / 2 && button.isNull(); --xx)
        for (int dy = -6; dy <= 6 && button.isNull(); ++dy)
            if (shot.pixelColor(xx, shot.height() / 2 + dy).lightness() > 200)
                button = bar.topLeft() + QPoint(xx - 2, shot.height() / 2 + dy);
    ASSERT_FALSE(button.isNull()) << "the pause button";
    ASSERT_EQ(playbackStatus(player), "Playing");
    ASSERT_EQ(QProcess::execute("xdotool",
                                {"mousemove", QString::number(button.x()), QString::number(button.y()), "click", "1"}),
              0);
    EXPECT_TRUE(test::waitUntil([&] { return playbackStatus(player) == "Paused"; }, 5000)) << "the click paused mpv";
    EXPECT_TRUE(app->logged("Pointer entered the notch"));

    // Away from the bar it closes after the hide delay.
    x.movePointerTo(0, 600);
    EXPECT_TRUE(test::waitUntil([&] { return x.visibleHUD().isEmpty(); }, 10000)) << "the bar closes";
}

// With the classic style the panel shows at the position the settings give
// (bottom left here), whole, with the artwork and the text, and goes after
// the hide delay.
TEST_F(NowPlayingEndToEnd, WithTheClassicStyleThePanelShowsAtTheConfiguredPosition)
{
    startPlaying(R"({"hasLaunchedBefore": true, "lastInstalledVersion": "3.7.0", "nowPlayingUseScriptingBridge": false,
                    "nowPlayingHideDelay": 2.0, "nowPlayingDisplayPosition": "Bottom Left",
                    "nowPlayingTheme": "{\"all\":{\"_0\":{\"classic\":{}}}}"})");
    if (HasFatalFailure())
        return;
    const int width = x.screen()->width_in_pixels, height = x.screen()->height_in_pixels;
    const QRect panel = settledShape(QRect(0, 0, width, height), [&](const QRect &r) {
        return r.width() > 150 && r.height() > 40 && r.right() < width / 3 && r.top() > height * 2 / 3;
    });
    ASSERT_FALSE(panel.isNull()) << "the panel in the bottom-left corner; "
                                 << rectText(x.visibleHUD().boundingRect()).toStdString();
    const auto [shot, settled] = x.stillPicture(
        panel, [](const QImage &img) { return look(img).all(); }, 5000);
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(screenshotDir() + "/now-playing-classic-real-app.png"));
    const Seen seen = look(shot);
    EXPECT_TRUE(seen.red && seen.blue) << "the cover in the panel";
    // The light panel with dark text, whole: its right end clear of the
    // text, and its rounded corners on the desktop, not on black margins (no
    // compositing manager draws the shadow).
    int textAtTheRightEnd = 0;
    for (int yy = shot.height() / 4; yy < shot.height() * 3 / 4; ++yy)
        for (int xx = shot.width() - 12; xx < shot.width() - 2; ++xx)
            textAtTheRightEnd += shot.pixelColor(xx, yy).lightness() < 60 ? 1 : 0;
    EXPECT_EQ(textAtTheRightEnd, 0) << "the panel holds its text";
    for (const QPoint corner : {QPoint(0, 0), QPoint(shot.width() - 1, 0), QPoint(0, shot.height() - 1),
                                QPoint(shot.width() - 1, shot.height() - 1)})
        EXPECT_EQ(shot.pixelColor(corner), desktop) << corner.x() << "," << corner.y();

    EXPECT_TRUE(test::waitUntil([&] { return x.visibleHUD().isEmpty(); }, 10000)) << "the panel goes";
}

namespace {
// A window of the test's own at the top of the screen, under where the
// notch's zone goes; it records the left clicks that reach it.
class ClickRecorder {
public:
    explicit ClickRecorder(const QRect &r) : c(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        window = xcb_generate_id(c);
        const uint32_t values[] = {screen->white_pixel, 1, XCB_EVENT_MASK_BUTTON_PRESS};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, qint16(r.x()), qint16(r.y()),
                          quint16(r.width()), quint16(r.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(c, window);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    ~ClickRecorder() { xcb_disconnect(c); }
    // The clicks that arrived since the last call.
    int takeClicks()
    {
        int n = 0;
        while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
            n += (e->response_type & ~0x80) == XCB_BUTTON_PRESS ? 1 : 0;
            std::free(e);
        }
        return n;
    }

    xcb_connection_t *c;
    xcb_window_t window = 0;
};

void clickAt(const Observer &x, int px, int py)
{
    x.movePointerTo(px, py);
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}
} // namespace

// No screen here has a notch: each one's virtual notch takes the pointer in a
// zone at its top centre, only while a notch hover or click setting is on,
// and nowhere else.
TEST(NotchEndToEnd, TheVirtualNotchTakesHoverAndClicksInItsZoneAndNothingBesideIt)
{
    Observer x;
    REQUIRE_DESKTOP(x);
    x.movePointerTo(0, 600);
    const int centre = x.screen()->width_in_pixels / 2;
    ClickRecorder below(QRect(centre - 300, 0, 600, 40));
    ASSERT_FALSE(xcb_connection_has_error(below.c));

    // The click setting alone (on by default): the pointer's way in and its
    // click come together, and the click counts.
    App app(R"({"notchShowOnHover":false})");
    ASSERT_TRUE(app.waitUntilListening()) << app.output();
    ASSERT_TRUE(test::waitUntil([&] { return app.logged("Notch zones: 1"); }, 5000)) << app.output();
    clickAt(x, centre, 5);
    EXPECT_TRUE(test::waitUntil([&] { return app.logged("Clicked inside notch"); }, 5000));
    EXPECT_EQ(below.takeClicks(), 0) << "the zone took the click";

    // Beside the zone the click reaches the window beneath.
    clickAt(x, centre - 150, 5);
    EXPECT_TRUE(test::waitUntil([&] { return below.takeClicks() == 1; }, 5000));
    clickAt(x, centre, 30);
    EXPECT_TRUE(test::waitUntil([&] { return below.takeClicks() == 1; }, 5000)) << "below the zone, too";

    // Hover on: entering the zone is the pointer on the notch.
    x.movePointerTo(0, 600);
    QFile settings(app.home.path() + "/config/Orvane/com.plovix.Orvane.json");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(R"({"notchShowOnHover":true})");
    settings.close();
    x.movePointerTo(centre, 5);
    EXPECT_TRUE(test::waitUntil([&] { return app.logged("Pointer entered the notch zone"); }, 5000));

    // Both off: no zone, the click beneath the notch is the window's.
    x.movePointerTo(0, 600);
    below.takeClicks();
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(R"({"notchShowOnHover":false,"nowPlayingShowOnClickInNotch":false})");
    settings.close();
    ASSERT_TRUE(test::waitUntil([&] { return app.logged("Notch zones: 0"); }, 5000));
    clickAt(x, centre, 5);
    EXPECT_TRUE(test::waitUntil([&] { return below.takeClicks() == 1; }, 5000));
}
