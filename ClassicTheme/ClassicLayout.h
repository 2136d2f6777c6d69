#pragma once

#include "ClassicTheme/ClassicThemeSettings.h"
#include "Helpers/Materials.h"
#include "OrvaneCore/Alignment.h"
#include "OrvaneCore/HUDModelTypes.h"

#include <QColor>
#include <QRectF>
#include <QTransform>

#include <optional>

namespace orvane {

// The turn of the panel in degrees, clockwise on screen: +90 at the left
// middle of the screen, -90 at the right middle, else 0.
double classicAngle(Alignment position);
// Where the icon sits in the panel's unturned layout, so that on screen it
// is still above, below, left or right of the bar as the setting says.
Edge classicIconEdge(Edge iconPlacement, Alignment position);
// The end the bar fills from: the setting, leading and trailing swapped at
// the left middle of the screen.
HorizontalAlignment classicBarAlignment(HorizontalAlignment inner, Alignment position);
// The value the bar shows: a value past an end folded back by one.
float classicBarValue(float value);

// The colours of the panel's content (bar and glyph).
struct ClassicColors {
    QColor theme; // accent, or white (dark) / black at 0.8 (light)
    QColor fill; // red below 0, else theme at 0.9 of its opacity
    double extraBrightness = 0; // 0.1 below 0, 0.2 above 1
    QColor foreground; // fill with the extra brightness
};
ClassicColors classicColors(float value, bool useAccentColor, const QColor &accent, ColorScheme scheme);

// Where the overshoot stretch is anchored, as a unit point of the panel.
QPointF classicOvershootAnchor(HorizontalAlignment inner, Alignment position, float value);

// Paddings around the panel's stack, per edge.
struct ClassicPaddings {
    double top = 0, leading = 0, bottom = 0, trailing = 0;
    bool operator==(const ClassicPaddings &) const = default;
};
ClassicPaddings classicPaddings(Edge iconEdge, bool showIcon);

struct ClassicLayoutInput {
    QSizeF area; // where the HUD may stand, origin top-left
    BarHUDKind kind = BarHUDKind::volume;
    float value = 0;
    Alignment position = Alignment::bottom();
    bool deviceIcon = false; // the output device's picture replaces the glyph
    ClassicSettings settings;
};

// Everything the Classic HUD draws, in the panel's own coordinates (origin at
// its centre, unturned).
struct ClassicLayout {
    double angle = 0;
    Edge iconPlacement = Edge::leading;
    HorizontalAlignment innerAlignment = HorizontalAlignment::leading;
    Edge iconEdge = Edge::leading;
    HorizontalAlignment barAlignment = HorizontalAlignment::leading;
    bool horizontalStack = true;
    ClassicPaddings paddings;
    double hudHeight = 40;

    QRectF panelRect; // centred on the origin
    QTransform panelToView;
    double cornerRadius = 13;
    QRectF barRect;
    bool showsIcon = true;
    QRectF iconRect; // the icon's box: 37 × 42 for a glyph, 40 × 40 for a picture
    QRectF glyphRect; // the glyph's frame inside it (a picture: 40 × 30)
    double iconTurn = 0; // keeps the glyph upright

    QPointF overshootAnchor; // in panel coordinates
    std::optional<Edge> transitionEdge;
    QRectF hitRect; // the panel's footprint in the view
};

ClassicLayout classicLayout(const ClassicLayoutInput &input);

} // namespace orvane
