/*
 * Checks the conversion between desktop pixels, whose y grows downwards, and frames measured
 * upwards from the primary screen's bottom-left corner. The pure functions come first, then a
 * provider with laid-out screens, and last the Qt provider against a real X server. The first two
 * groups need no display, while the QtScreenProvider cases skip themselves unless the platform is
 * xcb. The last case also changes the server's monitor list through xrandr and takes its monitor
 * away again, even when an assertion ends it early.
 */
#include "Platform/Screens/QtScreenProvider.h"
#include "Platform/Screens/tests/FakeScreenProvider.h"

#include "TestSupport/StreamRecorder.h"
#include "TestSupport/TestSupport.h"

#include <QCursor>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace orvane;
namespace G = ScreenGeometry;

TEST(ScreenGeometry, DesktopRectanglesTurnIntoBottomLeftFramesAndBack)
{
    // The flipped y is the primary's height minus the rectangle's bottom edge: the screen on the
    // right gives 1080 - (0 + 1024) = 56, and the one above gives 1080 - (-900 + 900) = 1080.
    const QRectF primary(0, 0, 1920, 1080);
    struct Case {
        QRectF desktop, frame;
    } cases[] = {
        {primary, {0, 0, 1920, 1080}},
        {{1920, 0, 1280, 1024}, {1920, 56, 1280, 1024}}, // right of it, tops aligned
        {{0, -900, 1600, 900}, {0, 1080, 1600, 900}}, // above it
        {{0, 1080, 1600, 900}, {0, -900, 1600, 900}}, // below it
        {{0, 25, 1920, 1000}, {0, 55, 1920, 1000}}, // a visible frame under a top panel
    };
    // The flip is its own inverse, so each pair has to hold in both directions.
    for (const auto &c : cases) {
        EXPECT_EQ(G::toBottomLeft(c.desktop, primary), c.frame);
        EXPECT_EQ(G::fromBottomLeft(c.frame, primary), c.desktop);
    }
}

TEST(ScreenGeometry, APixelLiesInTheFrameOfTheScreenThatShowsIt)
{
    const QRectF primary(0, 0, 1920, 1080);
    const QRectF left = G::toBottomLeft(primary, primary);
    const QRectF right = G::toBottomLeft({1920, 0, 1280, 1024}, primary);
    struct Case {
        QPointF pixel;
        bool inLeft, inRight;
    } cases[] = {
        {{0, 0}, true, false},       {{1919, 1079}, true, false},  {{1920, 0}, false, true},
        {{1920, 1023}, false, true}, {{1920, 1024}, false, false}, {{100, 1080}, false, false},
    };
    // A point keeps its x and gets y = 1080 - pixel y, so the top pixel row lands on the frame's
    // upper edge and must count as inside, while the lower edge must not. Pixel 1023 on the right
    // screen becomes 57, inside 56 to 1080, and pixel 1024 becomes 56, outside. Sideways it is the
    // left edge that belongs to the frame, so x = 1920 is in the right screen only.
    for (const auto &c : cases) {
        const QPointF p = G::pointToBottomLeft(c.pixel, primary);
        EXPECT_EQ(G::mouseInRect(p, left), c.inLeft) << c.pixel.x() << "," << c.pixel.y();
        EXPECT_EQ(G::mouseInRect(p, right), c.inRight) << c.pixel.x() << "," << c.pixel.y();
    }
}

TEST(ScreenGeometry, BuiltInPanelsAreKnownByTheirConnector)
{
    // Both spellings of a connector, with and without the hyphen, have to be recognized.
    for (const char *name : {"eDP-1", "eDP1", "LVDS-1", "LVDS1", "DSI-1"})
        EXPECT_TRUE(G::isBuiltinConnector(name)) << name;
    for (const char *name : {"HDMI-1", "DP-2", "VGA-1", "screen", ""})
        EXPECT_FALSE(G::isBuiltinConnector(name)) << name;
}

