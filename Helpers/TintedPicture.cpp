/*
 * Renders an icon as a silhouette in one colour and keeps the results for one icon at a time.
 */
#include "Helpers/TintedPicture.h"

#include <QPainter>

#include <cmath>

namespace orvane {

QImage TintedPicture::picture(const std::optional<QIcon> &icon, const QSize &points, const QColor &color, double scale)
{
    if (!icon || icon->isNull())
        return {};
    if (icon->cacheKey() != m_iconKey) {
        m_cache.clear();
        m_iconKey = icon->cacheKey();
    }
    // Rounds the scale up to the next half, so 1.2 and 1.4 share the picture made for 1.5.
    const Key key{color.rgba(), std::ceil(scale * 2) / 2, points};
    for (const auto &[k, image] : m_cache)
        if (k == key)
            return image;
    // Bounds the list: once it holds nine pictures, it is emptied before another is added.
    if (m_cache.size() > 8)
        m_cache.clear();
    QImage img = icon->pixmap(points, key.scale).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter tint(&img);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(img.rect(), color);
    }
    m_cache.append({key, img});
    return img;
}

} // namespace orvane
