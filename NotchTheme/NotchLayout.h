#pragma once

#include "NotchTheme/NotchThemeSettings.h"
#include "OrvaneCore/Alignment.h"

#include <QColor>
#include <QRectF>

#include <optional>

namespace orvane {

// The width the row is held to without a notch container: the notch's
// width and 2 points, or 200 points when there is no notch (no width, or
// none that is a size).
double notchBaseWidth(const QSizeF &notchSize);
// The row's width: the notch container's when it has one, else the width of
// the now-playing view that publishes the notch's size, else the base width.
double notchRowWidth(const QSizeF &notchSize, std::optional<double> notchWidth, std::optional<QSizeF> published);

// How a value fills the bar: below 0 by one whole unit more, red and
// brighter; above 1 by one less, yellow and darker; not a number: empty.
struct NotchFill {
    double fraction = 0; // never below 0
    QColor color;
    double brightness = 0;
};
NotchFill notchFill(float value, const QColor &primary);

struct NotchLayoutInput {
    QSizeF area;
    Alignment position = Alignment::top();
    double width = 200;
    bool deviceIcon = false;
    bool showsLabel = false;
    QSizeF labelSize;
};

// The row: glyph, bar and (optionally) the number, 5 points above its
// frame's bottom.
struct NotchLayout {
    QRectF frame; // the row with its bottom padding
    QRectF rowRect;
    QRectF glyphRect; // 30 × 30
    QRectF barRect; // 5 high
    QRectF hitRect; // the bar grown by 5 on every side
    bool showsLabel = false;
    QRectF labelRect;
    double trailingPadding = 16;
};
NotchLayout notchLayout(const NotchLayoutInput &input);

} // namespace orvane