TEST(ScreenGeometry, DisplayIdsAreStableNonZeroAndTellMonitorsApart)
{
    const DisplayID a = G::displayID("DP-1", "Dell", "U2720Q", "ABC123");
    EXPECT_EQ(a, G::displayID("DP-1", "Dell", "U2720Q", "ABC123"));
    // The connector alone or the serial number alone is enough to change the id, so two monitors
    // of one model differ, and so does one monitor moved to another port.
    EXPECT_NE(a, G::displayID("DP-2", "Dell", "U2720Q", "ABC123"));
    EXPECT_NE(a, G::displayID("DP-1", "Dell", "U2720Q", "ABC124"));
    EXPECT_NE(G::displayID("", "", "", ""), 0u);
}

TEST(ScreenGeometry, GeometryChangesBecomeMovedOrSetMode)
{
    // Origin and size are compared separately, and a change of both sets both bits; equal
    // rectangles give no flag at all.
    const QRectF r(0, 0, 100, 100);
    EXPECT_EQ(G::flagsForGeometryChange(r, r), 0u);
    EXPECT_EQ(G::flagsForGeometryChange(r, {10, 0, 100, 100}), quint32(DisplayChange::moved));
    EXPECT_EQ(G::flagsForGeometryChange(r, {0, 0, 200, 100}), quint32(DisplayChange::setMode));
    EXPECT_EQ(G::flagsForGeometryChange(r, {5, 5, 200, 100}), quint32(DisplayChange::moved | DisplayChange::setMode));
}

TEST(FakeScreenProvider, LooksUpScreensAndBuiltInDisplays)
{
    FakeScreenProvider fake;
    fake.setScreens({FakeScreenProvider::makeScreen(1, {0, 0, 1512, 982}, true),
                     FakeScreenProvider::makeScreen(2, {1512, 0, 2560, 1440})});
    EXPECT_EQ(fake.screen(2)->frame, QRectF(1512, 0, 2560, 1440));
    // An unknown id gives an empty optional, not a default screen.
    EXPECT_FALSE(fake.screen(3));
    EXPECT_TRUE(fake.isBuiltin(1));
    EXPECT_FALSE(fake.isBuiltin(2));
    // Laying out screens does not choose a main one; it stays absent until setMain names it.
    EXPECT_FALSE(fake.mainScreen());
    fake.setMain(2);
    EXPECT_EQ(fake.mainScreen()->displayID, 2u);
}

// Windows are placed in desktop pixels: a taller screen right of the primary
// reaches further down, below the primary's top edge.
TEST(FakeScreenProvider, FramesTurnIntoDesktopRectanglesAboutThePrimary)
{
    FakeScreenProvider fake;
    // The second frame spans y from -360 to 1080, so its top is level with the primary's and its
    // desktop y is 0.
    fake.setScreens({FakeScreenProvider::makeScreen(1, {0, 0, 1920, 1080}),
                     FakeScreenProvider::makeScreen(2, {1920, -360, 2560, 1440})});
    EXPECT_EQ(fake.desktopRect(fake.screen(1)->frame), QRectF(0, 0, 1920, 1080));
    EXPECT_EQ(fake.desktopRect(fake.screen(2)->frame), QRectF(1920, 0, 2560, 1440));
    // A small window rectangle flips about the primary as well: 1080 - (10 + 40) = 1030.
    EXPECT_EQ(fake.desktopRect({100, 10, 200, 40}), QRectF(100, 1030, 200, 40));
}

