/*
 * Paints a blurred, coloured silhouette and keeps the finished picture for reuse. When an input
 * differs from the stored ones, paint draws the shape into a layer, recolours and blurs it, adds
 * the optional extras and records the new inputs; either way it ends by copying the picture to the
 * painter. The callbacks themselves are not compared, so a change in what they draw must show in
 * key.
 */
#include "Helpers/ShadowCache.h"

#include "Helpers/Drawing.h"

namespace orvane {

void ShadowCache::paint(QPainter &painter, const QRectF &shapeBounds, double radius, const QColor &color, quint64 key,
                        const std::function<void(QPainter &)> &drawShape, double closeRadius,
                        const std::function<void(QPainter &)> &drawOnTop)
{
    // Leaves room for the blur to spread: a radius of 10 adds 20 on every side.
    const double margin = 2 * radius;
    const QRectF bounds = shapeBounds.adjusted(-margin, -margin, margin, margin);
    const double scale = paintScale(painter);
    if (m_image.isNull() || key != m_key || bounds != m_bounds || scale != m_scale || radius != m_radius
        || closeRadius != m_closeRadius || color.rgba() != m_color) {
        OffscreenLayer layer(bounds, scale);
        QPainter &p = layer.painter();
        drawShape(p);
        // SourceIn keeps the alpha already drawn and replaces the colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(bounds, color);
        const QImage &shape = layer.finish();
        m_image = blurred(shape, radius);
        if (closeRadius > 0 || drawOnTop) {
            QPainter more(&m_image);
            more.setRenderHint(QPainter::Antialiasing);
            if (closeRadius > 0)
                more.drawImage(QPointF(0, 0), blurred(shape, closeRadius));
            if (drawOnTop) {
                // The painter already scales by the picture's pixel ratio when that is above 1.
                const double applied = m_image.devicePixelRatio() > 1 ? m_image.devicePixelRatio() : 1;
                more.scale(scale / applied, scale / applied);
                // Lets drawOnTop use the caller's coordinates: with bounds starting at (30, 40),
                // that point lands on the picture's corner.
                more.translate(-bounds.topLeft());
                drawOnTop(more);
            }
        }
        m_key = key;
        m_bounds = bounds;
        m_scale = scale;
        m_radius = radius;
        m_closeRadius = closeRadius;
        m_color = color.rgba();
        ++m_renders;
    }
    // At the painter's own scale: a plain copy, no resampling.
    painter.drawImage(bounds.topLeft(), m_image);
}

} // namespace orvane
