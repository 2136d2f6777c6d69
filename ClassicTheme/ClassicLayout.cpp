/*
 * Computes the geometry and colours of the Classic panel as plain values, without painting. The
 * icon and bar are stacked in an upright panel, shifted so that its centre is the origin, and then
 * given a transform that turns and places the panel in the view. At the left and right middle the
 * panel is turned a quarter, so icon edge, bar direction and overshoot anchor are first translated
 * into the panel's own directions. classicLayout() runs these steps in order, and the stacking
 * relies on the edge and paddings set before it.
 */
#include "ClassicTheme/ClassicLayout.h"

#include "Helpers/Drawing.h"
#include "Helpers/Placement.h"

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {
constexpr double maxLength = 200;
constexpr double barHeight = 5;
// The width is 30 - 1 + 4 + 4 = 37 and the height 30 + 6 + 6 = 42. The glyph's offset follows from
// the same paddings: -1 + 4 = 3 across and 6 down.
constexpr QSizeF glyphBox{37, 42}; // 30 × 30, padding -1 leading, 6 top and bottom, 4 leading and trailing
constexpr QPointF glyphInBox{3, 6};
constexpr QSizeF pictureBox{40, 40};

// Counts clockwise on screen from the bottom, which turns rotating an edge into adding numbers.
int quarterTurns(Edge e)
{
    switch (e) {
    case Edge::bottom: return 0;
    case Edge::leading: return 1;
    case Edge::top: return 2;
    case Edge::trailing: return 3;
    }
    return 0;
}

Edge fromQuarterTurns(int turns)
{
    static constexpr Edge order[] = {Edge::bottom, Edge::leading, Edge::top, Edge::trailing};
    // The second modulo brings negative turns into range, as C++ keeps the sign: -1 gives -1 + 4 =
    // 3, trailing.
    return order[((turns % 4) + 4) % 4];
}

Edge oppositeEdge(Edge e)
{
    return fromQuarterTurns(quarterTurns(e) + 2);
}

// The kind's glyph inside its 30 × 30 frame.
QRectF kindGlyphFrame(BarHUDKind kind)
{
    switch (kind) {
    case BarHUDKind::volume: return {0, 0, 30, 30};
    case BarHUDKind::brightness: return {2.5, 2.5, 25, 25};
    case BarHUDKind::keyboardBrightness: return {0, 7, 30, 16};
    }
    return {};
}
} // namespace

// Only the two side middles turn the panel; corners, top and bottom keep it upright. Positive is
// clockwise on screen.
double classicAngle(Alignment position)
{
    if (position == Alignment::leading())
        return 90;
    if (position == Alignment::trailing())
        return -90;
    return 0;
}

Edge classicIconEdge(Edge iconPlacement, Alignment position)
{
    // The panel's own turn as an edge: trailing at the left middle, leading at the right middle.
    const double angle = classicAngle(position);
    const double radians = angle > 0 ? M_PI / 2 : angle < 0 ? -M_PI / 2 : 0.0;
    const Edge turn = edgeFromRotation(radians).value_or(Edge::bottom);
    // Finds the panel edge that ends up at the wanted screen edge once the panel is turned. For a
    // bottom icon at the left middle this is 0 + 3, trailing, and the clockwise quarter turn
    // carries the trailing side to the bottom.
    return fromQuarterTurns(quarterTurns(iconPlacement) + quarterTurns(turn));
}

HorizontalAlignment classicBarAlignment(HorizontalAlignment inner, Alignment position)
{
    // A clockwise turn takes the panel's leading end to the top, an anticlockwise one to the
    // bottom. Mirroring at the left makes the same setting point the same way on both sides.
    if (position != Alignment::leading())
        return inner;
    switch (inner) {
    case HorizontalAlignment::leading: return HorizontalAlignment::trailing;
    case HorizontalAlignment::trailing: return HorizontalAlignment::leading;
    case HorizontalAlignment::center: return HorizontalAlignment::center;
    }
    return inner;
}

