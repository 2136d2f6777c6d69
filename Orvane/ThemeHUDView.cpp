/*
 * Hosts one theme's widget as a child that fills the view, passes the environment down to it, and
 * reports its size and shapes in the view's own coordinates.
 */
#include "Orvane/ThemeHUDView.h"

#include "Helpers/ThemeWidget.h"
#include "ThemeSettings/ThemeViews.h"

namespace orvane {

ThemeHUDView::ThemeHUDView(Theme theme, QWidget *parent) : HUDView(parent), m_theme(hudView(theme, this))
{
    m_theme->setGeometry(rect());
    // New content can change both the size hint and the outline, so the layout and the listeners
    // to shapeChanged are told together.
    connect(m_theme, &ThemeWidget::contentChanged, this, [this] {
        updateGeometry();
        emit shapeChanged();
    });
}

void ThemeHUDView::setEnvironment(const HUDEnvironment &environment)
{
    m_theme->setEnvironment(environment);
}

QRegion ThemeHUDView::visibleShape(bool withShadow) const
{
    return m_theme->drawnShape(withShadow).translated(m_theme->pos());
}

QRegion ThemeHUDView::inputShape() const
{
    return m_theme->hitShape().translated(m_theme->pos());
}

QRect ThemeHUDView::drawExtent() const
{
    return m_theme->drawExtent().translated(m_theme->pos());
}

QSize ThemeHUDView::sizeHint() const
{
    return m_theme->sizeHint();
}

void ThemeHUDView::resizeEvent(QResizeEvent *event)
{
    m_theme->setGeometry(rect());
    HUDView::resizeEvent(event);
}

} // namespace orvane
