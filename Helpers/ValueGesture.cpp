/*
 * Turns mouse drags and wheel events on a bar into new values for the HUD. The event filter sorts
 * the events: drags go through dragValue, which measures from the press, and wheel steps through
 * scrollValue, which adds to the current value. Either result reaches the environment's callbacks,
 * the value first and then the time to stay up. A drag's start value is held until dragEnded,
 * which a left release or setDraggable(false) brings about.
 */
#include "Helpers/ValueGesture.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace Keys {
const Key<bool> &reverseSwipeDirection()
{
    static const Key<bool> key("reverseSwipeDirection", false);
    return key;
}
} // namespace Keys

namespace {
bool usableWidth(double width)
{
    return std::isfinite(width) && width > 0;
}
} // namespace

std::optional<float> dragValue(float valueBeforeDrag, double translationX, double barWidth, Alignment alignment)
{
    if (!usableWidth(barWidth) || !std::isfinite(translationX) || !std::isfinite(valueBeforeDrag))
        return std::nullopt;
    double delta = translationX / barWidth;
    // With a bar 200 wide, 50 to the right is 0.25: a value of 0.5 becomes 0.75, or 0.25 at the
    // leading edge.
    if (alignment.edge() == Edge::leading)
        delta = -delta;
    const float next = float(valueBeforeDrag + delta);
    return next <= 0.0f ? 0.0f : std::min(next, 1.0f);
}

std::optional<float> scrollValue(float value, QPointF delta, double barWidth, Alignment alignment, bool reverse)
{
    if (!usableWidth(barWidth) || !std::isfinite(delta.x()) || !std::isfinite(delta.y()))
        return std::nullopt;
    double d = alignment.vertical == VerticalAlignment::center ? -delta.y() : delta.x();
    if (reverse)
        d = -d;
    return float(value + d / barWidth);
}

QPointF scrollDelta(const QWheelEvent &event)
{
    if (!event.pixelDelta().isNull())
        return QPointF(event.pixelDelta());
    // Qt counts the angle in eighths of a degree: a notch of 120 gives 15, which moves a bar 200
    // wide by 0.075.
    return QPointF(event.angleDelta()) / 8.0;
}

ValueChanger::ValueChanger(Bar bar, QObject *parent) : QObject(parent), m_bar(std::move(bar))
{
    if (m_bar.dragArea)
        m_bar.dragArea->installEventFilter(this);
    if (m_bar.scrollArea && m_bar.scrollArea != m_bar.dragArea)
        m_bar.scrollArea->installEventFilter(this);
}

void ValueChanger::setDraggable(bool on)
{
    m_draggable = on;
    // With dragging off the filter passes the release by, so a drag under way has to end here.
    if (!on && m_isDragging)
        dragEnded();
}

bool ValueChanger::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        if (watched != m_bar.dragArea || !m_draggable)
            break;
        auto *e = static_cast<QMouseEvent *>(event);
        if (event->type() == QEvent::MouseButtonRelease) {
            if (e->button() != Qt::LeftButton || !m_isDragging)
                break;
            dragEnded();
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress && e->button() != Qt::LeftButton)
            break;
        // A move counts only in a drag that a press began, with the left button still down.
        if (event->type() == QEvent::MouseMove && !(m_isDragging && (e->buttons() & Qt::LeftButton)))
            break;
        if (event->type() == QEvent::MouseButtonPress)
            m_dragStart = m_bar.toBar(e->position());
        // A press is a drag of zero length: it starts the drag and the longer timeout before the
        // pointer moves.
        dragChanged(m_bar.toBar(e->position()));
        return true;
    }
    case QEvent::Wheel:
        // The watched widget is not compared here, so wheel events over the drag area scroll too.
        if (m_twoFingerDrag) {
            scrolled(*static_cast<QWheelEvent *>(event));
            return true;
        }
        break;
    default: break;
    }
    return false;
}

void ValueChanger::dragChanged(QPointF barPosition)
{
    // Copies: applying a value may hand the view a new environment at once.
    const HUDEnvironment env = m_bar.environment();
    const double width = m_bar.size().width();
    if (!std::isfinite(width) || width <= 0)
        return; // not laid out yet: nothing to measure the drag against
    setDragging(true);
    // Taken once per drag, because the translation is counted from the press: from 0.5, moves of
    // 0.1 and then 0.2 in all give 0.6 and 0.7. Adding to the current value would count the first
    // part twice.
    if (!m_valueBeforeDrag)
        m_valueBeforeDrag = env.hudValue;
    const auto next = dragValue(*m_valueBeforeDrag, barPosition.x() - m_dragStart.x(), width, env.displayAlignment);
    if (!next)
        return;
    env.setHUDValue(*next);
    env.setHUDHideTimeout(seconds(2));
}

void ValueChanger::dragEnded()
{
    m_valueBeforeDrag.reset();
    setDragging(false);
    const auto setHideTimeout = m_bar.environment().setHUDHideTimeout;
    setHideTimeout(seconds(1));
}

void ValueChanger::scrolled(const QWheelEvent &event)
{
    const HUDEnvironment env = m_bar.environment();
    const auto next = scrollValue(env.hudValue, scrollDelta(event), m_bar.size().width(), env.displayAlignment,
                                  Keys::reverseSwipeDirection().get());
    if (!next)
        return;
    env.setHUDValue(*next);
    env.setHUDHideTimeout(seconds(2));
}

void ValueChanger::setDragging(bool on)
{
    if (m_isDragging == on)
        return;
    // Set before the signal, so a slot that asks isDragging() gets the new state.
    m_isDragging = on;
    emit draggingChanged(on);
}

} // namespace orvane