// Wraps a value past either end by one whole step: 1.25 becomes 0.25 and -0.25 becomes 0.75.
// Exactly 0 and 1 stay as they are.
float classicBarValue(float value)
{
    if (value < 0)
        return value + 1;
    if (value > 1)
        return value - 1;
    return value;
}

ClassicColors classicColors(float value, bool useAccentColor, const QColor &accent, ColorScheme scheme)
{
    ClassicColors c;
    if (useAccentColor)
        c.theme = accent;
    else
        c.theme = scheme == ColorScheme::dark ? QColor(Qt::white) : QColor::fromRgbF(0, 0, 0, 0.8f);
    // Below 0 the fill is red even with the accent colour on, while theme keeps its colour.
    // Otherwise the fill takes nine tenths of the theme's alpha, so the 0.8 black ends at 0.72.
    if (value < 0) {
        c.fill = QColor(255, 59, 48);
    } else {
        c.fill = c.theme;
        c.fill.setAlphaF(c.theme.alphaF() * 0.9f);
    }
    c.extraBrightness = value < 0 ? 0.1 : value > 1 ? 0.2 : 0;
    c.foreground = brightened(c.fill, c.extraBrightness);
    return c;
}

// Above 0.5 the anchor is the end that classicBarAlignment() names, below it the opposite one. For
// a leading bar at the bottom, 1.1 anchors at leading and -0.1 at trailing. At exactly 0.5 both
// branches give trailing.
QPointF classicOvershootAnchor(HorizontalAlignment inner, Alignment position, float value)
{
    const QPointF leading(0, 0.5), trailing(1, 0.5), centre(0.5, 0.5);
    const bool atLeading = position.edge() == Edge::leading;
    // Rows of the table: which inner alignment anchors at leading below 0.5
    // (the other one anchors at leading above 0.5).
    const HorizontalAlignment belowHalf = atLeading ? HorizontalAlignment::leading : HorizontalAlignment::trailing;
    if (inner == HorizontalAlignment::center)
        return centre;
    if (inner == belowHalf)
        return value < 0.5f ? leading : trailing;
    return value > 0.5f ? leading : trailing;
}

ClassicPaddings classicPaddings(Edge iconEdge, bool showIcon)
{
    ClassicPaddings p;
    if (!showIcon) {
        p = {14, 14, 14, 14};
        return p;
    }
    const bool vertical = iconEdge == Edge::top || iconEdge == Edge::bottom;
    const double H = (vertical ? 30 : 8) / 2.0; // halved without the glass style
    // Must come before the switch, which adds to these values. An icon at the leading edge gives 4
    // there and 4 + 12 = 16 on the far side, next to the bar.
    p.leading = p.trailing = H;
    switch (oppositeEdge(iconEdge)) {
    case Edge::top: p.top += 12; break;
    case Edge::bottom: p.bottom += 12; break;
    case Edge::leading: p.leading += 12; break;
    case Edge::trailing: p.trailing += 12; break;
    }
    return p;
}

namespace {
// Lays out the stack inside the panel (origin top-left), fills in the bar
// and icon rectangles and gives the panel's size.
QSizeF layOutStack(ClassicLayout &l, double width, const QSizeF &icon)
{
    const ClassicPaddings &p = l.paddings;
    const bool iconFirst = l.iconEdge == Edge::top || l.iconEdge == Edge::leading;
    // Held at 0 because a narrow view can be smaller than the paddings, and a negative width would
    // turn the rectangles inside out.
    const double innerWidth = std::max(0.0, width - p.leading - p.trailing);
    if (!l.showsIcon) {
        l.barRect = QRectF(p.leading, p.top, innerWidth, barHeight);
        return {width, p.top + barHeight + p.bottom};
    }
    // The pieces share the width and are centred on the taller one. With a leading glyph in a
    // 200-point panel, 200 - 4 - 16 leaves 180, the bar gets 180 - 37 - 3 = 140 and starts at 44.
    if (l.horizontalStack) {
        constexpr double spacing = 3;
        const double height = std::max(icon.height(), barHeight);
        const double barWidth = std::max(0.0, innerWidth - icon.width() - spacing);
        const double iconX = iconFirst ? p.leading : p.leading + barWidth + spacing;
        const double barX = iconFirst ? p.leading + icon.width() + spacing : p.leading;
        l.iconRect = QRectF(QPointF(iconX, p.top + (height - icon.height()) / 2), icon);
        l.barRect = QRectF(barX, p.top + (height - barHeight) / 2, barWidth, barHeight);
        return {width, p.top + height + p.bottom};
    }
    constexpr double spacing = 2;
    const double iconY = iconFirst ? p.top : p.top + barHeight + spacing;
    const double barY = iconFirst ? p.top + icon.height() + spacing : p.top;
    l.iconRect = QRectF(QPointF(p.leading + (innerWidth - icon.width()) / 2, iconY), icon);
    l.barRect = QRectF(p.leading, barY, innerWidth, barHeight);
    return {width, p.top + icon.height() + spacing + barHeight + p.bottom};
}
} // namespace

