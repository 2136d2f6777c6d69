#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>

#include <memory>
#include <optional>

namespace orvane {

// Brightness as the HUDs use it: adds amount to each colour channel.
QColor brightened(const QColor &color, double amount);

// The thick material in the dark colour scheme: a translucent dark tint
// (materials blur nothing behind the window here).
QColor thickMaterialDark();

// A Gaussian-like blur (three box passes) of a premultiplied image; radius in
// the image's device-independent pixels. Beyond the edges is transparent.
QImage blurred(const QImage &image, double radius);
// The resolution (pixels per point) at which a blur of radius is made without
// a visible difference: the blur spreads over a few of its pixels, so a
// picture scaled up smoothly from there shows none of them. At most
// deviceScale.
double blurScale(double radius, double deviceScale);

// Draws into an image of its own, to be composited as one group: for
// knock-outs, masks, group opacity and blur. bounds are in the coordinates of
// the painter it is drawn back onto; the image follows that painter's scale
// so it stays sharp.
class OffscreenLayer {
public:
    // whole: the layer holds all of bounds (to be blurred or kept).
    // visiblePart: only what lies inside target's clip, on the whole layer's
    // pixel grid, so a repaint of a small region paints a small layer with
    // the pixels the whole one would have there; the layer's own painter is
    // clipped alike, so layers inside it shrink too.
    enum class Extent {
        whole,
        visiblePart
    };
    OffscreenLayer(const QRectF &bounds, const QPainter &target, Extent extent = Extent::whole);
    OffscreenLayer(const QRectF &bounds, double scale);

    QPainter &painter() { return *m_painter; }
    // Where the layer's pixels are drawn back, in the target's coordinates.
    const QRectF &bounds() const { return m_bounds; }
    // Ends painting; the layer's pixels.
    QImage &finish();
    void drawOnto(QPainter &target, double opacity = 1.0);

private:
    OffscreenLayer(const QRectF &bounds, double scale, const std::optional<QRectF> &clip);

    QRectF m_bounds;
    double m_scale = 1.0;
    QImage m_image;
    std::unique_ptr<QPainter> m_painter;
};

// Qt's painting hands the rows of large fills to the global thread pool,
// whose threads end after 30 s idle, to be started again by the next HUD
// (eight of them on this machine). Keeps one helper that stays: nothing is
// spun up per show, and no thread wakes to end. Call once, after the
// application object exists.
void keepOnePaintThread();

// How much a painter's current transform enlarges (device pixels per unit).
double paintScale(const QPainter &painter);

// A soft shadow of shape, painted below whatever comes next. Kept while the
// shape, radius and colour stay, whatever the painter's scale.
void paintShadow(QPainter &painter, const QPainterPath &shape, double radius, const QColor &color);
// paintShadow keeps the last shadow it made; a HUD window that hides lets
// it go (its next frame makes it again). Main thread only.
void releaseKeptShadow();
qsizetype keptShadowBytes();

} // namespace orvane
