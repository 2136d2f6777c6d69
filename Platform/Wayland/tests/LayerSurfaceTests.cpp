// Layer-shell surfaces on a real compositor: the headless sway that
// scripts/services.sh starts (start_sway), with two outputs, HEADLESS-1
// (1280×720) and HEADLESS-2 (1024×768). grim takes the pictures.
#include "Platform/Wayland/LayerSurface.h"
#include "Platform/Wayland/WaylandDisplay.h"
#include "Platform/Wayland/WaylandSession.h"
#include "TestSupport/TestSupport.h"

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>

#include "Platform/Wayland/tests/VirtualPointer.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// Empty when the variable is unset, which SetUp() takes as having no sway to test on. The display,
// grim and the virtual pointer all get their socket from here, so a picture shows the same
// compositor that the surface and the pointer are on.
QString swaySocket()
{
    return qEnvironmentVariable("ORVANE_SWAY_WAYLAND_DISPLAY");
}

// What the output shows now.
QImage picture(const QString &output)
{
    QProcess grim;
    auto env = QProcessEnvironment::systemEnvironment();
    // Set in grim's environment alone; the test process keeps its own WAYLAND_DISPLAY.
    env.insert("WAYLAND_DISPLAY", swaySocket());
    grim.setProcessEnvironment(env);
    grim.start("grim", {"-o", output, "-"});
    // waitForFinished() also returns false when grim could not start, so a missing grim, one that
    // takes over ten seconds and one that exits with an error all give a null image. Callers must
    // tell that from a picture without the colour.
    if (!grim.waitForFinished(10000) || grim.exitCode() != 0)
        return {};
    return QImage::fromData(grim.readAllStandardOutput(), "PNG");
}

QImage filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size starts with undefined pixels, so it has to be filled before it is
    // shown.
    image.fill(colour);
    return image;
}

// Each channel may differ by up to 7 and alpha is not compared: 220,30,40 matches 227,23,47 but
// not 228,30,40.
bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 && std::abs(a.blue() - b.blue()) < 8;
}

class LayerSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here, like the failed assertion below, keeps the test body from running, so the
        // tests use display without checking it for null.
        if (swaySocket().isEmpty())
            GTEST_SKIP() << "needs the headless sway that scripts/test.sh starts (ORVANE_SWAY_WAYLAND_DISPLAY)";
        display = std::make_unique<WaylandDisplay>(swaySocket());
        ASSERT_TRUE(display->isUsable()) << display->problem().toStdString();
    }

    // Shown once the compositor has taken a frame of it.
    bool showAndWait(LayerSurface &surface, const QImage &image, const LayerSurface::Placement &placement)
    {
        // The spy listens before show() is called, so a frame reported during the call counts too.
        // A refused show() returns false at once, without the wait.
        QSignalSpy presented(&surface, &LayerSurface::presented);
        return surface.show(image, placement) && test::waitUntil([&] { return !presented.isEmpty(); });
    }

    // The output shows the colour in the rectangle (its inside, a pixel in
    // from each edge) and not right outside it.
    static void expectShownAt(const QString &output, QRect where, QColor colour)
    {
        // Declared outside the lambda so that the corner checks below look at the very picture
        // whose centre matched. A failed assertion here leaves only this function; the calling
        // test goes on.
        QImage shot;
        ASSERT_TRUE(test::waitUntil(
            [&] {
                shot = picture(output);
                return !shot.isNull() && near(shot.pixelColor(where.center()), colour);
            },
            5000))
            << output.toStdString() << " shows no " << colour.name().toStdString() << " at the centre";
        // QRect's bottomRight() is the last pixel inside. For 412,10 with 200×60 that is 611,69,
        // so the inside points are 413,11 and 610,68, and the outside ones below are 410,8 and
        // 613,71.
        for (const QPoint inside : {where.topLeft() + QPoint(1, 1), where.bottomRight() - QPoint(1, 1)})
            EXPECT_TRUE(near(shot.pixelColor(inside), colour)) << inside.x() << "," << inside.y();
        // A point that falls off the output has no pixel to compare and is passed over.
        for (const QPoint outside : {where.topLeft() - QPoint(2, 2), where.bottomRight() + QPoint(2, 2)})
            if (shot.rect().contains(outside)) {
                EXPECT_FALSE(near(shot.pixelColor(outside), colour)) << outside.x() << "," << outside.y();
            }
    }

    static bool nowhere(const QString &output, QColor colour)
    {
        // No picture proves nothing about the colour, so it counts as false: a failing grim cannot
        // pass for a surface that has gone, and a caller that waits asks again.
        const QImage shot = picture(output);
        if (shot.isNull())
            return false;
        // One pixel in sixteen is enough for the pictures used here: one of 120×40 is hit 30 × 10
        // = 300 times wherever it stands. A patch under 4 pixels wide or high could slip through.
        for (int y = 0; y < shot.height(); y += 4)
            for (int x = 0; x < shot.width(); x += 4)
                if (near(shot.pixelColor(x, y), colour))
                    return false;
        return true;
    }

    std::unique_ptr<WaylandDisplay> display;
    const QColor red{220, 30, 40};
};

