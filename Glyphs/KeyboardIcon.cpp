/*
 * Builds the glyph in two pure steps: open line segments whose ray length follows the level, then
 * a stroker that turns them into one outline to fill. The caller passes the size on each call and
 * nothing is kept between calls.
 */
#include "Glyphs/KeyboardIcon.h"

#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvane {

QPainterPath KeyboardIconRays::path(const QSizeF &size) const
{
    const double w = size.width(), h = size.height();
    const double cx = w * 0.5, cy = h - h / 10;
    const double m = std::min(cx, cy);
    const double s = relativeStartPosition + 0.05;
    // At level 0 the outer end is s and at level 1 it is 0.9. With a start of 0.65, s is 0.70, and
    // level 0.5 gives 0.2 * 0.5 + 0.70 = 0.80 of m.
    const double outer = ((0.9 - s) * animatableData + s) * m;
    const double inner = relativeStartPosition * m;
    QPainterPath p;
    p.moveTo(cx - inner / 2, cy);
    p.lineTo(cx + inner / 2, cy);
    for (int degrees : {180, 225, 270, 315, 360}) {
        const double a = degrees * std::numbers::pi / 180;
        const double dx = std::cos(a), dy = std::sin(a);
        p.moveTo(cx + dx * (inner + 0.5), cy + dy * (inner + 0.2));
        p.lineTo(cx + dx * (outer + 0.5), cy + dy * (outer + 0.2));
    }
    return p;
}

QPainterPath KeyboardIcon::path(const QSizeF &size) const
{
    QPainterPathStroker stroker;
    stroker.setWidth(lineWidth);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath out = stroker.createStroke(KeyboardIconRays{value, spacing + relativeCircleSize}.path(size));
    // Strokes overlap at the base line; the default odd-even rule would leave holes there.
    out.setFillRule(Qt::WindingFill);
    return out;
}

} // namespace orvane
