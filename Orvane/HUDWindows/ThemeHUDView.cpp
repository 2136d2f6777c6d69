/*
 * Environment and state pass down to the theme's widget, and its shapes come back moved from its
 * own coordinates into this view's. A content change always emits shapeChanged(), but asks for a
 * new layout only when the size hint differs from the remembered one.
 */
#include "Orvane/HUDWindows/ThemeHUDView.h"

#include "Helpers/ThemeWidget.h"
#include "ThemeSettings/ThemeViews.h"

namespace orvane {

ThemeHUDView::ThemeHUDView(Theme theme, QWidget *parent) : HUDView(parent), m_theme(hudView(theme, this))
{
    m_theme->setGeometry(rect());
    m_sizeHint = m_theme->sizeHint();
    connect(m_theme, &ThemeWidget::contentChanged, this, [this] {
        // Content changes every frame of an animation; the HUD is laid out
        // anew only when the size it asks for moved.
        if (const QSize hint = m_theme->sizeHint(); hint != m_sizeHint) {
            // Remembered first, so that later frames with the same hint ask for no further layout.
            m_sizeHint = hint;
            updateGeometry();
        }
        emit shapeChanged();
    });
}

void ThemeHUDView::setEnvironment(const HUDEnvironment &environment)
{
    m_theme->setEnvironment(environment);
}

void ThemeHUDView::setState(const HUDState &state, const HUDEnvironment &environment)
{
    Q_UNUSED(environment);
    m_theme->setState(state);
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
    // No layout manages the theme widget, so it fills this view only because each resize is passed
    // on here.
    m_theme->setGeometry(rect());
    HUDView::resizeEvent(event);
}

} // namespace orvane
