// The real app under the compositing managers users run on X11: xcompmgr
// with its soft shadows, picom with shadows on and picom with its sample
// configuration. Each test starts an X server, a session bus and a
// pulseaudio of its own, paints a wallpaper, starts the compositor, then the
// app, and presses a volume key: the screen shows the pill and its own
// shadow, and the wallpaper everywhere else, with no compositor shadow
// around the HUD window; so does every frame while the HUD comes and goes.
//
// The pictures are the root's, as the compositor painted it. A dump that
// reads each window's own pixels where windows of other visuals stand (xwd
// -root does) shows the HUD window's transparent pixels as black where the
// screen shows the wallpaper: that is the dump's doing, not the screen's.
#include "Loggable/FileLogSink.h"
#include "Platform/AudioSystem/tests/PulseTestSupport.h"
#include "Platform/KeySource/tests/X11TestKeyboard.h"
#include "TestSupport/DBusMock.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "EndToEndSupport.h"
#include "PrivateXServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

using namespace orvane;

namespace {

const QColor wallpaper(0x3a, 0x5a, 0x7a);

struct Compositor {
    const char *name;
    QString program;
    QStringList arguments; // %CONFIG% stands for the test's copy of a configuration
    QString sampleConfiguration; // copied, with vsync off (Xvfb has none)
};

void PrintTo(const Compositor &c, std::ostream *os)
{
    *os << c.name;
}

// A wallpaper as the desktop's setters leave it: the root's background and
// the _XROOTPMAP_ID / _XSETROOT_ID properties that compositors paint the root
// with. The pixmap lives as long as this connection.
bool paintWallpaper(xcb_connection_t *c, xcb_screen_t *screen, const QColor &colour)
{
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, 1, 1);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const uint32_t pixel = colour.rgb() & 0xffffff;
    xcb_create_gc(c, gc, pixmap, XCB_GC_FOREGROUND, &pixel);
    const xcb_rectangle_t one{0, 0, 1, 1};
    xcb_poly_fill_rectangle(c, pixmap, gc, 1, &one);
    xcb_free_gc(c, gc);
    for (const char *name : {"_XROOTPMAP_ID", "_XSETROOT_ID"}) {
        test::Reply atom(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr));
        if (!atom)
            return false;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, atom->atom, XCB_ATOM_PIXMAP, 32, 1, &pixmap);
    }
    xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXMAP, &pixmap);
    xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);
    return bool(test::Reply(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)));
}

// Pixels of an area other than the wallpaper's, and where they lie.
struct Changed {
    int pixels = 0;
    QRect within;
};
Changed changedIn(const QImage &img, const QRegion &area)
{
    Changed out;
    for (const QRect &r : area)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (img.pixelColor(x, y) != wallpaper) {
                    out.within |= QRect(x, y, 1, 1);
                    ++out.pixels;
                }
    return out;
}

// The brightest channel of the darkest pixel in an area, and where it lies.
struct Darkest {
    int value = 256;
    QPoint at;
};
Darkest darkestIn(const QImage &img, const QRect &area)
{
    Darkest out;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const int v = std::max({qRed(line[x]), qGreen(line[x]), qBlue(line[x])});
            if (v < out.value)
                out = {v, QPoint(x, y)};
        }
    }
    return out;
}

// What the frames of a show or a hide had at worst: the darkest pixel within
// the HUD's own area and the most pixels other than the wallpaper's beyond
// it, each with its frame. A frame is a grab of the area around the HUD that
// stands at origin on the screen; what is found is in screen coordinates.
struct Frames {
    int count = 0;
    Darkest darkest;
    QImage darkestFrame;
    Changed outside;
    QImage outsideFrame;

    void see(const QImage &frame, const QPoint &origin, const QRect &own)
    {
        ++count;
        const QRect ownInFrame = own.translated(-origin);
        const Darkest d = darkestIn(frame, ownInFrame);
        if (d.value < darkest.value) {
            darkest = {d.value, d.at + origin};
            darkestFrame = frame;
        }
        const Changed c = changedIn(frame, QRegion(frame.rect()) - ownInFrame);
        if (c.pixels > outside.pixels) {
            outside = {c.pixels, c.within.translated(origin)};
            outsideFrame = frame;
        }
    }
};

