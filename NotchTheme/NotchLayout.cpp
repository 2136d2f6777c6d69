/*
 * Works out, with no state of its own, where the parts of the notch row go and how a value fills
 * its bar. The row's width comes from the first source that holds a usable number. The layout then
 * places the frame in the given area and works inwards, so the bar gets what the glyph and label
 * leave over.
 */
#include "NotchTheme/NotchLayout.h"

#include "Helpers/Drawing.h"
#include "Helpers/Placement.h"

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {
// Our toolkit's stand-ins for a default stack spacing and padding.
constexpr double defaultSpacing = 8;
constexpr double defaultPadding = 16;
constexpr double rowHeight = 30;
constexpr double bottomPadding = 5;
} // namespace

double notchBaseWidth(const QSizeF &notchSize)
{
    const double w = notchSize.width();
    return std::isfinite(w) && w > 0 ? w + 2 : 200;
}

double notchRowWidth(const QSizeF &notchSize, std::optional<double> notchWidth, std::optional<QSizeF> published)
{
    // Zero counts as a width here, while notchBaseWidth turns it into 200.
    if (notchWidth && std::isfinite(*notchWidth) && *notchWidth >= 0)
        return *notchWidth;
    if (published && std::isfinite(published->width()) && published->width() >= 0)
        return published->width();
    return notchBaseWidth(notchSize);
}

NotchFill notchFill(float value, const QColor &primary)
{
    // -0.25 gives 0.75 in red, and -1 or less gives 0. 2.5 gives 1.5, as the upper end is not
    // limited here. NaN fails all three comparisons.
    if (value < 0)
        return {std::max(0.0, double(value) + 1), QColor(255, 59, 48), 0.1};
    if (value >= 0 && value <= 1)
        return {double(value), primary, 0};
    if (value > 1)
        return {double(value) - 1, QColor(255, 204, 0), -0.1};
    return {0, primary, 0}; // not a number
}

NotchLayout notchLayout(const NotchLayoutInput &in)
{
    NotchLayout l;
    l.showsLabel = in.showsLabel;
    l.trailingPadding = in.showsLabel ? 10 : defaultPadding;
    l.frame = placedRect(in.area, QSizeF(in.width, rowHeight + bottomPadding), in.position);
    l.rowRect = QRectF(l.frame.topLeft(), QSizeF(in.width, rowHeight));
    const double y = l.rowRect.top();
    const double glyphLeft = l.rowRect.left() + (in.deviceIcon ? 6 : 7);
    l.glyphRect = QRectF(glyphLeft, y, 30, rowHeight);
    const double right = l.rowRect.right() - l.trailingPadding;
    double barRight = right;
    // In a 200 wide row starting at 0, a label 30 wide takes 34 with its margins: it runs from 158
    // to 188, and the bar ends at 148 instead of 184.
    if (in.showsLabel) {
        const QSizeF label = in.labelSize + QSizeF(4, 0); // 2 on either side
        l.labelRect = QRectF(right - label.width() + 2, y + (rowHeight - in.labelSize.height()) / 2,
                             in.labelSize.width(), in.labelSize.height());
        barRight = right - label.width() - defaultSpacing;
    }
    const double barLeft = l.glyphRect.right() + defaultSpacing;
    l.barRect = QRectF(barLeft, y + (rowHeight - 5) / 2, std::max(0.0, barRight - barLeft), 5);
    l.hitRect = l.barRect.adjusted(-5, -5, 5, 5);
    return l;
}

} // namespace orvane
