/*
 * Checks the geometry, colours and text of a level pill as plain values, without opening a window.
 * The input() helper combines an alignment and a value with settings and view state, and
 * iosLayout() turns that into rectangles, an angle and colours. The frame and hit rectangle are in
 * the coordinates of the area, while the pill's own parts are measured from its centre before it
 * is turned. The rules for fill, expansion and percentage are also called directly, apart from the
 * layout.
 */
#include "IOSTheme/IOSLayout.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvane;

namespace {
// Round numbers make the expectations easy to derive: a 200 × 40 pill at the bottom centre starts
// at x = (1000 − 200) / 2 = 400 and y = 600 − 40 = 560.
const QSizeF area(1000, 600);

// Tests change single fields of the returned copy, such as overshoot or hasAltImage, before laying
// it out. The label size is fixed, so label rectangles don't depend on the fonts of the machine.
IOSLayoutInput input(Alignment alignment, float value, IOSSettings settings = {}, IOSViewState state = {})
{
    IOSLayoutInput in;
    in.area = area;
    in.alignment = alignment;
    in.value = value;
    in.settings = settings;
    in.state = state;
    in.labelSize = QSizeF(24, 16);
    return in;
}

// Needed where a float runs into the geometry: 1.3f − 1 is about 0.29999995, which makes a fill of
// 59.99999 instead of 60.
bool near(const QRectF &a, const QRectF &b)
{
    return std::abs(a.left() - b.left()) < 1e-4 && std::abs(a.top() - b.top()) < 1e-4
        && std::abs(a.width() - b.width()) < 1e-4 && std::abs(a.height() - b.height()) < 1e-4;
}

std::string name(Alignment a)
{
    return a.rawValue().toStdString();
}
} // namespace

// Inside the pill x runs from −100 to 100 for a width of 200. The fill starts at the left end, or
// at the right end when mirrored: 0.5 covers 100, 1.3 covers 60 and −0.25 covers 150. The glyph
// sits 7 in from the same end, at −100 + 7 = −93, or mirrored at 100 − 7 − 30 = 63.
TEST(IOSLayout, PositionAndValueGiveThePillsRectanglesAndTurn)
{
    struct Case {
        Alignment alignment;
        float value;
        bool mirrored;
        // In degrees, positive is clockwise on screen. A quarter turn swaps the sides about the
        // centre, so a frame of 200 × 46 around (46, 300) has a footprint of 46 × 200 around the
        // same point.
        double angle;
        QRectF frame; // unturned, in the view
        QRectF hitRect; // the footprint on screen
        QRectF fillRect;
        QRectF glyphRect;
    };
    // For oneQuarterCenter the point at 0.8 of the pill's height lies on 0.8 of the area's height:
    // 480 − 32 = 448 for the top edge.
    const std::vector<Case> cases = {
        // 200 wide, 40 high at the bottom centre; the fill grows from the left.
        {Alignment::bottom(), 0.5f, false, 0, {400, 560, 200, 40}, {400, 560, 200, 40}, {-100, -20, 100, 40}, {-93, -15, 30, 30}},
        // Left middle: 46 thick, turned clockwise, centre 46 in from the edge;
        // everything starts from the pill's right end, which is at the bottom.
        {Alignment::leading(), 0.5f, true, 90, {-54, 277, 200, 46}, {23, 200, 46, 200}, {0, -23, 100, 46}, {63, -15, 30, 30}},
        // Right middle: turned counter-clockwise, not mirrored.
        {Alignment::trailing(), 0.5f, false, -90, {854, 277, 200, 46}, {931, 200, 46, 200}, {-100, -23, 100, 46}, {-93, -15, 30, 30}},
        // Corners are never turned.
        {Alignment::topLeading(), 1.3f, false, 0, {0, 0, 200, 40}, {0, 0, 200, 40}, {-100, -20, 60, 40}, {-93, -15, 30, 30}},
        {Alignment::bottomTrailing(),
         -0.25f,
         false,
         0,
         {800, 560, 200, 40},
         {800, 560, 200, 40},
         {-100, -20, 150, 40},
         {-93, -15, 30, 30}},
        // "Center" stands on its guide at 0.8 of the height.
        {Alignment::oneQuarterCenter(),
         0.0f,
         false,
         0,
         {400, 448, 200, 40},
         {400, 448, 200, 40},
         {-100, -20, 0, 40},
         {-93, -15, 30, 30}},
        {Alignment::top(), 1.0f, false, 0, {400, 0, 200, 40}, {400, 0, 200, 40}, {-100, -20, 200, 40}, {-93, -15, 30, 30}},
    };
    for (const auto &c : cases) {
        const IOSLayout l = iosLayout(input(c.alignment, c.value));
        EXPECT_EQ(l.mirrored, c.mirrored) << name(c.alignment);
        EXPECT_EQ(l.angle, c.angle) << name(c.alignment);
        // The opposite turn keeps the glyph upright on a turned pill.
        EXPECT_EQ(l.glyphTurn, -c.angle) << name(c.alignment);
        EXPECT_EQ(l.frame, c.frame) << name(c.alignment);
        EXPECT_EQ(l.hitRect, c.hitRect) << name(c.alignment);
        EXPECT_EQ(l.pillRect, QRectF(-c.frame.width() / 2, -c.frame.height() / 2, c.frame.width(), c.frame.height()));
        EXPECT_EQ(l.visibleRect, l.pillRect) << name(c.alignment);
        EXPECT_TRUE(near(l.fillRect, c.fillRect)) << name(c.alignment);
        EXPECT_EQ(l.glyphRect, c.glyphRect) << name(c.alignment);
        EXPECT_EQ(l.cornerRadius, 13);
        EXPECT_TRUE(l.expanded);
    }
    // A narrow area: the pill takes what it is offered, up to 200.
    const IOSLayout narrow = iosLayout([] {
        auto in = input(Alignment::bottom(), 0.5f);
        in.area = QSizeF(150, 100);
        return in;
    }());
    // Only the width gives way; the height stays 40, so the top is at 100 − 40 = 60.
    EXPECT_EQ(narrow.frame, QRectF(0, 60, 150, 40));
    EXPECT_EQ(narrow.fillRect.width(), 75);
}

