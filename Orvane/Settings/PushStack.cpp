/*
 * Shows one child view at a time and slides a new one in along a spring. push() sets the new view
 * beside the old one and starts the animation, whose ticks call place(); finish() then deletes the
 * old view and fits the new one.
 */
#include "Orvane/Settings/PushStack.h"

#include <QResizeEvent>
#include <QVariantAnimation>

namespace orvane {

PushStack::PushStack(Spring spring, QWidget *parent)
    : QWidget(parent), m_spring(spring), m_animation(new QVariantAnimation(this))
{
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    // The animation only supplies time, in milliseconds; the spring works in seconds.
    m_animation->setDuration(int(m_spring.settlingDuration() * 1000));
    // The spring's own curve: progress at the elapsed time.
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &) { place(m_spring.progress(m_animation->currentTime() / 1000.0)); });
    connect(m_animation, &QVariantAnimation::finished, this, &PushStack::finish);
}

void PushStack::setCurrent(QWidget *view)
{
    finish();
    delete m_current.data();
    m_current = view;
    view->setParent(this);
    view->setGeometry(rect());
    view->show();
    updateGeometry();
}

void PushStack::push(QWidget *view, PushEdge from)
{
    // With nothing to slide out or nobody to see it, the view is simply swapped.
    if (!m_current || !isVisible()) {
        setCurrent(view);
        return;
    }
    // Settles a running push first, deleting its old view before m_leaving is reused.
    finish();
    m_leaving = m_current;
    m_current = view;
    m_from = from;
    view->setParent(this);
    view->show();
    // Puts the new view just outside the edge before the first tick.
    place(0);
    m_animation->start();
}

bool PushStack::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void PushStack::finish()
{
    m_animation->stop();
    delete m_leaving.data();
    if (m_current)
        m_current->setGeometry(rect());
}

// Moves both views as one strip. With width 400, the trailing edge and progress 0.25, the new view
// sits at 300 and the old one at -100.
void PushStack::place(double progress)
{
    const int width = this->width();
    const int sign = m_from == PushEdge::trailing ? 1 : -1;
    const int offset = int(sign * width * (1 - progress));
    if (m_current)
        m_current->setGeometry(rect().translated(offset, 0));
    if (m_leaving)
        m_leaving->setGeometry(rect().translated(offset - sign * width, 0));
}

QSize PushStack::sizeHint() const
{
    return m_current ? m_current->sizeHint() : QWidget::sizeHint();
}

QSize PushStack::minimumSizeHint() const
{
    return m_current ? m_current->minimumSizeHint() : QWidget::minimumSizeHint();
}

void PushStack::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // During a push the next tick reads the new size anyway.
    if (!isAnimating() && m_current)
        m_current->setGeometry(rect());
}

} // namespace orvane
