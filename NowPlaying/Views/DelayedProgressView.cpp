/*
 * Keeps the content hidden during a wait, then cross-fades from a painted spinner to it. Opacity
 * is derived from the clock and the moment the wait ended, so a late frame does not stretch the
 * fade. A frame timer drives the fade and stops itself at full opacity.
 */
#include "NowPlaying/Views/DelayedProgressView.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>

#include <cmath>

namespace orvane {

namespace {
double easeInOut(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    // Starts and ends with zero slope: a quarter of the way in gives about 0.16, halfway gives
    // 0.5.
    return t * t * (3 - 2 * t);
}
} // namespace

DelayedProgressView::DelayedProgressView(Duration delay, bool delayPassed, QWidget *content, QWidget *parent, Clock &clock)
    : QWidget(parent), m_content(content), m_clock(clock), m_delayPassed(delayPassed)
{
    if (m_content) {
        m_content->setParent(this);
        // The content takes ownership of the effect, which is looked up again on each opacity
        // change.
        m_content->setGraphicsEffect(new QGraphicsOpacityEffect(m_content));
    }
    m_frames.setInterval(16);
    connect(&m_frames, &QTimer::timeout, this, [this] {
        applyOpacity();
        update();
    });
    // Backdating by the whole fade makes the opacity 1 from the first call.
    if (m_delayPassed)
        m_passedAt = m_clock.now() - fadeTime;
    else
        m_wait = m_clock.schedule(delay, this, [this] { pass(); });
    applyOpacity();
}

void DelayedProgressView::pass()
{
    m_delayPassed = true;
    // Set before the first opacity is computed, since the fade is measured from it.
    m_passedAt = m_clock.now();
    m_frames.start();
    applyOpacity();
    update();
}

double DelayedProgressView::contentOpacity() const
{
    if (!m_delayPassed)
        return 0;
    return easeInOut(toSeconds(m_clock.now() - m_passedAt) / toSeconds(fadeTime));
}

void DelayedProgressView::applyOpacity()
{
    const double opacity = contentOpacity();
    if (opacity >= 1)
        m_frames.stop();
    if (!m_content)
        return;
    if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_content->graphicsEffect()))
        effect->setOpacity(opacity);
    // Hidden for the wait, but visible from the first frame of the fade, even at opacity 0.
    m_content->setVisible(m_delayPassed);
}

QSize DelayedProgressView::sizeHint() const
{
    return m_content ? m_content->sizeHint() : QSize(20, 20);
}

void DelayedProgressView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_content)
        m_content->setGeometry(rect());
}

// The spinner: half the platform's size, 5 points in from every edge, fading
// out as the content fades in.
void DelayedProgressView::paintEvent(QPaintEvent *)
{
    const double spinner = 1 - contentOpacity();
    if (spinner <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(spinner);
    // A 40 by 40 view leaves a 30 by 30 area and a ring 15 wide.
    const QRectF area = QRectF(rect()).adjusted(5, 5, -5, -5);
    const double side = std::min(area.width(), area.height()) / 2;
    const QRectF ring(area.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    QPen pen(palette().color(QPalette::WindowText), std::max(1.0, side / 8), Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    // Angles are in sixteenths of a degree, at one turn per second: 2.25 s gives 90 degrees, or
    // 1440.
    const int start = int(std::fmod(toSeconds(m_clock.now()) * 360, 360.0) * 16);
    p.drawArc(ring, start, 270 * 16);
    // The frame timer is idle during the wait, so each paint asks for the next one.
    if (!m_delayPassed)
        QTimer::singleShot(33, this, qOverload<>(&QWidget::update));
}

} // namespace orvane
