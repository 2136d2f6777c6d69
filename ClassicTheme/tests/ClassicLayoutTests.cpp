/*
 * Checks the Classic HUD's geometry and colour rules as plain function calls, with no widget and
 * no clock. Most tests walk a table of inputs and expected results. The layout is computed for an
 * unturned panel, and at the two side middles the whole panel is turned by 90 degrees, so
 * placements are first translated to the edge that ends up in the right place. The last test
 * covers the bar's fill rectangle and its handling of NaN.
 */
#include "ClassicTheme/ClassicLayout.h"
#include "ClassicTheme/ProgressBar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvane;

namespace {
// The two positions at which the panel turns: by 90 degrees at the first, by −90 at the second.
const Alignment leadingMiddle = Alignment::leading(), trailingMiddle = Alignment::trailing();
} // namespace

// A placement names an edge as seen on screen, while the layout needs the edge before turning. At
// the left middle the panel turns by 90, which carries its right edge to the bottom, so an icon
// wanted below the bar is laid out at trailing.
TEST(ClassicLayout, TheIconEdgeTurnsWithThePanel)
{
    struct Case {
        Edge placement;
        Edge atLeading, atTrailing, elsewhere;
    };
    const Case cases[] = {
        {Edge::bottom, Edge::trailing, Edge::leading, Edge::bottom},
        {Edge::leading, Edge::bottom, Edge::top, Edge::leading},
        {Edge::trailing, Edge::top, Edge::bottom, Edge::trailing},
        {Edge::top, Edge::leading, Edge::trailing, Edge::top},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(classicIconEdge(c.placement, leadingMiddle), c.atLeading) << int(c.placement);
        EXPECT_EQ(classicIconEdge(c.placement, trailingMiddle), c.atTrailing) << int(c.placement);
        // Corners and other positions keep the placement as it is, even those that touch the left
        // or right side.
        for (Alignment corner :
             {Alignment::bottom(), Alignment::topLeading(), Alignment::bottomTrailing(), Alignment::oneQuarterCenter()})
            EXPECT_EQ(classicIconEdge(c.placement, corner), c.elsewhere) << int(c.placement);
    }
    EXPECT_EQ(classicAngle(leadingMiddle), 90);
    EXPECT_EQ(classicAngle(trailingMiddle), -90);
    EXPECT_EQ(classicAngle(Alignment::topLeading()), 0);
    // Only at the left middle do the bar's ends swap.
    EXPECT_EQ(classicBarAlignment(HorizontalAlignment::leading, leadingMiddle), HorizontalAlignment::trailing);
    EXPECT_EQ(classicBarAlignment(HorizontalAlignment::trailing, leadingMiddle), HorizontalAlignment::leading);
    EXPECT_EQ(classicBarAlignment(HorizontalAlignment::center, leadingMiddle), HorizontalAlignment::center);
    // Turning by −90 already puts the bar's left end at the bottom, so a leading fill rises
    // without a swap. Turning by 90 puts that end at the top, hence the swap at the left middle.
    EXPECT_EQ(classicBarAlignment(HorizontalAlignment::leading, trailingMiddle), HorizontalAlignment::leading);
}

