/*
 * Turns one input into the pill's whole geometry and colours and keeps nothing between calls.
 * iosLayout takes the size from isExpanded and the fill from iosFill, and works out the rest in
 * pill coordinates. Length, thickness and mirroring come first because the rectangles build on
 * them, and the transform must be complete before the hit area is mapped through it.
 */
#include "IOSTheme/IOSLayout.h"

#include "Helpers/Drawing.h"
#include "Helpers/Placement.h"

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {
constexpr double maxLength = 200;
constexpr double glyphPadding = 7;
constexpr double pictureGlyphPadding = 6;
constexpr double labelPadding = 14;
constexpr double stripFraction = 0.2;
} // namespace

IOSFill iosFill(float value)
{
    // Wraps by one unit only: -0.25 gives 0.75, while -1.5 gives -0.5, which iosLayout clamps to
    // an empty fill.
    if (value < 0)
        return {double(value) + 1, QColor(255, 59, 48), 0.1};
    if (value >= 0 && value <= 1)
        return {double(value), QColor::fromRgbF(1, 1, 1, 0.9f), 0};
    if (value > 1)
        return {double(value) - 1, QColor(0, 122, 255), 0.7};
    return {0, QColor::fromRgbF(1, 1, 1, 0.9f), 0}; // not a number
}

bool isExpanded(const IOSSettings &settings, const IOSViewState &state, bool overshoot, bool disabled)
{
    // Tested first, so an overshoot gives the strip even while the pill is hovered, dragged or
    // disabled.
    if (settings.shrinkEnabled && overshoot)
        return false;
    if (!settings.shrinkEnabled)
        return true;
    // With a limit of 4, counts 0 to 3 stay full size and the fourth change shrinks; 0 shrinks
    // from the start.
    if (state.keyPresses < settings.shrinkAfter)
        return true;
    if (state.hoverState || state.isDragging)
        return true;
    return disabled;
}

IOSLayout iosLayout(const IOSLayoutInput &in)
{
    IOSLayout l;
    const Alignment e = in.alignment;
    l.mirrored = e.edge() == Edge::leading;
    l.angle = e == Alignment::leading() ? 90 : e == Alignment::trailing() ? -90 : 0;
    l.thickness = e.axis() == Axis::horizontal ? 46 : 40;
    l.length = std::clamp(in.area.width(), 0.0, maxLength);
    const double W = l.length, H = l.thickness;
    const bool M = l.mirrored;

    // The frame stands by the position; at the side positions its own guide
    // puts the turned pill's centre T in from the edge.
    l.frame = placedRect(in.area, QSizeF(W, H), e);
    // The turn is about the frame's centre, so the unturned frame may start outside the area: with
    // W 200 and H 40 its left is -60, its centre 40, and the turned pill covers x 20 to 60.
    if (e == Alignment::leading())
        l.frame.moveLeft(H - W / 2);
    else if (e == Alignment::trailing())
        l.frame.moveLeft(in.area.width() - W / 2 - H);
    l.pillToView.translate(l.frame.center().x(), l.frame.center().y());
    l.pillToView.rotate(l.angle);

    l.pillRect = QRectF(-W / 2, -H / 2, W, H);
    l.expanded = isExpanded(in.settings, in.state, in.overshoot, in.disabled);
    const double visibleHeight = l.expanded ? H : stripFraction * H;
    l.visibleRect = M ? QRectF(-W / 2, -H / 2, W, visibleHeight) : QRectF(-W / 2, H / 2 - visibleHeight, W, visibleHeight);

    l.fill = iosFill(in.value);
    l.fillColor = brightened(l.fill.color, l.fill.brightness);
    const double fillWidth = std::clamp(l.fill.fraction, 0.0, 1.0) * W;
    l.fillRect = M ? QRectF(W / 2 - fillWidth, -H / 2, fillWidth, H) : QRectF(-W / 2, -H / 2, fillWidth, H);
    l.trackOpacity = in.settings.highContrast / 10.0 + 0.4;

    l.outputDeviceGlyph = in.settings.outputDeviceIcon && in.hasAltImage;
    const double pad = l.outputDeviceGlyph ? pictureGlyphPadding : glyphPadding;
    const double glyphLeft = M ? W / 2 - pad - 30 : -W / 2 + pad;
    l.glyphRect = QRectF(glyphLeft, -15, 30, 30);
    l.glyphTurn = -l.angle;

    l.showsLabel = in.settings.showPercentage;
    const QSizeF label = in.labelSize;
    const double labelLeft = M ? -W / 2 + labelPadding : W / 2 - labelPadding - label.width();
    l.labelRect = QRectF(labelLeft, -label.height() / 2, label.width(), label.height());

    if (in.overshoot) {
        l.overshootScale = QSizeF(1.1, 0.95);
        // Holds the end opposite the push: unmirrored at value 1 the anchor is x -100, so the
        // stretch runs out past +100.
        const bool atLeading = (M && in.value < 0.5f) || (!M && in.value >= 0.5f);
        l.overshootAnchor = QPointF(atLeading ? -W / 2 : W / 2, 0);
    }

    // The turned pill's bottom faces the screen edge at the side positions.
    l.insetEdge = e.edge();
    l.movementEdge = e.axis() == Axis::horizontal ? std::optional(Edge::bottom) : e.edge();

    l.hitRect = l.pillToView.mapRect(l.pillRect);
    return l;
}

} // namespace orvane