class CompositorEndToEnd : public ::testing::TestWithParam<Compositor> {
protected:
    void SetUp() override
    {
        const Compositor &compositor = GetParam();
        if (QStandardPaths::findExecutable(compositor.program).isEmpty())
            GTEST_SKIP() << compositor.program.toStdString() << " is not installed (scripts/setup.sh installs it)";
        // Minimal images (Docker's Debian) leave out /usr/share/doc.
        if (!compositor.sampleConfiguration.isEmpty() && !QFile::exists(compositor.sampleConfiguration))
            GTEST_SKIP() << "no " << compositor.sampleConfiguration.toStdString()
                         << ": this system installs packages without their documentation";
        ASSERT_FALSE(m_x.display().isEmpty()) << "Xvfb did not start";
        ASSERT_TRUE(m_bus.isRunning()) << "dbus-daemon did not start";
        ASSERT_TRUE(test::PrivatePulseServer::canRun()) << "pulseaudio cannot run here";
        ASSERT_TRUE(m_pulse.start()) << "pulseaudio did not start";
        m_display.emplace(m_x.display());
        observer = std::make_unique<test::X11Observer>();
        keyboard = std::make_unique<test::X11TestKeyboard>();
        ASSERT_TRUE(observer->ok() && keyboard->isConnected());
        observer->movePointerTo(0, 0);
        m_wallpaper = xcb_connect(nullptr, nullptr);
        ASSERT_TRUE(paintWallpaper(m_wallpaper, observer->screen(), wallpaper));
        ASSERT_NO_FATAL_FAILURE(startCompositor(compositor));
    }
    void TearDown() override
    {
        if (HasFailure()) {
            const auto entries = FileLogSink::readEntries(m_home.path() + "/state/Orvane/logs");
            for (std::size_t i = entries.size() > 30 ? entries.size() - 30 : 0; i < entries.size(); ++i)
                std::printf("app: %s\n", qPrintable(entries[i].message));
            QFile output(m_home.path() + "/output.txt");
            if (output.open(QIODevice::ReadOnly))
                std::printf("app said: %s\n", output.readAll().right(3000).constData());
            std::printf("compositor: %s\n", m_compositor.readAll().right(2000).constData());
        }
        for (QProcess *p : {&m_app, &m_compositor})
            if (p->state() != QProcess::NotRunning) {
                ::kill(pid_t(p->processId()), SIGTERM);
                if (!p->waitForFinished(10000))
                    p->kill();
                p->waitForFinished(5000);
            }
        keyboard.reset();
        observer.reset();
        if (m_wallpaper)
            xcb_disconnect(m_wallpaper);
        m_display.reset();
    }

    void startCompositor(const Compositor &compositor)
    {
        QStringList arguments = compositor.arguments;
        if (!compositor.sampleConfiguration.isEmpty()) {
            QFile sample(compositor.sampleConfiguration);
            ASSERT_TRUE(sample.open(QIODevice::ReadOnly)) << compositor.sampleConfiguration.toStdString();
            QByteArray text = sample.readAll();
            text.replace("\nvsync = true", "\nvsync = false");
            const QString copy = m_home.path() + "/compositor.conf";
            QFile file(copy);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
            file.close();
            arguments.replaceInStrings("%CONFIG%", copy);
        }
        m_compositor.setProcessChannelMode(QProcess::MergedChannels);
        m_compositor.start(compositor.program, arguments);
        ASSERT_TRUE(m_compositor.waitForStarted(5000));
        ASSERT_TRUE(test::waitWhileRunning(
            m_compositor, [&] { return observer->compositorRuns(); }, 10000))
            << compositor.name << " does not composite: " << m_compositor.readAll().toStdString();
    }

