#pragma once

#include "CircularTheme/CircularThemeSettings.h"
#include "Helpers/Materials.h"
#include "OrvaneCore/Alignment.h"

#include <QColor>
#include <QRectF>

namespace orvane {

// The background by "Contrast": 1 ultra-thin … 5 ultra-thick, any other
// value the regular material.
Material circularMaterial(int highContrast);

// The colours of the Circular HUD in a view of the given colour scheme.
struct CircularLook {
    QColor gauge; // ring, dot, fill and glyph
    QColor track; // the gauge colour's secondary level
    ColorScheme backgroundScheme;
    Material material;
};
CircularLook circularLook(const CircularSettings &settings, ColorScheme viewScheme, const QColor &accent);

// Where the badge and its parts stand in the area the HUD may stand in.
struct CircularLayout {
    double circleSize = 50; // the gauge's square frame
    double gap = 0.15;
    QRectF badgeRect; // the gauge with 6 points around it
    QRectF gaugeRect;
    QRectF iconRect; // the 30 × 30 glyph box, before its scale
    double iconScale = 1;
    bool showsLabel = true;
    double labelPointSize = 12; // callout; body when larger
};
CircularLayout circularLayout(const QSizeF &area, Alignment position, const CircularSettings &settings);

} // namespace orvane
