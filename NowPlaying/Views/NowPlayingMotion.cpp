/*
 * Supplies the springs and transitions of the now-playing views, a driver that repeats frames
 * while something moves, and the cross-fade between two symbols. FrameDriver calls back once per
 * frame and schedules the next only while its moving test holds, so an idle view costs no timer.
 * SymbolSwap holds no clock: its caller passes the time and draws the layers it returns.
 */
#include "NowPlaying/Views/NowPlayingMotion.h"

#include <algorithm>

namespace orvane {

namespace NowPlayingMotion {
const Spring &rowSpring()
{
    static const Spring s = Spring::response(0.5, 0.7);
    return s;
}
const Spring &hoverSpring()
{
    static const Spring s = Spring::response(0.5, 0.5);
    return s;
}
const Spring &pressSpring()
{
    static const Spring s = Spring::response(0.2, 0.85);
    return s;
}
const Spring &panelSpring()
{
    static const Spring s = Spring::response(0.4, 1.0);
    return s;
}
const Spring &textSpring()
{
    static const Spring s = Spring::response(0.3, 1.0);
    return s;
}
Transition rowTransition()
{
    const TransitionEffect away{.opacity = 0.0, .scale = 0.8, .blur = 10.0, .offset = {}, .moveEdge = {}};
    return {away, away};
}
Transition swapTransition()
{
    const TransitionEffect away{.opacity = 0.0, .scale = 0.5, .blur = 0.0, .offset = {}, .moveEdge = {}};
    return {away, away};
}

void paintChild(QPainter &painter, QWidget *child)
{
    if (!child || child->size().isEmpty())
        return;
    painter.save();
    painter.translate(child->pos());
    // DrawChildren alone leaves out the window background, so what the parent has already painted
    // stays visible behind the child.
    child->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.restore();
}
} // namespace NowPlayingMotion

FrameDriver::FrameDriver(QWidget &view, Clock &clock, std::function<bool()> moving, std::function<void()> onFrame)
    : m_view(&view), m_clock(clock), m_moving(std::move(moving)), m_onFrame(std::move(onFrame))
{}

void FrameDriver::start()
{
    // Starting again while a frame is scheduled must not begin a second chain of frames.
    if (m_task.isPending())
        return; // the coming frame draws it
    frame();
}

void FrameDriver::frame()
{
    if (!m_view)
        return;
    ++m_frames;
    m_onFrame();
    // Asked after the frame is drawn, so a movement that has just ended still gets its resting
    // state painted before the chain stops.
    if (m_moving())
        m_task = m_clock.schedule(interval, m_view, [this] { frame(); });
}

void SymbolSwap::set(const QString &symbol, const std::optional<Spring> &spring, Duration now)
{
    if (symbol == m_current)
        return;
    m_previous = std::exchange(m_current, symbol);
    m_progress.jumpTo(0.0);
    // The first symbol has nothing to replace and appears at once. A change during a swap starts
    // over from 0 with the latest symbol as the outgoing one.
    m_progress.animateTo(1.0, m_previous.isEmpty() ? std::nullopt : spring, now);
}

std::vector<SymbolSwap::Layer> SymbolSwap::layers(Duration now) const
{
    if (!m_progress.isAnimating(now))
        return {{m_current, 1.0, 1.0}};
    const double p = m_progress.value(now);
    const TransitionEffect away = NowPlayingMotion::swapTransition().removal;
    const TransitionEffect in = NowPlayingMotion::swapTransition().insertion.interpolated(p);
    const TransitionEffect out = away.interpolated(1.0 - p);
    // The two layers run in opposite directions: at 0.25 the new symbol is taken at 0.25 and the
    // old one at 0.75. Only the opacity is clamped, so a spring that overshoots can still carry
    // the scale past its end.
    return {{m_previous, std::clamp(out.opacity, 0.0, 1.0), out.scale},
            {m_current, std::clamp(in.opacity, 0.0, 1.0), in.scale}};
}

} // namespace orvane
