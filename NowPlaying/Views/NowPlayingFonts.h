#pragma once

#include <QFont>
#include <QString>

namespace orvane {

// The text sizes both now-playing views draw with, one table for the notch
// row and the classic panel alike.
enum class FontRole {
    title, // the expanded panel's title and the placeholder
    body, // the row's and the compact panel's title and artist
    callout, // the panel's artist line and time labels
    caption,
};

// The application font at the role's size and the given weight.
QFont nowPlayingFont(FontRole role, QFont::Weight weight = QFont::Normal);

// A line of text as it is drawn in width points: unchanged when it fits;
// with dynamic sizing first shrunk, down to 80 % of the font's size, and only
// then cut with "…" at the end; without dynamic sizing cut at once.
struct FittedLine {
    QFont font;
    QString text;
};
inline constexpr double minimumTextScale = 0.8;
FittedLine fitLine(const QString &text, const QFont &font, double width, bool dynamicFontSize);

} // namespace orvane
