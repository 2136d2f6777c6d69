/*
 * Emits shapeChanged after each move, resize, show and hide, once QWidget has handled the event,
 * so listeners can recompute the window's shape.
 */
#include "Orvane/HUDWindows/HUDView.h"

namespace orvane {

void HUDView::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    emit shapeChanged();
}

void HUDView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    emit shapeChanged();
}

void HUDView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    emit shapeChanged();
}

void HUDView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    emit shapeChanged();
}

} // namespace orvane
