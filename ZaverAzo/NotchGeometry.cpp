/*
 * Computes where the notch is, how large the panel starts and which outline and mask it gets. The
 * functions keep no state: sizes come from the screen data passed in, and notchMask() turns style,
 * open state and notch size into the radii, shadows, offset and damping of the mask.
 * NotchShape::path() joins its outline from the two local helpers, roundedRect() for the body and
 * ear() for the flares.
 */
#include "ZaverAzo/NotchGeometry.h"

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {
// A rectangle with a radius per corner, each limited to half the shorter side.
QPainterPath roundedRect(const QRectF &r, double topLeft, double topRight, double bottomRight, double bottomLeft)
{
    // A 100 by 30 rectangle allows radii up to 15. A negative side gives the limit 0, and a radius
    // that is not finite counts as 0.
    const double limit = std::max(0.0, std::min(r.width(), r.height()) / 2);
    auto clamp = [limit](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, limit) : 0.0; };
    const double tl = clamp(topLeft), tr = clamp(topRight), br = clamp(bottomRight), bl = clamp(bottomLeft);
    QPainterPath p;
    // The outline runs clockwise on screen, each arc starting where the line before it ends. With
    // radius 0 the line already reaches the corner and the arc is left out.
    p.moveTo(r.left() + tl, r.top());
    p.lineTo(r.right() - tr, r.top());
    if (tr > 0)
        p.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
    p.lineTo(r.right(), r.bottom() - br);
    if (br > 0)
        p.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    p.lineTo(r.left() + bl, r.bottom());
    if (bl > 0)
        p.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    p.lineTo(r.left(), r.top() + tl);
    if (tl > 0)
        p.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
    p.closeSubpath();
    return p;
}

// What a square keeps of its corner once that corner is rounded.
QPainterPath ear(const QRectF &square, bool topRightCorner, double radius)
{
    QPainterPath whole;
    whole.addRect(square);
    // Taking the rounded square away leaves a small piece with a concave edge in the chosen
    // corner. In a 10 by 10 square the radius is capped at 5.
    const QPainterPath rounded
        = topRightCorner ? roundedRect(square, 0, radius, 0, 0) : roundedRect(square, radius, 0, 0, 0);
    return whole.subtracted(rounded);
}
} // namespace

bool isPlainDisplaySize(const QSizeF &size)
{
    return size == plainDisplaySize || size == plainDisplayMenubarSize;
}

std::optional<QRectF> notchFrame(const ScreenInfo &screen)
{
    if (!screen.auxiliaryTopLeftArea)
        return std::nullopt;
    const QRectF &area = *screen.auxiliaryTopLeftArea;
    // Assumes that the strip on the right is as wide as the left one, with 1 extra on each side: a
    // frame 1000 wide with a strip of 400 leaves 1000 - 401 * 2 = 198.
    const double width = screen.frame.width() - (area.width() + 1) * 2;
    return QRectF(area.x() + area.width(), area.y(), width, area.height());
}

QPainterPath NotchShape::path(const QRectF &rect) const
{
    const double w = rect.width(), h = rect.height();
    const QPointF o = rect.topLeft();
    // In a rect 200 wide the body spans 10 to 190. The left ear fills its square's top right
    // corner and the right ear its top left, so both touch the body's top edge.
    QPainterPath out = roundedRect(QRectF(o.x() + earWidth, o.y(), std::max(0.0, w - 2 * earWidth), h), 0, 0,
                                   bottomRadii, bottomRadii);
    out = out.united(ear(QRectF(o.x(), o.y(), earWidth, earWidth), true, topRadii));
    out = out.united(ear(QRectF(o.x() + w - earWidth, o.y(), earWidth, earWidth), false, topRadii));
    if (addExtraPadding) {
        QPainterPath strip;
        // The strip lies outside rect, so the path then reaches 10 above it.
        strip.addRect(QRectF(o.x(), o.y() - 10, w, 10));
        out = out.united(strip);
    }
    return out;
}

QSizeF NotchShape::sizeThatFits(std::optional<double> width, std::optional<double> height)
{
    return QSizeF(width.value_or(0) + 2 * earWidth, height.value_or(0));
}

NotchMaskGeometry notchMask(std::optional<ActivityStyle> style, bool show, const QSizeF &notchSize, bool hasNotch)
{
    // The defaults, 5 and 11, stay for a missing style, for a closed panel beside the notch, and
    // for a closed expanded one on a measured notch.
    NotchMaskGeometry m;
    if (style == ActivityStyle::expanded) {
        if (show)
            m.topRadii = 10, m.bottomRadii = 14;
        else if (isPlainDisplaySize(notchSize))
            m.topRadii = 4, m.bottomRadii = 4;
    } else if (style && show) {
        m.topRadii = 8, m.bottomRadii = 8;
    }
    m.shadowRadius1 = show ? 10 : 0;
    m.shadowRadius2 = show ? 20 : 0;
    // A closed virtual notch 12 high moves by -14, one 28 high by -30.
    m.offsetY = !show && isPlainDisplaySize(notchSize) ? -(notchSize.height() + 2) : 0;
    // The softer 0.7 applies to a closed panel on a notch screen and an open one on a screen
    // without.
    m.dampingFraction = hasNotch != show ? 0.7 : 1.0;
    return m;
}

QSizeF effectiveNotchSize(bool screenHasNotch, const QSizeF &measured, double adjustment, bool useMenubarHeight)
{
    if (!screenHasNotch)
        return useMenubarHeight ? plainDisplayMenubarSize : plainDisplaySize;
    // An adjustment that is not finite counts as 0; -8 turns a width of 198 into 190.
    return QSizeF(measured.width() + (std::isfinite(adjustment) ? adjustment : 0), measured.height());
}

std::optional<QSizeF> measureNotch(const QList<ScreenInfo> &screens)
{
    for (const ScreenInfo &screen : screens)
        if (screen.auxiliaryTopLeftArea)
            return QSizeF(screen.frame.width() - 2 * (screen.auxiliaryTopLeftArea->width() + 1),
                          screen.auxiliaryTopLeftArea->height());
    return std::nullopt;
}

bool remeasuresNotch(quint32 flags)
{
    // The shape flag alone is refused; it needs at least one other flag beside it, and
    // beginConfiguration rules the change out.
    return !(flags & DisplayChange::beginConfiguration) && flags != DisplayChange::desktopShapeChanged
        && (flags & DisplayChange::desktopShapeChanged);
}

} // namespace orvane
