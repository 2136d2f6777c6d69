// The whole road on real services: the README's run command starts Orvane on
// the test script's X server and pulseaudio, XTest presses the volume-up key,
// and another X client watches the HUD window come and go.
#include "Loggable/FileLogSink.h"
#include "Platform/KeySource/tests/X11TestKeyboard.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRegion>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "XcbReply.h"

#include <gtest/gtest.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <utility>

using namespace orvane;

namespace {

using test::Reply;

// Another X client that looks at Orvane's windows.
class Observer {
public:
    Observer() : c(xcb_connect(nullptr, nullptr)) {}
    ~Observer() { xcb_disconnect(c); }
    bool ok() const { return !xcb_connection_has_error(c); }
    xcb_screen_t *screen() const { return xcb_setup_roots_iterator(xcb_get_setup(c)).data; }

    // The shape of the first viewable override-redirect window that covers
    // the screen (a HUD window), in root coordinates; empty when none shows.
    QRegion visibleHUD() const
    {
        Reply tree(xcb_query_tree_reply(c, xcb_query_tree(c, screen()->root), nullptr));
        if (!tree)
            return {};
        const xcb_window_t *children = xcb_query_tree_children(tree.p);
        for (int i = 0; i < xcb_query_tree_children_length(tree.p); ++i) {
            const xcb_window_t w = children[i];
            Reply attrs(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
            Reply geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
            if (!attrs || !geometry || !attrs->override_redirect || attrs->map_state != XCB_MAP_STATE_VIEWABLE
                || geometry->width != screen()->width_in_pixels)
                continue;
            Reply rects(xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, w, XCB_SHAPE_SK_BOUNDING), nullptr));
            if (!rects)
                continue;
            QRegion shape;
            const xcb_rectangle_t *r = xcb_shape_get_rectangles_rectangles(rects.p);
            for (int k = 0; k < xcb_shape_get_rectangles_rectangles_length(rects.p); ++k)
                shape += QRect(r[k].x, r[k].y, r[k].width, r[k].height);
            shape &= QRect(0, 0, geometry->width, geometry->height);
            if (!shape.isEmpty())
                return shape.translated(geometry->x, geometry->y);
        }
        return {};
    }

    // Out of the way: a pointer resting on the HUD would keep it up.
    void movePointerTo(int x, int y) const
    {
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen()->root, qint16(x), qint16(y), 0);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

    bool compositorRuns() const
    {
        static const char name[] = "_NET_WM_CM_S0";
        Reply atom(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr));
        Reply owner(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom ? atom->atom : XCB_NONE), nullptr));
        return owner && owner->owner != XCB_NONE;
    }

    QImage grab(const QRect &area) const
    {
        Reply image(xcb_get_image_reply(c,
                                        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen()->root, area.x(), area.y(),
                                                      area.width(), area.height(), ~0u),
                                        nullptr));
        if (!image || image->depth != 24)
            return {};
        const QImage view(xcb_get_image_data(image.p), area.width(), area.height(), area.width() * 4, QImage::Format_RGB32);
        return view.copy();
    }

private:
    xcb_connection_t *c;
};

std::optional<int> sinkVolumePercent()
{
    QProcess pactl;
    pactl.start("pactl", {"get-sink-volume", "@DEFAULT_SINK@"});
    if (!pactl.waitForFinished(5000) || pactl.exitCode() != 0)
        return std::nullopt;
    const auto m = QRegularExpression("(\\d+)%").match(QString::fromUtf8(pactl.readAllStandardOutput()));
    return m.hasMatch() ? std::optional<int>(m.captured(1).toInt()) : std::nullopt;
}

bool logged(const QString &folder, const QString &message)
{
    for (const auto &e : FileLogSink::readEntries(folder))
        if (e.message.startsWith(message))
            return true;
    return false;
}

