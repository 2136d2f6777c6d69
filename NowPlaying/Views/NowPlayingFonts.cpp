/*
 * Builds the fonts of the now-playing views and fits single lines of text into a width. Sizes are
 * pixel sizes throughout, which fitLine() relies on: it scales the pixel size of the font it is
 * given, measures the result and cuts the text only when no allowed size fits.
 */
#include "NowPlaying/Views/NowPlayingFonts.h"

#include <QFontMetricsF>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {
double pointSize(FontRole role)
{
    switch (role) {
    case FontRole::title: return 17;
    case FontRole::body: return 13;
    case FontRole::callout: return 12;
    case FontRole::caption: return 10;
    }
    return 13;
}

double textWidth(const QFont &font, const QString &text)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

QFont scaled(const QFont &font, double scale)
{
    QFont f = font;
    // Rounding down keeps the font from growing past the wanted scale: 17 at 0.8 is 13.6 and
    // becomes 13. A pixel size has to be above zero, hence the floor of 1.
    f.setPixelSize(std::max(1, int(std::floor(font.pixelSize() * scale))));
    return f;
}
} // namespace

QFont nowPlayingFont(FontRole role, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    // Sizes in pixels of the view (points here), as the layouts measure them.
    font.setPixelSize(int(pointSize(role)));
    font.setWeight(weight);
    return font;
}

FittedLine fitLine(const QString &text, const QFont &font, double width, bool dynamicFontSize)
{
    const double natural = textWidth(font, text);
    if (natural <= width)
        return {font, text};
    QFont drawn = font;
    // A font set by point size reports a pixel size of -1 and cannot be scaled here, so it goes
    // straight to the cut.
    if (dynamicFontSize && font.pixelSize() > 0) {
        // Text width grows with the size about linearly; step down until it fits.
        const double wanted = std::max(minimumTextScale, width / natural);
        // A 100-wide text in a width of 90 starts at 0.9 and tries 0.88, 0.86 and so on. The small
        // tolerance keeps rounding errors in the repeated subtraction from skipping the step at
        // the minimum itself.
        for (double scale = wanted; scale >= minimumTextScale - 1e-9; scale -= 0.02) {
            drawn = scaled(font, scale);
            if (textWidth(drawn, text) <= width)
                return {drawn, text};
        }
        // The steps may jump over the minimum (0.81, then 0.79), so it is set explicitly before
        // the text is cut.
        drawn = scaled(font, minimumTextScale);
    }
    return {drawn, QFontMetricsF(drawn).elidedText(text, Qt::ElideRight, std::max(0.0, width))};
}

} // namespace orvane