TEST_F(LayerSurfaceTest, TheDisplayNamesTheOutputsAsTheCompositorDoes)
{
    // Compares the order as well as the names, so HEADLESS-1 has to come first.
    EXPECT_EQ(display->outputNames(), (QStringList{"HEADLESS-1", "HEADLESS-2"}));
    EXPECT_NE(display->output("HEADLESS-2"), nullptr);
    EXPECT_EQ(display->output("HDMI-A-1"), nullptr);

    // A failed connection still gives an object that can be asked: isUsable() turns false and
    // problem() holds the reason.
    WaylandDisplay nobody("/nonexistent/wayland-9");
    EXPECT_FALSE(nobody.isUsable());
    EXPECT_TRUE(nobody.problem().contains("cannot connect")) << nobody.problem().toStdString();
}

// One placement of a 200×60 picture, with where it must appear and an output that must stay clear
// of it.
struct PlacementCase {
    const char *what;
    LayerSurface::Placement placement;
    QRect expected; // on the placement's output
    QString otherOutput;
};

TEST_F(LayerSurfaceTest, APictureShowsOnItsOutputWhereItsAnchorsPutItAndLeavesWhenHidden)
{
    // QMargins takes left, top, right, bottom. With one edge anchored the picture is centred along
    // that edge: x = 512 - 100 = 412. In the corner, right 20 and bottom 30 give 1060,630. With no
    // anchor both axes are centred, at 412,354.
    const PlacementCase cases[] = {
        {"top centre of the second output, 10 below the edge",
         {"HEADLESS-2", Qt::TopEdge, QMargins(0, 10, 0, 0), {}, true},
         QRect(1024 / 2 - 100, 10, 200, 60),
         "HEADLESS-1"},
        {"bottom right of the first output",
         {"HEADLESS-1", Qt::BottomEdge | Qt::RightEdge, QMargins(0, 0, 20, 30), {}, true},
         QRect(1280 - 20 - 200, 720 - 30 - 60, 200, 60),
         "HEADLESS-2"},
        {"no anchor: centred",
         {"HEADLESS-2", {}, QMargins(), QRegion(0, 0, 200, 60), false},
         QRect(1024 / 2 - 100, 768 / 2 - 30, 200, 60),
         "HEADLESS-1"},
    };
    for (const PlacementCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a surface of its own, destroyed at the end of the pass, so no placement
        // carries over to the next.
        LayerSurface surface(*display, "orvane-test");
        ASSERT_TRUE(showAndWait(surface, filled({200, 60}, red), c.placement));
        EXPECT_TRUE(surface.isShown());
        expectShownAt(c.placement.output, c.expected, red);
        // One look is enough, as expectShownAt() has already seen the surface on its own output.
        EXPECT_TRUE(nowhere(c.otherOutput, red)) << "only on its own output";

        surface.hide();
        EXPECT_FALSE(surface.isShown());
        // isShown() turns false at once, but the compositor may take a while to draw the output
        // without the surface, hence the wait.
        EXPECT_TRUE(test::waitUntil([&] { return nowhere(c.placement.output, red); }, 5000)) << "gone once hidden";
    }
}