// The README's run command in homes of its own, stopped with SIGTERM when
// it goes. A settings file, when given, is there before it starts.
class RunCommand {
public:
    explicit RunCommand(const QByteArray &settings = {})
    {
        QDir().mkpath(home.path() + "/runtime");
        QFile::setPermissions(home.path() + "/runtime",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (!settings.isEmpty()) {
            QDir().mkpath(home.path() + "/config/Orvane");
            QFile file(home.path() + "/config/Orvane/com.plovix.Orvane.json");
            if (file.open(QIODevice::WriteOnly))
                file.write(settings);
        }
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

// The test script's X server with no compositor, a coloured desktop and the
// pointer out of the way; the sink at 50 %. Skips where that is not to be had.
#define ORVANE_PREPARE_DESKTOP(x, keyboard, desktop)                                                                   \
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("PULSE_SERVER"))                         \
        GTEST_SKIP() << "needs the X server and pulseaudio that scripts/test.sh starts";                               \
    Observer x;                                                                                                        \
    test::X11TestKeyboard keyboard;                                                                                    \
    ASSERT_TRUE(x.ok());                                                                                               \
    ASSERT_TRUE(keyboard.isConnected());                                                                               \
    QProcess setVolume;                                                                                                \
    setVolume.start("pactl", {"set-sink-volume", "@DEFAULT_SINK@", "50%"});                                            \
    ASSERT_TRUE(setVolume.waitForFinished(5000));                                                                      \
    ASSERT_EQ(sinkVolumePercent(), 50);                                                                                \
    x.movePointerTo(0, 0);                                                                                             \
    if (x.compositorRuns())                                                                                            \
        GTEST_SKIP() << "a compositing manager runs on this display; the test script's Xvfb has none";                 \
    const QColor desktop(0x3a, 0x5a, 0x7a);                                                                            \
    ASSERT_EQ(QProcess::execute("xsetroot", {"-solid", desktop.name()}), 0) << "xsetroot (x11-xserver-utils)";         \
    auto blackDesktop = qScopeGuard([] { QProcess::execute("xsetroot", {"-solid", "black"}); })

// A still picture of an area: two grabs in a row that agree and pass check
// (settled), or the last grab when none came within 3 s.
struct Picture {
    QImage shot;
    bool settled = false;
};
Picture stillPicture(const Observer &x, const QRect &area, const std::function<bool(const QImage &)> &check)
{
    Picture p;
    p.settled = test::waitUntil(
        [&] {
            const QImage previous = std::exchange(p.shot, x.grab(area));
            return !p.shot.isNull() && p.shot == previous && check(p.shot);
        },
        3000);
    return p;
}

} // namespace

TEST(EndToEnd, AVolumeKeyRaisesTheSinkAndShowsTheIOSHUDAtTheBottomCentre)
{
    ORVANE_PREPARE_DESKTOP(x, keyboard, desktop);
    RunCommand app;
    ASSERT_TRUE(app.waitUntilListening()) << app.run.readAll().toStdString();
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
    const auto [shot, settled] = stillPicture(
        x, area, [&](const QImage &img) { return img.pixelColor(origin + QPoint(70, 20)).lightness() > 180; });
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
    EXPECT_TRUE(logged(app.logs(), "Ordering out"));
    EXPECT_EQ(sinkVolumePercent(), 56) << "one press, one step";
}

// The theme as the settings file holds it: the Classic panel, 200 × 42 at
// the bottom centre, the speaker glyph at its left and a bar whose fill ends
// at 56 % of it.
TEST(EndToEnd, WithTheClassicThemeInTheSettingsFileAVolumeKeyShowsTheClassicPanel)
{
    ORVANE_PREPARE_DESKTOP(x, keyboard, desktop);
    RunCommand app(R"({"theme":"{\"all\":{\"_0\":\"classic\"}}"})");
    ASSERT_TRUE(app.waitUntilListening()) << app.run.readAll().toStdString();

    keyboard.press(test::Keysym::volumeUp);
    keyboard.release(test::Keysym::volumeUp);
    const int screenWidth = x.screen()->width_in_pixels, screenHeight = x.screen()->height_in_pixels;
    const QRect panel(screenWidth / 2 - 100, screenHeight - 10 - 42, 200, 42);
    ASSERT_TRUE(test::waitUntil([&] { return x.visibleHUD().boundingRect() == panel; }, 5000))
        << "the window's shape is the panel's, not the iOS-like pill's";
    // The rounded corners are cut from the shape.
    EXPECT_FALSE(x.visibleHUD().contains(panel.topLeft()));

    // The bar runs from 44 to 184 points of the panel, 5 high in its middle.
    const QPoint origin(20, 20);
    const QRect area = panel.adjusted(-origin.x(), -origin.y(), 20, 10) & QRect(0, 0, screenWidth, screenHeight);
    const QPoint fill = origin + QPoint(60, 21), track = origin + QPoint(170, 21);
    const auto [shot, settled] = stillPicture(x, area, [&](const QImage &img) {
        return std::abs(img.pixelColor(fill).lightness() - img.pixelColor(track).lightness()) > 40;
    });
    ASSERT_FALSE(shot.isNull());
    const QString outDir = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR", QDir::current().absoluteFilePath("test-output"));
    QDir().mkpath(outDir);
    EXPECT_TRUE(shot.save(outDir + "/classic-volume-hud.png"));
    ASSERT_TRUE(settled) << "a still panel whose fill stands out from the track beyond it; the last picture is "
                         << outDir.toStdString() << "/classic-volume-hud.png";
    const QColor panelColour = shot.pixelColor(origin + QPoint(194, 6));
    EXPECT_NE(panelColour, desktop) << "the panel's material";
    // The speaker: a pixel of the glyph's colour (the fill's) in its box.
    bool glyph = false;
    for (int y = 8; y < 34 && !glyph; ++y)
        for (int xx = 5; xx < 36 && !glyph; ++xx)
            glyph = std::abs(shot.pixelColor(origin + QPoint(xx, y)).lightness() - shot.pixelColor(fill).lightness()) < 20;
    EXPECT_TRUE(glyph) << "the speaker glyph left of the bar";
    for (const QPoint &outside : {QPoint(100, -3), QPoint(-3, 21), QPoint(203, 21)})
        EXPECT_EQ(shot.pixelColor(origin + outside), desktop) << outside.x() << "," << outside.y();
    EXPECT_TRUE(test::waitUntil([&] { return sinkVolumePercent() == 56; }, 5000));
}
