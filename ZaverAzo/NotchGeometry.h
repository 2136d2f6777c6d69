#pragma once

#include "Platform/Screens/ScreenProvider.h"
#include "ZaverAzo/ActivityStyle.h"

#include <QPainterPath>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace orvane {

// The notch sizes given to a screen without a camera notch: the small
// virtual notch, and the one as high as the top bar.
inline const QSizeF plainDisplaySize{0, 12};
inline const QSizeF plainDisplayMenubarSize{0, 28};
// Exactly one of the two; every other size is a measured notch.
bool isPlainDisplaySize(const QSizeF &size);

// Where a screen's notch is, in its frame's coordinates (y up): between the
// strips beside it. None for a screen without one (every Linux screen).
std::optional<QRectF> notchFrame(const ScreenInfo &screen);

// The panel's outline: a body with rounded bottom corners whose top edge
// flares outwards into two 10-point ears, optionally with a 10-point strip
// above its top edge. In view coordinates (y down).
struct NotchShape {
    double topRadii = 0; // the ears
    double bottomRadii = 0;
    bool addExtraPadding = false;

    static constexpr double earWidth = 10;
    QPainterPath path(const QRectF &rect) const;
    // The ears come on top of the proposed width.
    static QSizeF sizeThatFits(std::optional<double> width, std::optional<double> height);
    bool operator==(const NotchShape &) const = default;
};

// The mask that cuts the panel out of its black backdrop, for a style and
// whether the panel is open.
struct NotchMaskGeometry {
    double topRadii = 5;
    double bottomRadii = 11;
    // The two soft shadows that widen the open panel.
    double shadowRadius1 = 0;
    double shadowRadius2 = 0;
    // Up by the virtual notch's height and 2 while a screen without a notch
    // keeps it closed: nothing shows then.
    double offsetY = 0;
    // Of the 0.5 s spring every change of the mask plays under.
    double dampingFraction = 1.0;
    bool operator==(const NotchMaskGeometry &) const = default;
};
NotchMaskGeometry notchMask(std::optional<ActivityStyle> style, bool show, const QSizeF &notchSize, bool hasNotch);

// The notch area the panel starts from: on a screen with a notch the measured
// one, its width adjusted; on others the virtual notch, 0 wide and 12 high
// (28 with the top bar's height).
QSizeF effectiveNotchSize(bool screenHasNotch, const QSizeF &measured, double adjustment, bool useMenubarHeight);
// The notch of the first screen that has one, whichever screen asks.
std::optional<QSizeF> measureNotch(const QList<ScreenInfo> &screens);
// A display change is measured again when the desktop's shape changed along
// with something else, and not at the start of a configuration.
bool remeasuresNotch(quint32 flags);

} // namespace orvane
