/*
 * Turns a media source's times into a bar fraction and two labels, draws them, and sends seeks
 * back. Mouse events are converted to bar coordinates and handed to the progress state, which
 * thins out the seeks and signals changes that repaint the widget. Painting reads the times
 * afresh, so no one has to push new ones in. Two timers ask for repaints: a one-second tick that
 * runs between show and hide, and a short frame timer while the fill moves.
 */
#include "NowPlaying/Views/MediaProgressView.h"

#include "NowPlaying/Views/NowPlayingViewModel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {
constexpr double labelsHeight = 16;
constexpr double fastDragDistance = 10;

bool usable(std::optional<double> v)
{
    return v && std::isfinite(*v);
}
} // namespace

MediaProgressSource mediaProgressSource(NowPlayingViewModel &model)
{
    // The returned functions can outlive the model. The guarded pointer turns null when the model
    // is destroyed; from then on they give no time and seek nowhere.
    QPointer<NowPlayingViewModel> m(&model);
    MediaProgressSource s;
    s.elapsedTime = [m]() -> std::optional<double> { return m ? m->elapsedTime() : std::nullopt; };
    s.position = [m]() -> std::optional<double> {
        if (!m)
            return std::nullopt;
        if (auto position = m->activePlayerPosition())
            return position;
        return m->elapsedTime();
    };
    s.duration
        = [m]() -> std::optional<double> { return m && m->nowPlaying() ? m->nowPlaying()->duration : std::nullopt; };
    s.seek = [m](double seconds) {
        if (m)
            m->seek(seconds);
    };
    return s;
}

QString positionLabel(std::optional<double> seconds)
{
    if (!usable(seconds))
        return QStringLiteral("-:-");
    // Clamping first shows negative times as 0:00 and keeps huge ones within long long. Rounding
    // before the split carries into the minutes: 59.6 becomes 60, so 1:00.
    const long long total = std::llround(std::clamp(*seconds, 0.0, 1e12));
    return QStringLiteral("%1:%2").arg(total / 60).arg(total % 60, 2, 10, QLatin1Char('0'));
}

double mediaProgress(std::optional<double> position, std::optional<double> duration)
{
    if (!usable(position) || !usable(duration) || *duration <= 0)
        return 0;
    return std::clamp(*position / *duration, 0.0, 1.0);
}

// ---- MediaProgress ----

MediaProgress::MediaProgress(MediaProgressSource source, QObject *parent, Clock &clock)
    : QObject(parent), m_source(std::move(source)), m_clock(clock)
{}

double MediaProgress::progress() const
{
    // Calling an empty std::function throws, so a source function that was not set counts as no
    // time.
    return mediaProgress(m_source.position ? m_source.position() : std::nullopt, usableDuration());
}

QString MediaProgress::elapsedLabel() const
{
    return positionLabel(m_source.elapsedTime ? m_source.elapsedTime() : std::nullopt);
}

QString MediaProgress::durationLabel() const
{
    return positionLabel(usableDuration());
}

std::optional<double> MediaProgress::usableDuration() const
{
    const auto d = m_source.duration ? m_source.duration() : std::nullopt;
    // Zero and negative durations become missing here, so the label, the share and the drags agree
    // on when a track has a length.
    return usable(d) && *d > 0 ? d : std::nullopt;
}

bool MediaProgress::takesDrags() const
{
    return usableDuration().has_value();
}

void MediaProgress::seekTo(double fraction)
{
    const auto d = usableDuration();
    if (d && m_source.seek)
        m_source.seek(std::clamp(fraction, 0.0, 1.0) * *d);
}

void MediaProgress::dragChanged(double x, double width, double predictedEndX)
{
    if (!takesDrags() || !std::isfinite(x) || !std::isfinite(width) || width <= 0)
        return;
    ++m_counter;
    m_draggingProgress = std::clamp(x / width, 0.0, 1.0);
    emit changed();
    // Of a run of fast changes, the first nine only move the shown share and the tenth also seeks.
    // A slow change seeks whatever the count, and a prediction that is not finite counts as fast.
    const bool fast = !std::isfinite(predictedEndX) || std::abs(predictedEndX - x) >= fastDragDistance;
    if (fast && m_counter % 10 != 0)
        return;
    seekTo(*m_draggingProgress);
}

void MediaProgress::dragEnded(double x, double width)
{
    if (!takesDrags() || !std::isfinite(x) || !std::isfinite(width) || width <= 0)
        return;
    // This seek skips the throttle, so the track lands at the release point even if the last fast
    // changes did not seek.
    seekTo(x / width);
    m_counter = 0;
    // Each end clears the dragged share on its own; a later drag sets it again.
    m_clock.schedule(holdAfterDrag, this, [this] {
        m_draggingProgress.reset();
        emit changed();
    });
}

// ---- MediaProgressView ----

