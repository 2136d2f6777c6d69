#include "Helpers/ThemeWidget.h"

#include <QScreen>

#include <cmath>

namespace orvane {

ThemeWidget::ThemeWidget(QWidget *parent, Clock &clock) : QWidget(parent), m_clock(clock)
{
    // Draws only its HUD; the window behind decides what the rest shows.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

void ThemeWidget::setEnvironment(HUDEnvironment env)
{
    const HUDEnvironment old = std::exchange(m_env, std::move(env));
    environmentChanged(old, std::exchange(m_initial, false));
    // A new value is drawn at once rather than at the window's next frame
    // tick, so a key press reaches the screen within the frame it came in.
    if (isVisible())
        repaint(dirtyContent());
    else
        update();
    emit contentChanged();
}

void ThemeWidget::animationStarted()
{
    if (!m_frameTask.isPending())
        frame();
}

QRegion ThemeWidget::dirtyContent()
{
    const QRect now = contentRect();
    QRegion dirty = QRegion(now) + QRegion(m_lastContent);
    m_lastContent = now;
    return dirty;
}

void ThemeWidget::frame()
{
    update(dirtyContent());
    emit contentChanged();
    if (!isAnimating())
        return;
    const double hz = screen() && screen()->refreshRate() > 1 ? screen()->refreshRate() : 60.0;
    m_frameTask = m_clock.schedule(seconds(1.0 / hz), this, [this] { frame(); });
}

bool sameHUDValue(float a, float b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool sameImage(const std::optional<QIcon> &a, const std::optional<QIcon> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || a->cacheKey() == b->cacheKey();
}

} // namespace orvane