ClassicLayout classicLayout(const ClassicLayoutInput &in)
{
    ClassicLayout l;
    const Alignment e = in.position;
    // The kind is used as an array index, so the enum's order must match the order of the per-kind
    // settings.
    const int kind = int(in.kind);
    l.angle = classicAngle(e);
    l.iconPlacement = in.settings.iconPlacement[kind];
    l.innerAlignment = in.settings.innerAlignment[kind];
    l.iconEdge = classicIconEdge(l.iconPlacement, e);
    l.barAlignment = classicBarAlignment(l.innerAlignment, e);
    l.horizontalStack = l.iconEdge == Edge::leading || l.iconEdge == Edge::trailing;
    l.showsIcon = in.settings.showIcon;
    l.paddings = classicPaddings(l.iconEdge, l.showsIcon);
    l.hudHeight = e.axis() == Axis::horizontal ? 46 : 40;

    const QSizeF icon = in.deviceIcon ? pictureBox : glyphBox;
    const QSizeF panel = layOutStack(l, std::clamp(in.area.width(), 0.0, maxLength), icon);
    // Everything about the panel's centre.
    const QPointF toCentre(-panel.width() / 2, -panel.height() / 2);
    l.panelRect = QRectF(toCentre, panel);
    l.barRect.translate(toCentre);
    l.iconRect.translate(toCentre);
    l.glyphRect = in.deviceIcon ? QRectF(l.iconRect.left(), l.iconRect.top() + 5, 40, 30)
                                : kindGlyphFrame(in.kind).translated(l.iconRect.topLeft() + glyphInBox);
    // Undoes the panel's turn for the icon, so it stands upright on screen.
    l.iconTurn = -l.angle;

    // The panel stands in a frame at least hudHeight high, placed by the
    // position; at the side positions the turned panel's centre stands its
    // own height in from the edge.
    const QSizeF frame(panel.width(), std::max(panel.height(), l.hudHeight));
    QRectF placed = placedRect(in.area, frame, e);
    if (e == Alignment::leading())
        placed.moveLeft(panel.height() - frame.width() / 2);
    else if (e == Alignment::trailing())
        placed.moveLeft(in.area.width() - frame.width() / 2 - panel.height());
    const QRectF inFrame
        = placedRect(frame, panel, Alignment{HorizontalAlignment::center, e.vertical}).translated(placed.topLeft());
    // QTransform applies the later call to a point first: the panel turns about its own centre and
    // is then moved. In the other order the offset would be turned too.
    l.panelToView.translate(inFrame.center().x(), inFrame.center().y());
    l.panelToView.rotate(l.angle);

    const QPointF unit = classicOvershootAnchor(l.innerAlignment, e, in.value);
    // Scales the unit anchor to the panel's coordinates; with a width of 200, leading (0, 0.5)
    // becomes (-100, 0).
    l.overshootAnchor
        = QPointF(l.panelRect.left() + unit.x() * panel.width(), l.panelRect.top() + unit.y() * panel.height());
    l.transitionEdge = e.edge();
    // Needs the finished transform. After a quarter turn the mapped rectangle has width and height
    // exchanged.
    l.hitRect = l.panelToView.mapRect(l.panelRect);
    return l;
}

} // namespace orvane
