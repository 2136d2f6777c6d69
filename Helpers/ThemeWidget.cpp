#include "Helpers/ThemeWidget.h"

#include <QScreen>

#include <cmath>
#include <utility>

namespace orvane {

ThemeWidget::ThemeWidget(QWidget *parent, Clock &clock) : QWidget(parent), m_clock(clock)
{
    // Draws only its HUD; the window behind decides what the rest shows.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

ThemeWidget::~ThemeWidget()
{
    PictureFrames::current().release(*this);
}

void ThemeWidget::setEnvironment(HUDEnvironment env)
{
    m_env = std::move(env);
    m_changing = true;
    environmentChanged(m_old, std::exchange(m_initial, false));
    m_changing = false;
    m_old = m_env;
    redraw();
}

void ThemeWidget::setState(const HUDState &state)
{
    setHUDState(m_env, state);
    m_changing = true;
    environmentChanged(m_old, std::exchange(m_initial, false));
    m_changing = false;
    setHUDState(m_old, state);
    redraw();
}

void ThemeWidget::redraw()
{
    if (m_changing)
        return; // setEnvironment redraws once at its end
    if (m_waitingOutStill)
        m_frameTask.cancel();
    m_waitingOutStill = false;
    if (m_frameTask.isPending()) {
        m_asked = true;
        emit contentChanged(); // painted with the coming frame
        return;
    }
    const Duration wait = m_lastFrame ? *m_lastFrame + frameInterval() - now() : Duration::zero();
    if (wait <= Duration::zero()) {
        frame(true);
        return;
    }
    emit contentChanged();
    m_asked = true;
    m_frameTask = m_clock.schedule(wait, this, [this] { frame(false); });
}

// Shown: the first frame on the next turn of the loop. By then an appearing
// HUD has begun its transition, so there is something in the window's shape
// for the X server to expose and the first paint to show.
void ThemeWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_asked = true;
    m_waitingOutStill = false;
    m_frameTask = m_clock.schedule(Duration::zero(), this, [this] { frame(false); });
}

void ThemeWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // What frames drew past the backing store stays in m_drawnAsPicture:
    // the next show's first repaint covers it.
    PictureFrames::current().release(*this);
    releasePictures();
}

// The window's shape follows first, so what is painted lies inside it. What
// the HUD covers now and what it covered at the last repaint may have
// changed, or less where the view knows.
void ThemeWidget::frame(bool asked)
{
    asked = std::exchange(m_asked, false) || asked;
    m_lastFrame = now();
    const QRect content = contentRect();
    const std::optional<QRegion> changed = changedContent();
    const QRect last = std::exchange(m_lastContent, content);
    const bool inPlace = changed && content == last;
    if (asked || !inPlace || !changed->isEmpty()) {
        // Part of the content repainted in place leaves its shapes as they
        // were: the window need not work them out again.
        if (asked || !inPlace)
            emit contentChanged();
        if (isVisible()) {
            const QRegion region = inPlace ? *changed & content : QRegion(content) + QRegion(last);
            if (asked || !drawPictureFrame(region))
                repaint(region + std::exchange(m_drawnAsPicture, QRect()));
        }
    }
    m_waitingOutStill = false;
    if (isAnimating()) {
        Duration wait = frameInterval();
        if (const std::optional<Duration> still = stillUntil(); still && *still - now() > wait) {
            wait = *still - now();
            m_waitingOutStill = true;
        }
        m_frameTask = m_clock.schedule(wait, this, [this] { frame(false); });
    }
}

bool ThemeWidget::drawPictureFrame(const QRegion &region)
{
    const std::optional<PictureFrame> picture = pictureFrame();
    if (!picture)
        return false;
    const QRect area = region.boundingRect();
    if (!PictureFrames::current().draw(*this, *picture, area))
        return false;
    m_drawnAsPicture |= area;
    return true;
}

Duration ThemeWidget::frameInterval() const
{
    const double hz = screen() && screen()->refreshRate() > 1 ? screen()->refreshRate() : 60.0;
    return seconds(1.0 / hz);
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