// From 0 to 1, both ends included, the value itself is the fraction, in white. Below 0 the
// fraction is 1 + value in red, above 1 it is value − 1 in blue. NaN counts as an empty white
// fill.
TEST(IOSLayout, TheValuesRangeSetsFillFractionAndColour)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float value;
        double fraction;
        QColor color;
        double brightness;
    };
    const QColor white = QColor::fromRgbF(1, 1, 1, 0.9f);
    const std::vector<Case> cases = {
        {-0.25f, 0.75, QColor(255, 59, 48), 0.1},
        {-1.0f, 0.0, QColor(255, 59, 48), 0.1},
        {0.0f, 0.0, white, 0},
        {0.5f, 0.5, white, 0},
        {1.0f, 1.0, white, 0},
        {1.3f, 1.3 - 1, QColor(0, 122, 255), 0.7},
        {nan, 0.0, white, 0},
    };
    for (const auto &c : cases) {
        const IOSFill f = iosFill(c.value);
        EXPECT_NEAR(f.fraction, c.fraction, 1e-6) << c.value;
        EXPECT_EQ(f.color, c.color) << c.value;
        EXPECT_EQ(f.brightness, c.brightness) << c.value;
    }
    // Red and blue brightened as drawn; the fill of 1.3 is 30 % of the pill.
    const IOSLayout over = iosLayout(input(Alignment::bottom(), 1.3f));
    // Hides the rectangle helper of the same name. One step per channel is allowed because
    // brightening gives fractions, as in 59 + 0.1 × 255 = 84.5 for red's green channel; sums
    // beyond 255, such as 122 + 0.7 × 255, stop there.
    auto near = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1
            && std::abs(a.blue() - b.blue()) <= 1;
    };
    EXPECT_TRUE(near(over.fillColor, QColor(179, 255, 255))) << over.fillColor.name().toStdString();
    EXPECT_NEAR(over.fillRect.width(), 60, 1e-4);
    const IOSLayout under = iosLayout(input(Alignment::bottom(), -0.25f));
    EXPECT_TRUE(near(under.fillColor, QColor(255, 85, 74))) << under.fillColor.name().toStdString();
    // Values the fill cannot show stay inside the pill.
    EXPECT_EQ(iosLayout(input(Alignment::bottom(), std::numeric_limits<float>::infinity())).fillRect.width(), 200);
    EXPECT_EQ(iosLayout(input(Alignment::bottom(), -std::numeric_limits<float>::infinity())).fillRect.width(), 0);
}