TEST(ClassicLayout, PaddingsByIconEdge)
{
    struct Case {
        Edge iconEdge;
        bool showIcon;
        ClassicPaddings paddings; // top, leading, bottom, trailing
    };
    // The side that holds the icon gets the small padding, 4 or 0, and the far side the large one,
    // 16 or 12. Without an icon its edge no longer matters and the padding is 14 all round.
    const Case cases[] = {
        {Edge::leading, true, {0, 4, 0, 16}},     {Edge::trailing, true, {0, 16, 0, 4}},
        {Edge::top, true, {0, 15, 12, 15}},       {Edge::bottom, true, {12, 15, 0, 15}},
        {Edge::leading, false, {14, 14, 14, 14}}, {Edge::bottom, false, {14, 14, 14, 14}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(classicPaddings(c.iconEdge, c.showIcon), c.paddings) << int(c.iconEdge) << c.showIcon;
}

TEST(ClassicLayout, OvershootAnchors)
{
    // Anchors are fractions of width and height, so (0, 0.5) is the middle of the left side.
    const QPointF leading(0, 0.5), trailing(1, 0.5), centre(0.5, 0.5);
    struct Case {
        Alignment position;
        HorizontalAlignment inner;
        float value;
        QPointF anchor;
    };
    // Near full, a leading fill is anchored at its start; at half or empty it is anchored at the
    // other end. A trailing fill mirrors this, except that exactly 0.5 gives trailing for both. At
    // the left middle the inner alignment is swapped first, so leading at 0.2 behaves as trailing
    // does at the bottom.
    const Case cases[] = {
        {Alignment::bottom(), HorizontalAlignment::trailing, 0.2f, leading},
        {Alignment::bottom(), HorizontalAlignment::trailing, 0.5f, trailing},
        {Alignment::bottom(), HorizontalAlignment::leading, 1.0f, leading},
        {Alignment::bottom(), HorizontalAlignment::leading, 0.5f, trailing},
        {Alignment::bottom(), HorizontalAlignment::leading, 0.0f, trailing},
        {leadingMiddle, HorizontalAlignment::leading, 0.2f, leading},
        {leadingMiddle, HorizontalAlignment::leading, 0.5f, trailing},
        {leadingMiddle, HorizontalAlignment::trailing, 0.9f, leading},
        {leadingMiddle, HorizontalAlignment::trailing, 0.5f, trailing},
        {trailingMiddle, HorizontalAlignment::trailing, 0.2f, leading},
        {Alignment::topLeading(), HorizontalAlignment::leading, 1.0f, leading}, // a corner is not the left middle
        {Alignment::bottom(), HorizontalAlignment::center, 1.0f, centre},
        {leadingMiddle, HorizontalAlignment::center, 0.0f, centre},
    };
    for (const Case &c : cases)
        EXPECT_EQ(classicOvershootAnchor(c.inner, c.position, c.value), c.anchor)
            << c.position.rawValue().toStdString() << " " << int(c.inner) << " " << c.value;
}

TEST(ClassicLayout, ColoursAndTheFoldedBarValue)
{
    const QColor accent(10, 200, 30);
    const QColor red(255, 59, 48);
    struct Case {
        float value;
        bool accent;
        ColorScheme scheme;
        QColor fill;
        double extra;
        float barValue;
    };
    // Multiplies the alpha the colour already has, on a copy, so accent itself stays opaque for
    // the next case.
    auto faded = [](QColor c, float by) {
        c.setAlphaF(c.alphaF() * by);
        return c;
    };
    // Beyond the ends the bar value wraps into range: 1.2 shows as 1.2 − 1 = 0.2 and −0.3 as 1 −
    // 0.3 = 0.7. Exactly 0 and 1 stay as they are, so a full bar is not drawn empty.
    const Case cases[] = {
        {0.5f, false, ColorScheme::dark, faded(Qt::white, 0.9f), 0, 0.5f},
        {0.5f, false, ColorScheme::light, QColor::fromRgbF(0, 0, 0, 0.72f), 0, 0.5f},
        {0.5f, true, ColorScheme::light, faded(accent, 0.9f), 0, 0.5f},
        {1.2f, false, ColorScheme::dark, faded(Qt::white, 0.9f), 0.2, 0.2f},
        {-0.3f, false, ColorScheme::dark, red, 0.1, 0.7f},
        {0.0f, false, ColorScheme::dark, faded(Qt::white, 0.9f), 0, 0.0f},
        {1.0f, true, ColorScheme::dark, faded(accent, 0.9f), 0, 1.0f},
    };
    for (const Case &c : cases) {
        const ClassicColors colors = classicColors(c.value, c.accent, accent, c.scheme);
        // rgb() leaves the alpha out; it is compared on its own with a tolerance, as QColor rounds
        // it when storing.
        EXPECT_EQ(colors.fill.rgb(), c.fill.rgb()) << c.value;
        EXPECT_NEAR(colors.fill.alphaF(), c.fill.alphaF(), 0.01) << c.value;
        EXPECT_EQ(colors.extraBrightness, c.extra) << c.value;
        EXPECT_NEAR(classicBarValue(c.value), c.barValue, 1e-6) << c.value;
    }
    // NaN comes through unchanged, which lets ProgressBar::setValue recognise and ignore it.
    EXPECT_TRUE(std::isnan(classicBarValue(std::numeric_limits<float>::quiet_NaN())));
}

TEST(ClassicLayout, PanelsByPlacement)
{
    struct Case {
        const char *name;
        Alignment position;
        Edge placement;
        bool showIcon;
        // The size before turning: the left middle case also expects a panel 200 wide.
        QSizeF panel;
        QRectF bar; // in the panel, origin top-left
    };
    // The bar takes what the icon leaves of the 200 points. With the icon at the left, 4 + 37 + 3
    // = 44 come before it and 16 after, leaving 140, and (42 − 5) / 2 = 18.5 centres it. With the
    // icon below, the height is 12 + 5 + 2 + 42 = 61.
    const Case cases[] = {
        // Glyph box 37 × 42, spacing 3, 4 + 12 at the bar's end.
        {"icon left", Alignment::bottom(), Edge::leading, true, {200, 42}, {44, 18.5, 140, 5}},
        {"icon right", Alignment::bottom(), Edge::trailing, true, {200, 42}, {16, 18.5, 140, 5}},
        // Bar first, 12 above it, spacing 2, then the 42-high icon box.
        {"icon below", Alignment::bottom(), Edge::bottom, true, {200, 61}, {15, 12, 170, 5}},
        {"icon above", Alignment::bottom(), Edge::top, true, {200, 61}, {15, 44, 170, 5}},
        {"no icon", Alignment::bottom(), Edge::leading, false, {200, 33}, {14, 14, 172, 5}},
        // Turned: placement below is the unturned layout's trailing edge.
        {"left middle, icon below", Alignment::leading(), Edge::bottom, true, {200, 42}, {16, 18.5, 140, 5}},
    };
    for (const Case &c : cases) {
        ClassicLayoutInput in;
        in.area = QSizeF(800, 600);
        in.position = c.position;
        in.settings.showIcon = c.showIcon;
        // Only the first entry is set, so the cases rely on the input's default kind reading index
        // 0.
        in.settings.iconPlacement[0] = c.placement;
        const ClassicLayout l = classicLayout(in);
        EXPECT_EQ(l.panelRect.size(), c.panel) << c.name;
        // Subtracting the panel's corner makes the expected bar independent of where the panel
        // stands in the area.
        EXPECT_EQ(l.barRect.translated(-l.panelRect.topLeft()), c.bar) << c.name;
    }
}

TEST(ClassicLayout, ThePanelStandsByItsPosition)
{
    ClassicLayoutInput in;
    in.area = QSizeF(800, 600);
    in.position = Alignment::bottom();
    // Centred along the bottom edge: (800 − 200) / 2 = 300 and 600 − 42 = 558.
    EXPECT_EQ(classicLayout(in).hitRect, QRectF(300, 558, 200, 42));
    in.position = Alignment::topLeading();
    EXPECT_EQ(classicLayout(in).hitRect, QRectF(0, 0, 200, 42));
    // Turned at the side positions, the panel's centre its height in from the edge.
    in.position = Alignment::leading();
    in.settings.iconPlacement[0] = Edge::bottom; // beside the bar once turned: 42 thick
    // The hit rectangle is the turned one, 42 wide and 200 tall. Its centre lies 42 from the left
    // edge, so it starts at 42 − 21 = 21, and vertically at 300 − 100 = 200.
    EXPECT_EQ(classicLayout(in).hitRect, QRectF(21, 200, 42, 200));
    in.position = Alignment::trailing();
    EXPECT_EQ(classicLayout(in).hitRect, QRectF(737, 200, 42, 200));
    in.settings.iconPlacement[0] = Edge::leading; // below the bar once turned: 61 thick
    // A thicker panel also stands further in: its centre is at 800 − 61 = 739 and its left side at
    // 739 − 30.5 = 708.5.
    EXPECT_EQ(classicLayout(in).hitRect, QRectF(708.5, 200, 61, 200));
}

TEST(ProgressBar, FillRectanglePerAlignment)
{
    const QRectF track(10, 0, 200, 5);
    struct Case {
        HorizontalAlignment alignment;
        double value;
        QRectF fill;
    };
    // The result is not clamped: 1.5 of a 200 wide track is 300, centred on x = 110, which starts
    // at −40. Trailing at 0.25 starts at 210 − 50 = 160.
    const Case cases[] = {
        {HorizontalAlignment::leading, 0.25, {10, 0, 50, 5}},   {HorizontalAlignment::center, 0.5, {60, 0, 100, 5}},
        {HorizontalAlignment::trailing, 0.25, {160, 0, 50, 5}}, {HorizontalAlignment::leading, 0, {10, 0, 0, 5}},
        {HorizontalAlignment::leading, 1, {10, 0, 200, 5}},     {HorizontalAlignment::center, 1.5, {-40, 0, 300, 5}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(progressFillRect(track, c.value, c.alignment), c.fill) << int(c.alignment) << " " << c.value;

    ProgressBar bar;
    EXPECT_TRUE(bar.size().isNull()) << "no size before it is laid out";
    bar.setValue(0.4);
    bar.setValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(bar.value(), 0.4);
}