TEST_F(LayerSurfaceTest, TheNewestPictureReplacesTheOldOneAtItsOwnSizeAndOutput)
{
    LayerSurface surface(*display, "orvane-test");
    const LayerSurface::Placement top{"HEADLESS-2", Qt::TopEdge, QMargins(0, 10, 0, 0), {}, true};
    ASSERT_TRUE(showAndWait(surface, filled({200, 60}, red), top));
    // Pictures given faster than frames: the last one stands.
    const QColor blue(30, 60, 230), green(40, 200, 60);
    // Neither call waits for a frame, so the blue picture is handed over while the green one may
    // still be pending.
    ASSERT_TRUE(surface.show(filled({300, 40}, green), top));
    ASSERT_TRUE(surface.show(filled({120, 40}, blue), top));
    // Red, green and blue all cover the centre of this rectangle, so blue there means that the
    // newest picture has won.
    expectShownAt("HEADLESS-2", QRect(1024 / 2 - 60, 10, 120, 40), blue);
    // The old pictures were wider, 200 and 300 against 120, so anything left of them would stick
    // out at the sides. expectShownAt() only looks for blue and would not notice.
    EXPECT_TRUE(nowhere("HEADLESS-2", red));
    EXPECT_TRUE(nowhere("HEADLESS-2", green));

    // Another output: it moves there.
    ASSERT_TRUE(
        showAndWait(surface, filled({120, 40}, blue), {"HEADLESS-1", Qt::TopEdge, QMargins(0, 10, 0, 0), {}, true}));
    expectShownAt("HEADLESS-1", QRect(1280 / 2 - 60, 10, 120, 40), blue);
    // The new output can show the picture before the old one is redrawn without it.
    EXPECT_TRUE(test::waitUntil([&] { return nowhere("HEADLESS-2", blue); }, 5000));
}

TEST_F(LayerSurfaceTest, AnUnknownOutputOrAnEmptyPictureIsRefusedAndChangesNothing)
{
    LayerSurface surface(*display, "orvane-test");
    // Each call has just one thing wrong: here a good picture for an output that does not exist,
    // below a null picture for one that does.
    EXPECT_FALSE(surface.show(filled({50, 50}, red), {"DP-7", Qt::TopEdge, {}, {}, true}));
    EXPECT_FALSE(surface.show(QImage(), {"HEADLESS-1", Qt::TopEdge, {}, {}, true}));
    EXPECT_FALSE(surface.isShown());
    EXPECT_TRUE(nowhere("HEADLESS-1", red));
}

