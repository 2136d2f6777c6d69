/*
 * Paints a widget tree into an in-memory image and can store the result as a PNG file. savePNG
 * goes through renderOffscreen, so both leave the caller's view at the new size.
 */
#include "Helpers/OffscreenRender.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include <cmath>

namespace orvane {

QImage renderOffscreen(QWidget &view, const QSize &size, double devicePixelRatio, const QColor &background)
{
    view.resize(size);
    view.ensurePolished();
    // Rounded up so that a fractional edge keeps its pixel: 101 points at a ratio of 1.5 give
    // 151.5, hence 152.
    const QSize pixels(int(std::ceil(size.width() * devicePixelRatio)), int(std::ceil(size.height() * devicePixelRatio)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(background);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool savePNG(QWidget &view, const QSize &size, double devicePixelRatio, const QString &path, const QColor &background)
{
    const QImage image = renderOffscreen(view, size, devicePixelRatio, background);
    QDir().mkpath(QFileInfo(path).absolutePath());
    return image.save(path, "PNG");
}

} // namespace orvane
