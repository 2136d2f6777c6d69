// Layer-shell surfaces on a real compositor: the headless sway that
// scripts/services.sh starts (start_sway), with two outputs, HEADLESS-1
// (1280×720) and HEADLESS-2 (1024×768). grim takes the pictures.
#include "Platform/Wayland/LayerSurface.h"
#include "Platform/Wayland/WaylandDisplay.h"
#include "TestSupport/TestSupport.h"

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

QString swaySocket()
{
    return qEnvironmentVariable("ORVANE_SWAY_WAYLAND_DISPLAY");
}

// What the output shows now.
QImage picture(const QString &output)
{
    QProcess grim;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("WAYLAND_DISPLAY", swaySocket());
    grim.setProcessEnvironment(env);
    grim.start("grim", {"-o", output, "-"});
    if (!grim.waitForFinished(10000) || grim.exitCode() != 0)
        return {};
    return QImage::fromData(grim.readAllStandardOutput(), "PNG");
}

QImage filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 && std::abs(a.blue() - b.blue()) < 8;
}

class LayerSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (swaySocket().isEmpty())
            GTEST_SKIP() << "needs the headless sway that scripts/test.sh starts (ORVANE_SWAY_WAYLAND_DISPLAY)";
        display = std::make_unique<WaylandDisplay>(swaySocket());
        ASSERT_TRUE(display->isUsable()) << display->problem().toStdString();
    }

    // Shown once the compositor has taken a frame of it.
    bool showAndWait(LayerSurface &surface, const QImage &image, const LayerSurface::Placement &placement)
    {
        QSignalSpy presented(&surface, &LayerSurface::presented);
        return surface.show(image, placement) && test::waitUntil([&] { return !presented.isEmpty(); });
    }

    // The output shows the colour in the rectangle (its inside, a pixel in
    // from each edge) and not right outside it.
    static void expectShownAt(const QString &output, QRect where, QColor colour)
    {
        QImage shot;
        ASSERT_TRUE(test::waitUntil(
            [&] {
                shot = picture(output);
                return !shot.isNull() && near(shot.pixelColor(where.center()), colour);
            },
            5000))
            << output.toStdString() << " shows no " << colour.name().toStdString() << " at the centre";
        for (const QPoint inside : {where.topLeft() + QPoint(1, 1), where.bottomRight() - QPoint(1, 1)})
            EXPECT_TRUE(near(shot.pixelColor(inside), colour)) << inside.x() << "," << inside.y();
        for (const QPoint outside : {where.topLeft() - QPoint(2, 2), where.bottomRight() + QPoint(2, 2)})
            if (shot.rect().contains(outside)) {
                EXPECT_FALSE(near(shot.pixelColor(outside), colour)) << outside.x() << "," << outside.y();
            }
    }

    static bool nowhere(const QString &output, QColor colour)
    {
        const QImage shot = picture(output);
        if (shot.isNull())
            return false;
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
    EXPECT_EQ(display->outputNames(), (QStringList{"HEADLESS-1", "HEADLESS-2"}));
    EXPECT_NE(display->output("HEADLESS-2"), nullptr);
    EXPECT_EQ(display->output("HDMI-A-1"), nullptr);

    WaylandDisplay nobody("/nonexistent/wayland-9");
    EXPECT_FALSE(nobody.isUsable());
    EXPECT_TRUE(nobody.problem().contains("cannot connect")) << nobody.problem().toStdString();
}

struct PlacementCase {
    const char *what;
    LayerSurface::Placement placement;
    QRect expected; // on the placement's output
    QString otherOutput;
};

TEST_F(LayerSurfaceTest, APictureShowsOnItsOutputWhereItsAnchorsPutItAndLeavesWhenHidden)
{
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
        LayerSurface surface(*display, "orvane-test");
        ASSERT_TRUE(showAndWait(surface, filled({200, 60}, red), c.placement));
        EXPECT_TRUE(surface.isShown());
        expectShownAt(c.placement.output, c.expected, red);
        EXPECT_TRUE(nowhere(c.otherOutput, red)) << "only on its own output";

        surface.hide();
        EXPECT_FALSE(surface.isShown());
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
    ASSERT_TRUE(surface.show(filled({300, 40}, green), top));
    ASSERT_TRUE(surface.show(filled({120, 40}, blue), top));
    expectShownAt("HEADLESS-2", QRect(1024 / 2 - 60, 10, 120, 40), blue);
    EXPECT_TRUE(nowhere("HEADLESS-2", red));
    EXPECT_TRUE(nowhere("HEADLESS-2", green));

    // Another output: it moves there.
    ASSERT_TRUE(
        showAndWait(surface, filled({120, 40}, blue), {"HEADLESS-1", Qt::TopEdge, QMargins(0, 10, 0, 0), {}, true}));
    expectShownAt("HEADLESS-1", QRect(1280 / 2 - 60, 10, 120, 40), blue);
    EXPECT_TRUE(test::waitUntil([&] { return nowhere("HEADLESS-2", blue); }, 5000));
}

TEST_F(LayerSurfaceTest, AnUnknownOutputOrAnEmptyPictureIsRefusedAndChangesNothing)
{
    LayerSurface surface(*display, "orvane-test");
    EXPECT_FALSE(surface.show(filled({50, 50}, red), {"DP-7", Qt::TopEdge, {}, {}, true}));
    EXPECT_FALSE(surface.show(QImage(), {"HEADLESS-1", Qt::TopEdge, {}, {}, true}));
    EXPECT_FALSE(surface.isShown());
    EXPECT_TRUE(nowhere("HEADLESS-1", red));
}

} // namespace