// The pointer over the surface's input region comes in, presses and releases
// there, at surface coordinates, and leaves; a surface with no input region
// hears nothing of it.
TEST_F(LayerSurfaceTest, ThePointerOverTheInputRegionReachesTheSurfacesHandlerAndPassesElsewhere)
{
    // HEADLESS-1 then HEADLESS-2.
    test::VirtualPointer pointer(swaySocket(), {1280 + 1024, 768});
    // Has to come before the first moveTo(), which uses the pointer without checking it.
    if (!pointer.isUsable())
        GTEST_SKIP() << "the compositor offers no virtual pointer";
    using Event = WaylandDisplay::PointerEvent;
    // The rectangle starts at 412,10 on its output, so the point 150,30 of the surface is 1280 +
    // 412 + 150 = 1842, 10 + 30 = 40 in the layout.
    const QRect onOutput(1024 / 2 - 100, 10, 200, 60); // on HEADLESS-2, right of HEADLESS-1's 1280
    // The click lands at x = 150: inside the right half (100 to 199), outside the left half (0 to
    // 99).
    const struct {
        const char *what;
        QRegion input;
        bool heard;
    } cases[] = {{"input everywhere", QRegion(0, 0, 200, 60), true},
                 {"input in the right half", QRegion(100, 0, 100, 60), true},
                 {"input in the left half only", QRegion(0, 0, 100, 60), false},
                 {"no input region", QRegion(), false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Parks the pointer on HEADLESS-1 before the surface exists, so that the surface does not
        // appear under it and the first event comes from the move below.
        pointer.moveTo({0, 700});
        // Declared before the surface, so it outlives it: the handler holds a reference to this
        // vector.
        std::vector<Event> heard;
        LayerSurface surface(*display, "orvane-test");
        surface.setPointerHandler([&](const Event &e) { heard.push_back(e); });
        ASSERT_TRUE(showAndWait(surface, filled({200, 60}, red),
                                {"HEADLESS-2", Qt::TopEdge, QMargins(0, 10, 0, 0), c.input, true}));

        // 150,30 in the surface; then away to the other output.
        pointer.moveTo({1280 + onOutput.x() + 150, onOutput.y() + 30});
        pointer.click();
        pointer.moveTo({0, 700});
        if (!c.heard) {
            // The compositor sent whatever it had for us before it answered
            // the pointer's round trip: one of ours reads it.
            ASSERT_TRUE(display->roundtrip());
            EXPECT_TRUE(heard.empty()) << heard.size() << " events";
            continue;
        }
        // The leave is caused by the last move, so once it is the newest event the enter and the
        // click have arrived as well.
        ASSERT_TRUE(test::waitUntil([&] { return !heard.empty() && heard.back().kind == Event::leave; }, 5000))
            << heard.size() << " events";
        // Enter, press, release and leave make four. Motion may add more, which is why the buttons
        // are picked out below instead of being read at fixed places.
        ASSERT_GE(heard.size(), 4u);
        EXPECT_EQ(heard.front().kind, Event::enter);
        EXPECT_EQ(heard.front().position, QPointF(150, 30));
        std::vector<Event> buttons;
        std::copy_if(heard.begin(), heard.end(), std::back_inserter(buttons),
                     [](const Event &e) { return e.kind == Event::press || e.kind == Event::release; });
        ASSERT_EQ(buttons.size(), 2u);
        EXPECT_EQ(buttons[0].kind, Event::press);
        EXPECT_EQ(buttons[0].button, Qt::LeftButton);
        // The buttons held after the event: the left one at the press, none at the release.
        EXPECT_EQ(buttons[0].buttons, Qt::LeftButton);
        EXPECT_EQ(buttons[0].position, QPointF(150, 30));
        EXPECT_EQ(buttons[1].kind, Event::release);
        EXPECT_EQ(buttons[1].buttons, Qt::NoButton);
    }
}

// Wayland with the layer shell where the compositor has it, X11 through
// XWayland where it has not; the user's own choice and a session without
// Wayland are left alone, and the compositor is asked only when it matters.
TEST(WaylandSession, TheQtPlatformFollowsWhatTheCompositorOffers)
{
    // The cases that must not ask have layerShell true and still expect an empty platform, so an
    // answer used by mistake would show up in the result too.
    const struct {
        const char *what;
        QStringList variables; // NAME=value
        bool layerShell;
        QString platform;
        bool asked;
    } cases[] = {
        {"sway", {"WAYLAND_DISPLAY=wayland-1", "XDG_SESSION_TYPE=wayland"}, true, "wayland;xcb", true},
        {"sway with XWayland, no session type", {"WAYLAND_DISPLAY=wayland-1", "DISPLAY=:0"}, true, "wayland;xcb", true},
        {"GNOME with XWayland", {"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"}, false, "xcb", true},
        {"no layer shell, no XWayland", {"WAYLAND_DISPLAY=wayland-0"}, false, "", true},
        {"X11", {"DISPLAY=:0", "XDG_SESSION_TYPE=x11"}, true, "", false},
        {"the user's choice", {"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0", "QT_QPA_PLATFORM=xcb"}, true, "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QProcessEnvironment environment;
        // The second section() runs from the first "=" to the end, so a value with "=" in it stays
        // whole: "DISPLAY=:0" gives DISPLAY and ":0".
        for (const QString &variable : c.variables)
            environment.insert(variable.section('=', 0, 0), variable.section('=', 1));
        bool asked = false;
        EXPECT_EQ(qtPlatformFor(environment,
                                [&] {
                                    // Notes that the question was put; the answer alone would not
                                    // show whether it was.
                                    asked = true;
                                    return c.layerShell;
                                }),
                  c.platform);
        EXPECT_EQ(asked, c.asked);
    }
}

TEST_F(LayerSurfaceTest, SwayOffersTheLayerShellAndNoCompositorOffersNothing)
{
    EXPECT_TRUE(compositorOffersLayerShell(swaySocket()));
    // A socket that cannot be reached counts as no layer shell.
    EXPECT_FALSE(compositorOffersLayerShell("/nonexistent/wayland-9"));
}

} // namespace
