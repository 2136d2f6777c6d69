#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>

#include <functional>

namespace orvane {

// One soft shadow kept between frames. It is made again only when what the
// caller says the shape depends on (key), the shape's bounds, the radius, the
// colour or the painter's scale change, so a HUD at rest or on the move
// paints a kept picture, copied at the painter's own scale.
class ShadowCache {
public:
    // drawShape paints the shape (in any opaque colour) in the painter's
    // current coordinates, inside shapeBounds. closeRadius: a second,
    // tighter shadow of the same shape kept in the same picture. drawOnTop:
    // what stands on the shadow and changes no more often than it (a HUD's
    // background), kept in the picture too; key must cover it.
    void paint(QPainter &painter, const QRectF &shapeBounds, double radius, const QColor &color, quint64 key,
               const std::function<void(QPainter &)> &drawShape, double closeRadius = 0,
               const std::function<void(QPainter &)> &drawOnTop = {});
    // How many times the picture was made (for tests and benchmarks).
    int renders() const { return m_renders; }

private:
    QImage m_image;
    QRectF m_bounds;
    double m_scale = 0;
    double m_radius = 0;
    double m_closeRadius = 0;
    QRgb m_color = 0;
    quint64 m_key = 0;
    int m_renders = 0;
};

} // namespace orvane