MediaProgressView::MediaProgressView(MediaProgressSource source, bool showSeconds, bool expandOnHover, QWidget *parent,
                                     Clock &clock)
    : QWidget(parent),
      m_state(std::move(source), this, clock),
      m_showSeconds(showSeconds),
      m_expandOnHover(expandOnHover),
      m_clock(clock)
{
    // Without tracking, Qt sends move events only while a button is held, and the bar would not
    // notice the pointer resting over it.
    setMouseTracking(true);
    m_fill.jumpTo(m_state.shownFraction());
    connect(&m_state, &MediaProgress::changed, this, qOverload<>(&QWidget::update));
    m_nextFrame.setSingleShot(true);
    m_nextFrame.setInterval(frameInterval);
    connect(&m_nextFrame, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

QRectF MediaProgressView::barRect() const
{
    const double h = m_expandOnHover && m_hovering ? 10 : 5;
    // The labels' strip is left out before centring: at height 36 with labels the area is 20, so
    // the bar's top is at 7.5, or at 5 when it has grown to 10.
    const double areaHeight = m_showSeconds ? height() - labelsHeight : height();
    return QRectF(0, (areaHeight - h) / 2, width(), h);
}

QSize MediaProgressView::sizeHint() const
{
    return QSize(200, m_showSeconds ? 20 + int(labelsHeight) : 20);
}

void MediaProgressView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Duration t = m_clock.now();
    const double target = m_state.shownFraction();
    // Comparing with the current target keeps the frames of a running animation from starting it
    // over. While a dragged share is held, no spring is passed; other changes, such as playback
    // moving on, get one.
    if (target != m_fill.target())
        m_fill.animateTo(target, m_state.draggingProgress() ? std::nullopt : std::optional(Spring::response(0.5, 1.0)), t);
    const QRectF bar = barRect();
    QPainterPath capsule;
    capsule.addRoundedRect(bar, bar.height() / 2, bar.height() / 2);
    p.setClipPath(capsule);
    QColor fg = palette().color(QPalette::WindowText);
    const double filled = bar.width() * std::clamp(m_fill.value(t), 0.0, 1.0);
    p.fillRect(QRectF(bar.left(), bar.top(), filled, bar.height()), fg);
    // The part not yet played uses the same colour at half its opacity; the capsule clip rounds
    // the outer ends of both rectangles.
    fg.setAlphaF(fg.alphaF() * 0.5f);
    p.fillRect(QRectF(bar.left() + filled, bar.top(), bar.width() - filled, bar.height()), fg);
    // One frame per display refresh while the fill moves; asking for the
    // next paint from inside this one would paint as fast as the loop turns.
    if (m_fill.isAnimating(t) && !m_nextFrame.isActive())
        m_nextFrame.start();
    if (!m_showSeconds)
        return;
    // The labels lie below the capsule, so its clip would hide them.
    p.setClipping(false);
    p.setPen(palette().color(QPalette::WindowText));
    const QRectF labels(0, height() - labelsHeight, width(), labelsHeight);
    p.drawText(labels, Qt::AlignLeft | Qt::AlignVCenter, m_state.elapsedLabel());
    p.drawText(labels, Qt::AlignRight | Qt::AlignVCenter, m_state.durationLabel());
}

void MediaProgressView::mousePressEvent(QMouseEvent *event)
{
    if (!hitRect().contains(event->position()))
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    m_lastX = event->position().x();
    // Passing the press point as its own predicted end makes the distance 0, which counts as slow,
    // so a plain click seeks at once.
    m_state.dragChanged(barX(m_lastX), barRect().width(), barX(m_lastX));
}

void MediaProgressView::mouseMoveEvent(QMouseEvent *event)
{
    const double x = event->position().x();
    setHovering(hitRect().contains(event->position()));
    // Once pressed, a drag goes on wherever the pointer moves, even outside the hit area; the
    // share is clamped to the bar's ends.
    if (!m_pressed)
        return;
    // Where a drag at this speed would come to rest, a few moves on.
    const double predicted = x + (x - m_lastX) * 4;
    // Updated only after the prediction, which needs the previous x. A move from 50 to 53 predicts
    // 65, 12 away and so fast; a move of 2 predicts 8 further on and stays slow.
    m_lastX = x;
    m_state.dragChanged(barX(x), barRect().width(), barX(predicted));
}

void MediaProgressView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    m_state.dragEnded(barX(event->position().x()), barRect().width());
}

void MediaProgressView::leaveEvent(QEvent *event)
{
    setHovering(false);
    QWidget::leaveEvent(event);
}

void MediaProgressView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A show event that comes while a tick is pending must not start a second chain of ticks.
    if (!m_tick.isPending())
        tick();
}

void MediaProgressView::hideEvent(QHideEvent *event)
{
    m_tick.cancel();
    QWidget::hideEvent(event);
}

// The labels and the fill follow the playing track once a second.
void MediaProgressView::tick()
{
    update();
    // Each tick schedules the next one, so cancelling the pending task in hideEvent ends the whole
    // chain.
    m_tick = m_clock.schedule(std::chrono::seconds(1), this, [this] { tick(); });
}

void MediaProgressView::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    update();
}

} // namespace orvane
