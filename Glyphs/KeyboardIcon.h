#pragma once

#include <QPainterPath>
#include <QSizeF>

namespace orvane {

// The keyboard-backlight glyph: a short base line with five rays fanning up
// from a point near the bottom centre; the rays grow with the level.
struct KeyboardIconRays {
    double animatableData = 0; // level
    double relativeStartPosition = 0;
    QPainterPath path(const QSizeF &size) const;
};

struct KeyboardIcon {
    double value = 0;
    double lineWidth = 2;
    double spacing = 0.2;
    double relativeCircleSize = 0.45;

    // The rays stroked with round caps and joins, to be filled.
    QPainterPath path(const QSizeF &size) const;
};

// The glyph as the HUDs show it, for the HUD's current level.
inline KeyboardIcon animatableKBIcon(float hudValue)
{
    return KeyboardIcon{double(hudValue), 2, 0.2, 0.45};
}

} // namespace orvane
