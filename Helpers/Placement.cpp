/*
 * Computes where a box sits inside an area, each axis on its own. Nothing is clamped: a box of
 * width 120 centred in an area of 100 starts at -10.
 */
#include "Helpers/Placement.h"

namespace orvane {

QRectF placedRect(const QSizeF &area, const QSizeF &size, Alignment alignment)
{
    double x = 0, y = 0;
    switch (alignment.horizontal) {
    case HorizontalAlignment::leading: x = 0; break;
    case HorizontalAlignment::center: x = (area.width() - size.width()) / 2; break;
    case HorizontalAlignment::trailing: x = area.width() - size.width(); break;
    }
    switch (alignment.vertical) {
    case VerticalAlignment::top: y = 0; break;
    case VerticalAlignment::center: y = (area.height() - size.height()) / 2; break;
    case VerticalAlignment::bottom: y = area.height() - size.height(); break;
    // Lines up the box's guide with the area's, both taken from the same function.
    case VerticalAlignment::oneQuarter: y = oneQuarterGuide(area.height()) - oneQuarterGuide(size.height()); break;
    }
    return {QPointF(x, y), size};
}

} // namespace orvane
