#pragma once

#include <QPainterPath>
#include <QSizeF>

namespace orvane {

// The brightness glyph: a disc with eight rays whose length follows the
// brightness. Paths are in the glyph's own coordinates (origin top-left);
// the value is not clamped, so values outside 0…1 extrapolate.
struct SunShape {
    double animatableData = 0; // brightness
    double lineWidth = 2;
    double spacing = 0.2; // gap between disc and rays, fraction of R
    double relativeCircleSize = 0.45; // disc radius, fraction of R

    // Stroked rays plus the disc, to be filled.
    QPainterPath path(const QSizeF &size) const;

    // The eight ray segments, unstroked.
    struct Rays {
        double animatableData = 0;
        double relativeStartPosition = 0;
        QPainterPath path(const QSizeF &size) const;
    };
};

} // namespace orvane
