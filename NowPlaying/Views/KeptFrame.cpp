/*
 * Paints a view's picture into an image at the screen's pixel resolution when none of the right
 * size is kept, then copies just the area being repainted.
 */
#include "NowPlaying/Views/KeptFrame.h"

#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

namespace orvane {

void KeptFrame::paint(QWidget &view, QPaintEvent &event, const std::function<void(QPainter &)> &draw)
{
    const double ratio = view.devicePixelRatioF();
    const QSize pixels = view.size() * ratio;
    if (m_image.isNull() || m_image.size() != pixels) {
        m_image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_image.setDevicePixelRatio(ratio);
        m_image.fill(Qt::transparent);
        QPainter p(&m_image);
        draw(p);
        ++m_renders;
    }
    QPainter painter(&view);
    const QRect dirty = event.rect();
    // The target is in the view's points, the source in image pixels: at ratio 2, a dirty 10×5
    // area at (3, 4) reads 20×10 pixels at (6, 8).
    painter.drawImage(dirty, m_image, QRectF(QPointF(dirty.topLeft()) * ratio, QSizeF(dirty.size()) * ratio));
}

} // namespace orvane