    // On a settings file past the onboarding window, which would stand on
    // the wallpaper too.
    void startApp(const QByteArray &settings = R"({"hasLaunchedBefore":true})")
    {
        QDir().mkpath(m_home.path() + "/runtime");
        QDir().mkpath(m_home.path() + "/config/Orvane");
        QFile file(m_home.path() + "/config/Orvane/com.plovix.Orvane.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(settings) == settings.size());
        file.close();
        QFile::setPermissions(m_home.path() + "/runtime",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", m_home.path() + "/config");
        env.insert("XDG_STATE_HOME", m_home.path() + "/state");
        env.insert("XDG_CACHE_HOME", m_home.path() + "/cache");
        env.insert("XDG_RUNTIME_DIR", m_home.path() + "/runtime");
        env.insert("DISPLAY", m_x.display());
        env.insert("DBUS_SESSION_BUS_ADDRESS", m_bus.address());
        env.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent");
        env.insert("PULSE_SERVER", m_pulse.address());
        env.remove("QT_QPA_PLATFORM");
        env.remove("XDG_SESSION_ID");
        m_app.setProcessEnvironment(env);
        m_app.setProcessChannelMode(QProcess::MergedChannels);
        m_app.setStandardOutputFile(m_home.path() + "/output.txt");
        m_app.start(ORVANE_EXECUTABLE, {});
        ASSERT_TRUE(m_app.waitForStarted(10000));
        const QString logs = m_home.path() + "/state/Orvane/logs";
        ASSERT_TRUE(test::waitWhileRunning(
            m_app, [&] { return test::logged(logs, "Following the audio server's default output device"); }, 30000));
        ASSERT_TRUE(test::waitWhileRunning(
            m_app, [&] { return test::logged(logs, "Listening to keyboard keys"); }, 10000));
    }

    // A volume key, and the screen once it stands still and ready says the
    // HUD has come; the picture is saved under name. With frames, every
    // frame from the key on goes there.
    QImage pressAndLook(const QString &name, const std::function<bool(const QImage &)> &ready, Frames *frames = nullptr,
                        const QRect &own = {}, const QRect &around = {})
    {
        keyboard->press(test::Keysym::volumeUp);
        keyboard->release(test::Keysym::volumeUp);
        if (frames && !watch(*frames, own, around, [&](const QImage &img) {
                return !observer->visibleHUD().isEmpty() && ready(img);
            }))
            ADD_FAILURE() << "the HUD did not come to rest while watched frame by frame";
        if (!test::waitUntil([&] { return !observer->visibleHUD().isEmpty(); }, 5000)) {
            ADD_FAILURE() << "no HUD window maps";
            return {};
        }
        const auto [shot, settled] = observer->stillPicture(screen(), ready, 5000);
        m_picture = outDir() + "/" + name + "-under-" + GetParam().name + ".png";
        EXPECT_TRUE(shot.save(m_picture));
        if (!settled)
            ADD_FAILURE() << "the HUD did not come to rest; the last picture is " << m_picture.toStdString();
        return settled ? shot : QImage();
    }
    // Nothing but the wallpaper outside the HUD's own area on the picture.
    void expectWallpaperOutside(const QImage &shot, const QRect &own) const
    {
        const Changed outside = changedIn(shot, QRegion(screen()) - own);
        EXPECT_EQ(outside.pixels, 0) << "pixels other than the wallpaper's outside the HUD and its own shadow, within "
                                     << outside.within.x() << "," << outside.within.y() << " " << outside.within.width()
                                     << "×" << outside.within.height() << "; picture: " << m_picture.toStdString();
    }
    // The area around the HUD, frame by frame, until it stands still and
    // done says so of the whole screen; each new frame goes to frames.
    bool watch(Frames &frames, const QRect &own, const QRect &around, const std::function<bool(const QImage &)> &done,
               int timeoutMs = 10000) const
    {
        QImage previous;
        return test::waitUntil(
            [&] {
                QImage frame = observer->grab(around);
                if (frame.isNull())
                    return false;
                if (frame == previous)
                    return done(observer->grab(screen()));
                frames.see(frame, around.topLeft(), own);
                previous = std::move(frame);
                return false;
            },
            timeoutMs);
    }
    // Once the HUD went, the wallpaper where it was. With frames, every
    // frame until then goes there.
    void expectGoneFrom(const QRect &own, Frames *frames = nullptr, const QRect &around = {}) const
    {
        if (frames && !watch(*frames, own, around, [&](const QImage &img) {
                return observer->visibleHUD().isEmpty() && changedIn(img, own).pixels == 0;
            }))
            ADD_FAILURE() << "the HUD did not go while watched frame by frame";
        ASSERT_TRUE(test::waitUntil([&] { return observer->visibleHUD().isEmpty(); }, 8000));
        const auto [after, clear] = observer->stillPicture(
            own, [&](const QImage &img) { return changedIn(img, img.rect()).pixels == 0; }, 3000);
        EXPECT_TRUE(clear) << "where the HUD was: " << changedIn(after, after.rect()).pixels
                           << " pixels other than the wallpaper's";
    }
    // No frame of a show or a hide has a pixel darker than the darkest the
    // HUD has at rest (a window the compositor takes for opaque shows its
    // transparent pixels black), nor anything but the wallpaper beyond its
    // own area.
    void expectFramesLike(const QString &name, const Frames &frames, const Darkest &atRest) const
    {
        const QString prefix = outDir() + "/" + name + "-under-" + GetParam().name;
        EXPECT_GT(frames.count, 1) << name.toStdString();
        if (frames.darkest.value < atRest.value - 24) {
            frames.darkestFrame.save(prefix + "-darkest.png");
            ADD_FAILURE() << name.toStdString() << ": a pixel with its brightest channel at " << frames.darkest.value
                          << " at " << frames.darkest.at.x() << "," << frames.darkest.at.y()
                          << ", the HUD's darkest at rest " << atRest.value
                          << "; frame (of the area around the HUD): " << prefix.toStdString() << "-darkest.png";
        }
        if (frames.outside.pixels > 0) {
            frames.outsideFrame.save(prefix + "-outside.png");
            ADD_FAILURE() << name.toStdString() << ": " << frames.outside.pixels
                          << " pixels other than the wallpaper's outside the HUD's own area, within "
                          << frames.outside.within.x() << "," << frames.outside.within.y() << " "
                          << frames.outside.within.width() << "×" << frames.outside.within.height()
                          << "; frame (of the area around the HUD): " << prefix.toStdString() << "-outside.png";
        }
    }
    QRect screen() const
    {
        return QRect(0, 0, observer->screen()->width_in_pixels, observer->screen()->height_in_pixels);
    }
    static QString outDir()
    {
        const QString dir = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR", QDir::current().absoluteFilePath("test-output"));
        QDir().mkpath(dir);
        return dir;
    }

    std::unique_ptr<test::X11Observer> observer;
    std::unique_ptr<test::X11TestKeyboard> keyboard;

private:
    QString m_picture;
    test::PrivateXServer m_x;
    test::PrivateBus m_bus;
    test::PrivatePulseServer m_pulse;
    QTemporaryDir m_home;
    QProcess m_compositor;
    QProcess m_app;
    xcb_connection_t *m_wallpaper = nullptr;
    std::optional<test::DisplayScope> m_display;
};

// The pill, 200 × 40 at the bottom centre 10 above the edge, draws its own
// soft shadow, 12 px in radius: past 30 px around the pill the screen is the
// wallpaper. Compositor shadows fall outside the window; the window was as
// tall as from the notch to the pill. So it is in every frame while the pill
// comes and goes, looked at around the largest window the HUD may have.
TEST_P(CompositorEndToEnd, AVolumeKeyShowsThePillAndItsOwnShadowOnTheWallpaperAlone)
{
    ASSERT_NO_FATAL_FAILURE(startApp());
    const QRect pill(screen().width() / 2 - 100, screen().height() - 10 - 40, 200, 40);
    const QRect own = pill.adjusted(-30, -30, 30, 30) & screen();
    const QRect around = pill.adjusted(-100, -100, 100, 100) & screen();
    // Settled: the fill light.
    Frames showing;
    const QImage shot = pressAndLook(
        "volume-hud",
        [&](const QImage &img) { return img.pixelColor(pill.topLeft() + QPoint(70, 20)).lightness() > 180; }, &showing,
        own, around);
    ASSERT_FALSE(shot.isNull());
    expectWallpaperOutside(shot, own);
    EXPECT_NE(shot.pixelColor(pill.center()), wallpaper) << "the pill";
    // The window covers the pill with room around it for its shadow, its
    // stretch and its transition, no more.
    const QRect window = observer->visibleHUDFrame();
    EXPECT_TRUE(window.contains(pill) && window.width() <= 200 + 2 * 64 && window.height() <= 40 + 2 * 64)
        << window.width() << "×" << window.height() << " at " << window.x() << "," << window.y();
    EXPECT_GT(changedIn(shot, QRegion(own) - pill).pixels, 0) << "its own shadow, drawn while composited";
    Frames hiding;
    expectGoneFrom(own, &hiding, around);
    const Darkest atRest = darkestIn(shot, own);
    expectFramesLike("volume-hud-showing", showing, atRest);
    expectFramesLike("volume-hud-hiding", hiding, atRest);
}

// The Notch theme: the virtual notch grows into a black panel (220 × 47 with
// its ears) at the top centre, with its own soft edge, 20 px at most; no
// rectangular compositor shadow around it.
TEST_P(CompositorEndToEnd, WithTheNotchThemeTheOpenPanelAndItsOwnEdgeOnTheWallpaperAlone)
{
    ASSERT_NO_FATAL_FAILURE(startApp(R"({"hasLaunchedBefore":true,"theme":"{\"all\":{\"_0\":\"notch\"}}"})"));
    const QRect panel(screen().width() / 2 - 110, 0, 220, 47);
    const QRect own = panel.adjusted(-30, 0, 30, 30);
    const QImage shot = pressAndLook(
        "notch-hud", [&](const QImage &img) { return img.pixelColor(panel.center().x(), 6) == QColor(Qt::black); });
    ASSERT_FALSE(shot.isNull());
    expectWallpaperOutside(shot, own);
    expectGoneFrom(own);
}

INSTANTIATE_TEST_SUITE_P(, CompositorEndToEnd,
                         ::testing::Values(Compositor{"xcompmgr", "xcompmgr", {"-c"}, {}},
                                           Compositor{"picomShadows", "picom", {"--config", "/dev/null", "--shadow"}, {}},
                                           Compositor{"picom",
                                                      "picom",
                                                      {"--config", "%CONFIG%"},
                                                      "/usr/share/doc/picom/examples/picom.sample.conf"}),
                         [](const ::testing::TestParamInfo<Compositor> &info) { return std::string(info.param.name); });

} // namespace
