#include "Helpers/ShadowCache.h"

#include "Helpers/Drawing.h"

namespace orvane {

void ShadowCache::paint(QPainter &painter, const QRectF &shapeBounds, double radius, const QColor &color, quint64 key,
                        const std::function<void(QPainter &)> &drawShape)
{
    const double margin = 2 * radius;
    const QRectF bounds = shapeBounds.adjusted(-margin, -margin, margin, margin);
    const double scale = paintScale(painter);
    if (m_image.isNull() || key != m_key || bounds != m_bounds || scale != m_scale || radius != m_radius
        || color.rgba() != m_color) {
        OffscreenLayer layer(bounds, scale / 2);
        QPainter &p = layer.painter();
        drawShape(p);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(bounds, color);
        m_image = blurred(layer.finish(), radius);
        m_key = key;
        m_bounds = bounds;
        m_scale = scale;
        m_radius = radius;
        m_color = color.rgba();
        ++m_renders;
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(bounds, m_image);
    painter.restore();
}

} // namespace orvane
