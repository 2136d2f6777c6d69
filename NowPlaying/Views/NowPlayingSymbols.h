#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace orvane {

// The symbols of the now-playing buttons and badges. The catalogue gives the
// icon theme's media icons where the theme has them and our own drawings
// (registered wherever this module is linked) otherwise.
namespace NowPlayingSymbol {
inline const QString goBackward15 = QStringLiteral("gobackward.15");
inline const QString backward = QStringLiteral("backward");
inline const QString play = QStringLiteral("play");
inline const QString pause = QStringLiteral("pause");
inline const QString forward = QStringLiteral("forward");
inline const QString goForward15 = QStringLiteral("goforward.15");
inline const QString multiply = QStringLiteral("multiply");

// Draws our own shapes for the names above into the symbol catalogue.
void registerDrawings();
} // namespace NowPlayingSymbol

// A symbol from the shared catalogue as a template: its shape, scaled to fit
// rect and centred, in one colour (a theme icon's own colours are dropped).
void paintSymbol(QPainter &painter, const QString &symbolName, const QRectF &rect, const QColor &color);

} // namespace orvane
