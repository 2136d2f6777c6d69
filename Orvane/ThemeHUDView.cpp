#include "Orvane/ThemeHUDView.h"

#include "Helpers/ThemeWidget.h"
#include "ThemeSettings/ThemeViews.h"

namespace orvane {

ThemeHUDView::ThemeHUDView(Theme theme, QWidget *parent) : HUDView(parent), m_theme(hudView(theme, this))
{
    m_theme->setGeometry(rect());
    connect(m_theme, &ThemeWidget::contentChanged, this, [this] {
        updateGeometry();
        emit shapeChanged();
    });
}

void ThemeHUDView::setEnvironment(const HUDEnvironment &environment)
{
    m_theme->setEnvironment(environment);
}

QRegion ThemeHUDView::visibleShape() const
{
    const QRect content = m_theme->contentRect();
    return content.isEmpty() ? QRegion() : QRegion(content.translated(m_theme->pos()));
}

QSize ThemeHUDView::sizeHint() const
{
    return m_theme->sizeHint();
}

void ThemeHUDView::resizeEvent(QResizeEvent *event)
{
    m_theme->setGeometry(rect());
    HUDView::resizeEvent(event);
    emit shapeChanged();
}

} // namespace orvane
