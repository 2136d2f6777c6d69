/*
 * Draws the shapes behind the now-playing buttons and paints a named symbol in one flat colour.
 * The drawing functions work in a centred square of the rectangle they get, and a static
 * initialiser registers them with Symbols. Painting goes through the shared catalogue instead:
 * paintSymbol fetches an icon by name, renders it to an offscreen image, recolours that and draws
 * it with the caller's painter.
 */
#include "NowPlaying/Views/NowPlayingSymbols.h"

#include "Platform/Symbols/SymbolCatalogue.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {
// A right-pointing triangle filling r.
QPainterPath triangle(const QRectF &r, bool pointsRight)
{
    QPainterPath p;
    if (pointsRight) {
        p.moveTo(r.left(), r.top());
        p.lineTo(r.right(), r.center().y());
        p.lineTo(r.left(), r.bottom());
    } else {
        p.moveTo(r.right(), r.top());
        p.lineTo(r.left(), r.center().y());
        p.lineTo(r.right(), r.bottom());
    }
    p.closeSubpath();
    return p;
}

QRectF square(const QRectF &r)
{
    // The largest square centred in r: 30 by 20 gives a side of 20, starting 5 in from the left.
    const double side = std::min(r.width(), r.height());
    return QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
}

void drawPlay(QPainter &p, const QRectF &r, const QColor &c)
{
    const QRectF s = square(r);
    // The left inset is wider than the right, which shifts the triangle towards its point: in a 20
    // point square it runs from x 3 to 19.
    p.fillPath(triangle(s.adjusted(s.width() * 0.15, s.height() * 0.08, -s.width() * 0.05, -s.height() * 0.08), true), c);
}

void drawPause(QPainter &p, const QRectF &r, const QColor &c)
{
    const QRectF s = square(r);
    const double bar = s.width() * 0.3;
    // In a 20 point square the bars are 6 wide and start at 2.4 and 11.6, leaving 3.2 between
    // them.
    p.fillRect(QRectF(s.left() + s.width() * 0.12, s.top() + s.height() * 0.08, bar, s.height() * 0.84), c);
    p.fillRect(QRectF(s.right() - s.width() * 0.12 - bar, s.top() + s.height() * 0.08, bar, s.height() * 0.84), c);
}

// Two triangles side by side, towards the end they point to.
void drawSkip(QPainter &p, const QRectF &r, const QColor &c, bool forward)
{
    const QRectF s = square(r).adjusted(0, r.height() * 0.2, 0, -r.height() * 0.2);
    const double half = s.width() / 2;
    p.fillPath(triangle(QRectF(s.left(), s.top(), half, s.height()), forward), c);
    p.fillPath(triangle(QRectF(s.left() + half, s.top(), half, s.height()), forward), c);
}

// A circular arrow with "15" inside.
void drawSeek15(QPainter &p, const QRectF &r, const QColor &c, bool forward)
{
    const QRectF s = square(r);
    const double pen = std::max(1.0, s.width() * 0.09);
    // A stroke is centred on its arc, so insetting by a whole pen keeps the outer half within the
    // square.
    const QRectF ring = s.adjusted(pen, pen, -pen, -pen);
    p.save();
    p.setPen(QPen(c, pen, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // The gap at the top, the arrow head at its end.
    p.drawArc(ring, forward ? 60 * 16 : 120 * 16, forward ? 300 * 16 : -300 * 16);
    const double head = s.width() * 0.22;
    const QPointF tip(ring.center().x() + (forward ? head * 0.6 : -head * 0.6), ring.top());
    QPainterPath arrow;
    arrow.moveTo(tip.x() + (forward ? 0 : 0), tip.y() - head / 2);
    arrow.lineTo(tip.x() + (forward ? head * 0.7 : -head * 0.7), tip.y());
    arrow.lineTo(tip.x(), tip.y() + head / 2);
    arrow.closeSubpath();
    p.fillPath(arrow, c);
    QFont f = p.font();
    // A pixel size must be above zero; the cast alone gives 0 for a height of 2.
    f.setPixelSize(std::max(1, int(s.height() * 0.42)));
    f.setBold(true);
    p.setFont(f);
    p.setPen(c);
    p.drawText(ring, Qt::AlignCenter, QStringLiteral("15"));
    p.restore();
}

void drawMultiply(QPainter &p, const QRectF &r, const QColor &c)
{
    const QRectF s = square(r).adjusted(r.width() * 0.2, r.height() * 0.2, -r.width() * 0.2, -r.height() * 0.2);
    p.save();
    p.setPen(QPen(c, std::max(1.0, s.width() * 0.18), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(s.topLeft(), s.bottomRight());
    p.drawLine(s.topRight(), s.bottomLeft());
    p.restore();
}

// Runs the registration during static initialisation; the comma only supplies a value to store.
// The names it uses are defined earlier, in the included header, so they are already built.
[[maybe_unused]] const bool drawingsRegistered = (NowPlayingSymbol::registerDrawings(), true);
} // namespace

void NowPlayingSymbol::registerDrawings()
{
    using namespace std::placeholders;
    Symbols::registerDrawing(play, drawPlay);
    Symbols::registerDrawing(pause, drawPause);
    Symbols::registerDrawing(backward, [](QPainter &p, const QRectF &r, const QColor &c) { drawSkip(p, r, c, false); });
    Symbols::registerDrawing(forward, [](QPainter &p, const QRectF &r, const QColor &c) { drawSkip(p, r, c, true); });
    Symbols::registerDrawing(goBackward15,
                             [](QPainter &p, const QRectF &r, const QColor &c) { drawSeek15(p, r, c, false); });
    Symbols::registerDrawing(goForward15,
                             [](QPainter &p, const QRectF &r, const QColor &c) { drawSeek15(p, r, c, true); });
    Symbols::registerDrawing(multiply, drawMultiply);
}

void paintSymbol(QPainter &painter, const QString &symbolName, const QRectF &rect, const QColor &color)
{
    const QIcon icon = SymbolCatalogue::shared().image(symbolName);
    if (icon.isNull() || rect.isEmpty())
        return;
    // Device pixels per point, so the image stays sharp: a ratio of 2 under a painter scaled by
    // 1.5 gives 3. The determinant is an area factor, hence the root.
    const double scale = std::max(1.0, painter.device() ? painter.device()->devicePixelRatioF() : 1.0)
        * std::max(1.0, std::sqrt(std::abs(painter.worldTransform().determinant())));
    const QSize points(int(std::ceil(rect.width())), int(std::ceil(rect.height())));
    QImage shape(points * scale, QImage::Format_ARGB32_Premultiplied);
    shape.setDevicePixelRatio(scale);
    shape.fill(Qt::transparent);
    {
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        icon.paint(&p, QRect(QPoint(0, 0), points));
        // SourceIn keeps the alpha already in the image and replaces its colours. The block then
        // ends the painter before the image is drawn.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(QPointF(0, 0), QSizeF(points)), color);
    }
    painter.drawImage(QRectF(rect.topLeft(), QSizeF(points)), shape);
}

} // namespace orvane
