#include "Helpers/Transitions.h"

#include "Helpers/Drawing.h"

#include <algorithm>

namespace orvane {

void PresenceAnimation::setPresent(bool present, const Transition &transition, const std::optional<Spring> &spring,
                                   Duration now)
{
    if (present == m_present)
        return;
    m_present = present;
    m_transition = transition;
    m_progress.animateTo(present ? 1.0 : 0.0, spring, now);
}

bool PresenceAnimation::isShown(Duration now) const
{
    return m_present || m_progress.isAnimating(now);
}

TransitionEffect PresenceAnimation::effect(Duration now) const
{
    const TransitionEffect &side = m_present ? m_transition.insertion : m_transition.removal;
    return side.interpolated(progress(now));
}

QPointF moveOffset(std::optional<Edge> edge, const QSizeF &viewSize, double progress)
{
    if (!edge)
        return {};
    const double away = 1.0 - std::clamp(progress, 0.0, 1.0);
    switch (*edge) {
    case Edge::top: return {0, -viewSize.height() * away};
    case Edge::bottom: return {0, viewSize.height() * away};
    case Edge::leading: return {-viewSize.width() * away, 0};
    case Edge::trailing: return {viewSize.width() * away, 0};
    }
    return {};
}

QTransform transitionTransform(const QRectF &viewRect, const TransitionEffect &state, double progress)
{
    const QPointF shift = state.offset + moveOffset(state.moveEdge, viewRect.size(), progress);
    QTransform t;
    t.translate(shift.x(), shift.y());
    if (state.scale != 1.0) {
        const QPointF c = viewRect.center();
        t.translate(c.x(), c.y());
        t.scale(state.scale, state.scale);
        t.translate(-c.x(), -c.y());
    }
    return t;
}

void paintTransitioned(QPainter &painter, const QRectF &viewRect, const QRectF &bounds, const TransitionEffect &state,
                       double progress, const std::function<void(QPainter &)> &paint)
{
    if (state.opacity <= 0.0)
        return;
    painter.save();
    painter.setTransform(transitionTransform(viewRect, state, progress), true);
    if (state.opacity >= 1.0 && state.blur <= 0.0) {
        paint(painter);
    } else {
        // Opacity and blur act on the content as one picture.
        const double margin = state.blur * 2;
        OffscreenLayer layer(bounds.adjusted(-margin, -margin, margin, margin), painter);
        paint(layer.painter());
        if (state.blur > 0.0) {
            QImage &img = layer.finish();
            img = blurred(img, state.blur);
        }
        layer.drawOnto(painter, state.opacity);
    }
    painter.restore();
}

} // namespace orvane
