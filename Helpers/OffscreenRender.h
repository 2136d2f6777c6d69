#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

class QWidget;

namespace orvane {

// Renders a view (and its children) into an image of size points at a device
// pixel ratio, over background (transparent by default). The view is resized
// to size first. Works for views that were never shown.
QImage renderOffscreen(QWidget &view, const QSize &size, double devicePixelRatio,
                       const QColor &background = Qt::transparent);

// As renderOffscreen, written to path as PNG; false when it could not be written.
bool savePNG(QWidget &view, const QSize &size, double devicePixelRatio, const QString &path,
             const QColor &background = Qt::transparent);

} // namespace orvane
