/*
 * Picks the translucent tints that themes draw on. A palette gives the scheme, the scheme chooses
 * a dark or light grey, and the material sets its opacity.
 */
#include "Helpers/Materials.h"

#include "Helpers/Drawing.h"

#include <QPalette>

namespace orvane {

ColorScheme colorScheme(const QPalette &palette)
{
    // Lightness runs from 0 to 255, so 127 is dark and 128 light.
    return palette.color(QPalette::Window).lightness() < 128 ? ColorScheme::dark : ColorScheme::light;
}

ColorScheme opposite(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? ColorScheme::light : ColorScheme::dark;
}

namespace {
float materialOpacity(Material material)
{
    switch (material) {
    case Material::ultraThin: return 0.55f;
    case Material::thin: return 0.7f;
    case Material::regular: return 0.8f;
    case Material::thick: return 0.92f;
    case Material::ultraThick: return 0.97f;
    case Material::bar: return 0.94f;
    }
    // Reached only by a value outside the enumerators; it matches regular.
    return 0.8f;
}
} // namespace

QColor materialColor(Material material, ColorScheme scheme)
{
    if (scheme == ColorScheme::dark) {
        // Shares one definition with direct callers of thickMaterialDark, so the two cannot drift
        // apart.
        if (material == Material::thick)
            return thickMaterialDark();
        return QColor::fromRgbF(0.16f, 0.16f, 0.17f, materialOpacity(material));
    }
    return QColor::fromRgbF(0.96f, 0.96f, 0.96f, materialOpacity(material));
}

} // namespace orvane
