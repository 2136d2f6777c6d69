/*
 * Works out the colours and the geometry of the circular badge from the settings alone, without
 * painting or keeping anything. The look depends on the chosen scheme and the view's own, the
 * layout on the area, the position and the size setting, so equal inputs give equal results.
 */
#include "CircularTheme/CircularLayout.h"

#include "Helpers/Placement.h"

namespace orvane {

Material circularMaterial(int highContrast)
{
    switch (highContrast) {
    case 1: return Material::ultraThin;
    case 2: return Material::thin;
    case 3: return Material::regular;
    case 4: return Material::thick;
    case 5: return Material::ultraThick;
    default: return Material::regular;
    }
}

CircularLook circularLook(const CircularSettings &settings, ColorScheme viewScheme, const QColor &accent)
{
    const bool dark = viewScheme == ColorScheme::dark;
    CircularLook look;
    bool white = false;
    switch (settings.colorScheme) {
    case CircleColorScheme::light:
        white = false;
        look.backgroundScheme = ColorScheme::light;
        break;
    case CircleColorScheme::dark:
        white = true;
        look.backgroundScheme = ColorScheme::dark;
        break;
    case CircleColorScheme::automatic:
        white = dark;
        look.backgroundScheme = viewScheme;
        break;
    case CircleColorScheme::reverse:
        white = !dark;
        look.backgroundScheme = opposite(viewScheme);
        break;
    }
    // The accent colour overrides only the gauge; the background keeps the scheme chosen above.
    // Without it, reverse in a dark view gives a black gauge on a light background.
    look.gauge = settings.useAccentColor ? accent : white ? QColor(Qt::white) : QColor(Qt::black);
    look.track = look.gauge;
    // The track's alpha is half the gauge's own, so an accent at 0.8 gives a track at 0.4.
    look.track.setAlphaF(look.gauge.alphaF() * 0.5f);
    look.material = circularMaterial(settings.highContrast);
    return look;
}

CircularLayout circularLayout(const QSizeF &area, Alignment position, const CircularSettings &settings)
{
    CircularLayout l;
    const bool larger = settings.themeSize == ThemeSize::larger;
    l.circleSize = larger ? 70 : 50;
    l.gap = ringGap(settings.circleStyle);
    // Six points on each side make a badge of 62 for the normal size and 82 for the larger.
    const double badge = l.circleSize + 12;
    l.badgeRect = placedRect(area, QSizeF(badge, badge), position);
    l.gaugeRect = l.badgeRect.adjusted(6, 6, -6, -6);
    l.showsLabel = settings.circleStyle == CircleStyle::labeled;
    l.iconScale = larger ? 1.2 : 1.0;
    // Moved up a point to leave the opening to the number.
    const QPointF iconCentre = l.gaugeRect.center() - QPointF(0, l.showsLabel ? 1 : 0);
    l.iconRect = QRectF(iconCentre - QPointF(15, 15), QSizeF(30, 30));
    l.labelPointSize = larger ? 13 : 12;
    return l;
}

} // namespace orvane