TEST(QtScreenProvider, TheDesktopsScreensPointerAndMainScreen)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X server (DISPLAY) for screens and the pointer";
    // Two providers show that an id does not depend on the instance that reports it.
    QtScreenProvider provider, again;
    const auto screens = provider.screens();
    ASSERT_FALSE(screens.isEmpty());
    const QRect g = QGuiApplication::primaryScreen()->geometry();
    // The primary's frame starts at the origin wherever the desktop places that screen;
    // desktopRect below has to lead back to the real position.
    EXPECT_EQ(screens[0].frame, QRectF(0, 0, g.width(), g.height()));
    EXPECT_EQ(screens[0].displayID, again.screens()[0].displayID);
    EXPECT_NE(*screens[0].displayID, 0u);
    EXPECT_EQ(provider.screen(*screens[0].displayID)->name, QGuiApplication::primaryScreen()->name());
    EXPECT_EQ(provider.mainScreen()->displayID, screens[0].displayID);
    EXPECT_EQ(provider.desktopRect(screens[0].frame), QRectF(g));

    QCursor::setPos(100, 200);
    // The move goes through the X server, so the new position is waited for before the provider is
    // asked.
    ASSERT_TRUE(test::waitUntil([] { return QCursor::pos() == QPoint(100, 200); }));
    EXPECT_EQ(provider.mouseLocation(), QPointF(100, g.height() - 200));
    EXPECT_TRUE(G::mouseInRect(provider.mouseLocation(), screens[0].frame));
}

// A monitor set on the X server (RandR's monitors, which Qt reads) comes as
// a screen of its own with an add, and goes with a remove of the same id.
TEST(QtScreenProvider, AMonitorAddedAndRemovedOnTheXServerComesAndGoes)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X server (DISPLAY); the test script starts Xvfb";
    if (QStandardPaths::findExecutable("xrandr").isEmpty())
        GTEST_SKIP() << "needs xrandr (x11-xserver-utils)";
    // True only if xrandr ran, ended within five seconds and exited normally with code 0.
    auto xrandr = [](const QStringList &args) {
        QProcess p;
        p.start("xrandr", args);
        return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    QtScreenProvider provider;
    test::Recorder<DisplayReconfiguration> changes;
    // Subscribed before the monitor is set, so that its add cannot be missed.
    const Subscription sub = changes.subscribe(provider.reconfigurations());
    const QString name = QStringLiteral("ORVANE-TEST");
    auto find = [&]() -> std::optional<ScreenInfo> {
        for (const ScreenInfo &s : provider.screens())
            if (s.name == name)
                return s;
        return std::nullopt;
    };
    // A monitor of this name left on the server would make the wait for its arrival meaningless.
    ASSERT_FALSE(find());

    // 800 × 600 pixels (200 × 150 mm) right of the primary screen, on no output.
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    // QRect::right() is the last column inside, x + width - 1, so one more is the first column
    // beyond the primary.
    const QRectF desktop(primary.right() + 1, 0, 800, 600);
    // Set up before the monitor is added, so a failed assertion in between still removes it.
    auto remove = qScopeGuard([&] { xrandr({"--delmonitor", name}); });
    ASSERT_TRUE(xrandr({"--setmonitor", name, QStringLiteral("800/200x600/150+%1+0").arg(desktop.x()), "none"}));
    ASSERT_TRUE(test::waitUntil([&] { return find().has_value(); }));
    const ScreenInfo added = *find();
    ASSERT_TRUE(added.displayID);
    EXPECT_NE(added.displayID, provider.screens().first().displayID);
    EXPECT_EQ(added.frame, G::toBottomLeft(desktop, primary));
    EXPECT_EQ(provider.desktopRect(added.frame), desktop);
    EXPECT_FALSE(added.builtIn);
    EXPECT_EQ(provider.screen(*added.displayID), added);
    ASSERT_FALSE(changes.values.empty());
    EXPECT_EQ(changes.values.back(), (DisplayReconfiguration{*added.displayID, DisplayChange::add}));

    // From here the removal is part of what is tested, so the guard must not run it a second time.
    remove.dismiss();
    ASSERT_TRUE(xrandr({"--delmonitor", name}));
    ASSERT_TRUE(test::waitUntil([&] { return !find(); }));
    // The id comes from the copy taken earlier, since the provider no longer lists the screen.
    EXPECT_EQ(changes.values.back(), (DisplayReconfiguration{*added.displayID, DisplayChange::remove}));
    EXPECT_FALSE(provider.screen(*added.displayID));
}
