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
    m_painter.forget();
    m_progress.animateTo(present ? 1.0 : 0.0, spring, now);
}

bool PresenceAnimation::isShown(Duration now) const
{
    return m_present || m_progress.isAnimating(now);
}

TransitionEffect PresenceAnimation::effect(Duration now) const
{
    return side().interpolated(progress(now));
}

void PresenceAnimation::paint(QPainter &painter, const QRectF &viewRect, const QRectF &bounds, Duration now,
                              const std::function<void(QPainter &)> &paint)
{
    m_painter.paint(painter, viewRect, bounds, effect(now), progress(now), side().blur, paint);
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

QTransform scaledAbout(QPointF anchor, QPointF scale)
{
    QTransform m;
    m.translate(anchor.x(), anchor.y());
    m.scale(scale.x(), scale.y());
    m.translate(-anchor.x(), -anchor.y());
    return m;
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

namespace orvane {

void TransitionPainter::paint(QPainter &painter, const QRectF &viewRect, const QRectF &bounds,
                              const TransitionEffect &state, double progress, double fullBlur,
                              const std::function<void(QPainter &)> &paint)
{
    if (state.blur <= 0.0 || fullBlur <= 0.0) {
        paintTransitioned(painter, viewRect, bounds, state, progress, paint);
        return;
    }
    if (state.opacity <= 0.0)
        return;
    const double margin = fullBlur * 2;
    const QRectF area = bounds.adjusted(-margin, -margin, margin, margin);
    const QImage &soft = blurredContent(area, fullBlur, paintScale(painter), paint);
    const double softness = std::clamp(state.blur / fullBlur, 0.0, 1.0);
    painter.save();
    painter.setTransform(transitionTransform(viewRect, state, progress), true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (softness >= 1.0) {
        painter.setOpacity(painter.opacity() * state.opacity);
        painter.drawImage(area, soft);
    } else {
        // sharp × (1 − softness) + soft × softness, as one picture.
        OffscreenLayer layer(area, painter);
        QPainter &mix = layer.painter();
        paint(mix);
        mix.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        mix.fillRect(area.adjusted(-1, -1, 1, 1), QColor::fromRgbF(0, 0, 0, float(1.0 - softness)));
        mix.setCompositionMode(QPainter::CompositionMode_Plus);
        mix.setOpacity(softness);
        mix.drawImage(area, soft);
        layer.drawOnto(painter, state.opacity);
    }
    painter.restore();
}

const QImage &TransitionPainter::blurredContent(const QRectF &area, double blur, double deviceScale,
                                                const std::function<void(QPainter &)> &paint)
{
    if (!m_blurred.isNull() && area == m_blurredArea && blur == m_blurredRadius)
        return m_blurred;
    OffscreenLayer layer(area, blurScale(blur, deviceScale));
    paint(layer.painter());
    m_blurred = blurred(layer.finish(), blur);
    m_blurredArea = area;
    m_blurredRadius = blur;
    return m_blurred;
}

} // namespace orvane
