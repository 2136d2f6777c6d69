/*
 * Builds the glyph as one fillable path: the ray segments come first, a stroker widens them into
 * outlines, and the disc is added to the result. Rays and disc are both measured from half the
 * shorter side and share a centre, so a wide or tall size does not distort them.
 */
#include "Glyphs/SunShape.h"

#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvane {

QPainterPath SunShape::Rays::path(const QSizeF &size) const
{
    const double w = size.width(), h = size.height();
    const double r = std::min(w / 2, h / 2);
    const double start = 0.05 + relativeStartPosition;
    const double outer = ((0.9 - start) * animatableData + start) * r;
    const double inner = relativeStartPosition * r;
    QPainterPath p;
    for (int k = 1; k <= 8; ++k) {
        // With y growing downwards, k = 2 points down and k = 8 (360°) points right.
        const double a = k * std::numbers::pi / 4;
        const double dx = std::cos(a), dy = std::sin(a);
        // The 0.5 / 0.2 point offsets keep diagonal rays visually even.
        p.moveTo(dx * (inner + 0.5) + w / 2, dy * (inner + 0.2) + h / 2);
        p.lineTo(dx * (outer + 0.5) + w / 2, dy * (outer + 0.2) + h / 2);
    }
    return p;
}

QPainterPath SunShape::path(const QSizeF &size) const
{
    // With the defaults the rays start at 0.2 + 0.45 = 0.65 R while the disc ends at 0.45 R; the
    // round caps take half a line width out of that gap.
    const Rays rays{animatableData, spacing + relativeCircleSize};
    QPainterPathStroker stroker;
    stroker.setWidth(lineWidth);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath out = stroker.createStroke(rays.path(size));
    const double w = size.width(), h = size.height();
    const double r = std::min(w / 2, h / 2) * relativeCircleSize;
    QPainterPath disc;
    disc.addEllipse(QPointF(w / 2, h / 2), r, r);
    out.addPath(disc);
    out.setFillRule(Qt::WindingFill);
    return out;
}

} // namespace orvane