// The rules rank in this order: with minimizing off the pill stays expanded whatever else holds;
// then overshoot shrinks it, even when hovered and muted; then hover, drag or mute expands it;
// last, it is expanded while keyPresses is below shrinkAfter. With a limit of 0 or −3 not even a
// count of 0 is low enough.
TEST(IOSLayout, ExpandedOrShrunkBySettingsCountHoverDragAndMute)
{
    IOSSettings shrink;
    shrink.shrinkEnabled = true;
    shrink.shrinkAfter = 4;
    IOSSettings zero = shrink;
    zero.shrinkAfter = 0;
    IOSSettings negative = shrink;
    negative.shrinkAfter = -3;
    struct Case {
        const char *name;
        IOSSettings settings;
        IOSViewState state;
        bool overshoot;
        bool disabled;
        bool expanded;
    };
    const std::vector<Case> cases = {
        {"minimizing off", {}, {.keyPresses = 99}, false, false, true},
        {"minimizing off, overshoot", {}, {.keyPresses = 99}, true, false, true},
        {"three changes", shrink, {.keyPresses = 3}, false, false, true},
        {"the fourth change", shrink, {.keyPresses = 4}, false, false, false},
        {"hovered", shrink, {.keyPresses = 4, .hoverState = true}, false, false, true},
        {"dragging", shrink, {.keyPresses = 4, .isDragging = true}, false, false, true},
        {"muted", shrink, {.keyPresses = 4}, false, true, true},
        {"overshoot shrinks at once", shrink, {.keyPresses = 0, .hoverState = true}, true, true, false},
        {"after 0: a strip from the start", zero, {.keyPresses = 0}, false, false, false},
        {"after -3: a strip from the start", negative, {.keyPresses = 0}, false, false, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isExpanded(c.settings, c.state, c.overshoot, c.disabled), c.expanded) << c.name;

    // The strip is a fifth of the thickness, along the bottom of the unturned
    // pill; at the left middle along its top (the right side on screen).
    const IOSLayout bottom = iosLayout(input(Alignment::bottom(), 0.5f, shrink, {.keyPresses = 4}));
    EXPECT_FALSE(bottom.expanded);
    // A thickness of 40 leaves a strip of 8, which starts 20 − 8 = 12 below the centre.
    EXPECT_EQ(bottom.visibleRect, QRectF(-100, 12, 200, 8));
    const IOSLayout top = iosLayout(input(Alignment::top(), 0.5f, shrink, {.keyPresses = 4}));
    EXPECT_EQ(top.visibleRect, QRectF(-100, 12, 200, 8));
    const IOSLayout left = iosLayout(input(Alignment::leading(), 0.5f, shrink, {.keyPresses = 4}));
    // The clockwise turn takes the pill's top edge to the right, so this strip covers x = 59.8 …
    // 69 on screen, beyond the centre at 46.
    EXPECT_NEAR(left.visibleRect.height(), 9.2, 1e-9);
    EXPECT_EQ(left.visibleRect.top(), -23);
    EXPECT_GT(left.pillToView.mapRect(left.visibleRect).left(), left.hitRect.center().x());
    // Turned the other way, the pill's bottom edge is the one that comes to lie on the right, so
    // the same check holds.
    const IOSLayout right = iosLayout(input(Alignment::trailing(), 0.5f, shrink, {.keyPresses = 4}));
    EXPECT_GT(right.pillToView.mapRect(right.visibleRect).left(), right.hitRect.center().x());
    // The hit area stays the full pill.
    EXPECT_EQ(bottom.hitRect, QRectF(400, 560, 200, 40));
}

// From 0.5 up the fixed end is the one where the fill starts; below 0.5 it is the opposite end. A
// mirrored pill fills from +100, so the signs swap for leading.
TEST(IOSLayout, TheStretchAnchorsAtTheEndTheValuePushesAway)
{
    struct Case {
        Alignment alignment;
        float value;
        double anchorX;
    };
    for (const Case &c : {Case{Alignment::bottom(), 1.0f, -100}, Case{Alignment::bottom(), 0.0f, 100},
                          Case{Alignment::bottom(), 0.5f, -100}, Case{Alignment::trailing(), 1.0f, -100},
                          Case{Alignment::leading(), 0.0f, -100}, Case{Alignment::leading(), 1.0f, 100},
                          Case{Alignment::leading(), 0.49f, -100}}) {
        auto in = input(c.alignment, c.value);
        in.overshoot = true;
        const IOSLayout l = iosLayout(in);
        // A pill of 200 × 40 is drawn as 220 × 38, longer and a little thinner.
        EXPECT_EQ(l.overshootScale, QSizeF(1.1, 0.95)) << name(c.alignment) << c.value;
        EXPECT_EQ(l.overshootAnchor, QPointF(c.anchorX, 0)) << name(c.alignment) << c.value;
    }
    // A full value alone doesn't stretch the pill; the overshoot flag has to be set.
    EXPECT_EQ(iosLayout(input(Alignment::bottom(), 1.0f)).overshootScale, QSizeF(1, 1));
}

// Track opacity is 0.4 plus 0.1 per contrast step, so 2 gives 0.6. The layout doesn't limit it, as
// 12 giving 1.6 shows; the bounds are applied when the settings are read.
TEST(IOSLayout, SettingsChooseContrastGlyphAndLabel)
{
    struct Case {
        int highContrast;
        double opacity;
    };
    for (const Case &c : {Case{1, 0.5}, Case{2, 0.6}, Case{5, 0.9}, Case{0, 0.4}, Case{12, 1.6}}) {
        IOSSettings s;
        s.highContrast = c.highContrast;
        EXPECT_DOUBLE_EQ(iosLayout(input(Alignment::bottom(), 0.5f, s)).trackOpacity, c.opacity) << c.highContrast;
    }

    // The output device's picture takes 6 points of padding, the icon view 7.
    IOSSettings labelled;
    labelled.showPercentage = true;
    auto withPicture = input(Alignment::bottom(), 0.5f, labelled);
    withPicture.hasAltImage = true;
    IOSLayout l = iosLayout(withPicture);
    EXPECT_TRUE(l.outputDeviceGlyph);
    EXPECT_EQ(l.glyphRect, QRectF(-94, -15, 30, 30));
    EXPECT_TRUE(l.showsLabel);
    EXPECT_EQ(l.labelRect, QRectF(100 - 14 - 24, -8, 24, 16)); // at the far end
    // Mirroring swaps the ends: the glyph moves to x = 64 and the label starts at −86.
    withPicture.alignment = Alignment::leading();
    l = iosLayout(withPicture);
    EXPECT_EQ(l.glyphRect, QRectF(100 - 6 - 30, -15, 30, 30));
    EXPECT_EQ(l.labelRect.left(), -100 + 14);
    // With the setting off, or without a picture: the icon view.
    withPicture.settings.outputDeviceIcon = false;
    EXPECT_FALSE(iosLayout(withPicture).outputDeviceGlyph);
    EXPECT_FALSE(iosLayout(input(Alignment::bottom(), 0.5f)).outputDeviceGlyph);
}

// On the left and right the two edges differ: movement uses the bottom edge, the inset the pill's
// own side. A corner counts as top or bottom.
TEST(IOSLayout, TransitionEdgesFollowThePosition)
{
    struct Case {
        Alignment alignment;
        std::optional<Edge> movement;
        std::optional<Edge> inset;
    };
    for (const Case &c :
         {Case{Alignment::bottom(), Edge::bottom, Edge::bottom}, Case{Alignment::topLeading(), Edge::top, Edge::top},
          Case{Alignment::leading(), Edge::bottom, Edge::leading}, Case{Alignment::trailing(), Edge::bottom, Edge::trailing},
          Case{Alignment::oneQuarterCenter(), std::nullopt, std::nullopt}}) {
        const IOSLayout l = iosLayout(input(c.alignment, 0.5f));
        EXPECT_EQ(l.movementEdge, c.movement) << name(c.alignment);
        EXPECT_EQ(l.insetEdge, c.inset) << name(c.alignment);
    }
}

// There is a number only when 100 × value is finite and fits qint64, which ends near 9.22e18; 1e17
// fails although it would fit by itself. Converting an out-of-range float to an integer is
// undefined in C++, so the range has to be tested first.
TEST(IOSLayout, PercentageLabelTruncatesAndNeverFailsOnOddValues)
{
    // The default locale decides the grouping in "1,000" and is shared by the whole process, so
    // the last line sets it to C again.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        std::optional<qint64> number;
        const char *text;
    };
    // 1.3f lies just under 1.3: the product is 129.999995 in double, which would truncate to 129,
    // but rounds to 130 in float. Changing the type of the multiplication can therefore change the
    // label.
    const std::vector<Case> cases = {
        {0.999f, 99, "99"},
        {1.0f, 100, "100"},
        {0.0f, 0, "0"},
        {1.3f, 130, "130"},
        {-0.25f, -25, "-25"},
        {-0.009f, 0, "0"}, // truncated towards zero
        {10.0f, 1000, "1,000"},
        {std::numeric_limits<float>::quiet_NaN(), std::nullopt, "–"},
        {inf, std::nullopt, "–"},
        {-inf, std::nullopt, "–"},
        {1e17f, std::nullopt, "–"}, // 100 × it does not fit
        {-1e17f, std::nullopt, "–"},
        {std::numeric_limits<float>::max(), std::nullopt, "–"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(percentage(c.value), c.number) << c.value;
        EXPECT_EQ(percentageText(c.value), QString::fromUtf8(c.text)) << c.value;
    }
    QLocale::setDefault(QLocale::c());
}
