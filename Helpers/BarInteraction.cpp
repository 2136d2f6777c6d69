/*
 * Lays a child widget over the bar and turns the pointer's doings there into HUD timeouts and
 * value changes. Entering and leaving go through hover, which asks the environment afresh each
 * time; drags and scrolls go to a ValueChanger that reads the bar's geometry through callbacks.
 * The layout has to call place before the hidden area can take the pointer.
 */
#include "Helpers/BarInteraction.h"

#include "Helpers/ValueGesture.h"
#include "OrvaneCore/Mouse.h"

#include <QWidget>

namespace orvane {

BarInteraction::BarInteraction(QWidget *view, Bar bar, QWidget *scrollArea)
    : QObject(view), m_view(view), m_bar(std::move(bar)), m_hitArea(new QWidget(view))
{
    m_hitArea->setObjectName("barHitArea");
    m_hitArea->setAttribute(Qt::WA_NoSystemBackground);
    m_hitArea->hide();
    mouseInside(m_hitArea, [this](bool inside) { hover(inside); });

    ValueChanger::Bar changerBar;
    changerBar.dragArea = m_hitArea;
    changerBar.scrollArea = scrollArea ? scrollArea : view;
    changerBar.environment = m_bar.environment;
    changerBar.size = m_bar.size;
    // The changer's points are relative to the hit area, while toBar expects view coordinates:
    // with the area at (20, 5), (3, 4) becomes (23, 9).
    changerBar.toBar = [this](QPointF p) { return m_bar.toBar(p + QPointF(m_hitArea->pos())); };
    m_changer = new ValueChanger(std::move(changerBar), this);
    connect(m_changer, &ValueChanger::draggingChanged, this, &BarInteraction::draggingChanged);
}

void BarInteraction::setDraggable(bool on)
{
    m_draggable = on;
    m_changer->setDraggable(on);
}

void BarInteraction::setTwoFingerDrag(bool on)
{
    m_changer->setTwoFingerDrag(on);
}

void BarInteraction::place(const QRect &rect, bool shown)
{
    m_hitArea->setGeometry(rect);
    m_hitArea->setVisible(shown);
}

QRegion BarInteraction::hitShape() const
{
    // Asks about visibility relative to the view, so the shape is already right while the view
    // itself is still hidden.
    return m_hitArea->isVisibleTo(m_view) ? QRegion(m_hitArea->geometry()) : QRegion();
}

bool BarInteraction::isDragging() const
{
    return m_changer->isDragging();
}

void BarInteraction::hover(bool inside)
{
    const HUDEnvironment &env = m_bar.environment();
    if (!m_draggable)
        return;
    // Leaving the place of a HUD that has gone must not bring it back.
    if (!env.showWindow) {
        emit hoverChanged(false);
        return;
    }
    // Copied out first, so the function object stays alive even if calling it changes the
    // environment.
    const auto setHideTimeout = env.setHUDHideTimeout;
    setHideTimeout(seconds(inside ? 10 : 1));
    emit hoverChanged(inside);
}

} // namespace orvane
