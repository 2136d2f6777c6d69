/*
 * Supplies the accent colour and a callback that hands out a window without owning it.
 */
#include "OrvaneCore/HUDEnvironment.h"

#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QWidget>

namespace orvane {

QColor systemAccentColor()
{
    // The palette needs a GUI application; without one the fixed blue is used.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QGuiApplication::palette().color(QPalette::Highlight);
    return QColor(0x00, 0x7A, 0xFF);
}

EnvironmentCallback<QWidget *()> windowAccessor(QWidget *window)
{
    // QPointer turns null once the widget is destroyed.
    QPointer<QWidget> weak(window);
    return [weak] { return weak.data(); };
}

} // namespace orvane
