#pragma once

#include <QColor>

class QPalette;

namespace orvane {

enum class ColorScheme {
    light,
    dark
};

// Light or dark, as the window colour's lightness says.
ColorScheme colorScheme(const QPalette &palette);
ColorScheme opposite(ColorScheme scheme);

// The backgrounds the themes draw on. Materials blur nothing behind the
// window here: each is a translucent tint of its colour scheme, thicker ones
// more opaque.
enum class Material {
    ultraThin,
    thin,
    regular,
    thick,
    ultraThick,
    bar
};
QColor materialColor(Material material, ColorScheme scheme);

} // namespace orvane
