#include "Helpers/Transitions.h"

#include "Helpers/Drawing.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {
bool g_translucencyShows = true;
} // namespace

double secondsToReach(const Spring &spring, double part)
{
    double lo = 0, hi = 1;
    if (spring.progress(hi) < part)
        return 0;
    for (int i = 0; i < 30; ++i) {
        const double mid = (lo + hi) / 2;
        (spring.progress(mid) < part ? lo : hi) = mid;
    }
    return hi;
}

void setTranslucencyShows(bool shows)
{
    g_translucencyShows = shows;
}

bool translucencyShows()
{
    return g_translucencyShows;
}

bool translucencyShows(const QPainter &painter)
{
    const auto *widget = dynamic_cast<const QWidget *>(painter.device());
    return !widget || translucencyShows(*widget);
}

bool translucencyShows(const QWidget &widget)
{
    return g_translucencyShows || !widget.window()->testAttribute(Qt::WA_TranslucentBackground);
}

void PresenceAnimation::setPresent(bool present, const Transition &transition, const std::optional<Spring> &spring,
                                   Duration now, QSizeF viewSize, double pixelRatio)
{
    if (present == m_present)
        return;
    m_present = present;
    m_transition = transition;
    m_painter.forget();
    ++m_generation;
    m_visibleStep = visibleProgressStep(side(), viewSize, pixelRatio);
    TransitionEffect opaque = side();
    opaque.opacity = 1.0;
    opaque.blur = 0.0;
    m_opaqueStep = visibleProgressStep(opaque, viewSize, pixelRatio);
    const double from = m_progress.value(now);
    m_progress.animateTo(present ? 1.0 : 0.0, spring, now, m_visibleStep);
    // A show from hidden begins at its first visible stage.
    if (present && spring && from < firstShownProgress && m_progress.isAnimating(now)) {
        const double part = (firstShownProgress - from) / (1.0 - from);
        m_progress.skipAhead(seconds(secondsToReach(*spring, part)));
    }
}

double visibleProgressStep(const TransitionEffect &state, QSizeF viewSize, double pixelRatio)
{
    const bool moves = state.scale != 1.0 || !state.offset.isNull() || state.moveEdge;
    if (moves && viewSize.isEmpty())
        return 0;
    const double w = viewSize.width(), h = viewSize.height();
    // The farthest a point of the view travels, in device pixels.
    const double travel = std::max(0.0, pixelRatio)
        * std::max({std::abs(1.0 - state.scale) * std::hypot(w, h) / 2, std::hypot(state.offset.x(), state.offset.y()),
                    state.moveEdge ? std::max(w, h) : 0.0, std::abs(state.blur)});
    const double levels = std::abs(1.0 - state.opacity) * 255;
    double step = 1.0;
    if (travel > 0)
        step = std::min(step, 0.5 / travel);
    if (levels > 0)
        step = std::min(step, 1.0 / levels);
    return step;
}

bool PresenceAnimation::isShown(Duration now) const
{
    const bool shown = m_present || m_progress.isAnimating(now);
    if (!shown)
        m_painter.release();
    return shown;
}

TransitionEffect PresenceAnimation::effect(Duration now) const
{
    return side().interpolated(progress(now));
}

namespace {
// The state a frame is drawn in, and the blur at the transition's far end:
// where translucency does not show, neither fade nor blur.
std::pair<TransitionEffect, double> drawnState(TransitionEffect state, double fullBlur, bool translucencyShows)
{
    if (!translucencyShows) {
        state.opacity = state.opacity > 0.0 ? 1.0 : 0.0;
        state.blur = fullBlur = 0.0;
    }
    return {state, fullBlur};
}

// TransitionPainter::paint draws a frame sharp, without its kept blur.
bool drawnSharp(const TransitionEffect &state, double fullBlur)
{
    return state.blur * 512 < fullBlur || fullBlur <= 0.0;
}
} // namespace

void PresenceAnimation::paint(QPainter &painter, const QRectF &viewRect, const QRectF &bounds, Duration now,
                              const std::function<void(QPainter &)> &paint)
{
    const auto [state, fullBlur] = drawnState(effect(now), side().blur, translucencyShows(painter));
    m_painter.paint(painter, viewRect, bounds, state, progress(now), fullBlur, paint);
}

std::optional<PresenceAnimation::WholeFrame> PresenceAnimation::wholeFrame(const QRectF &viewRect, Duration now,
                                                                           bool translucencyShows) const
{
    const auto [state, fullBlur] = drawnState(effect(now), side().blur, translucencyShows);
    if (!drawnSharp(state, fullBlur))
        return std::nullopt;
    // A scaled frame that also fades is painted through a layer at the
    // scaled resolution, which samples the content otherwise.
    if (state.opacity > 0.0 && state.opacity < 1.0 && state.scale != 1.0)
        return std::nullopt;
    return WholeFrame{transitionTransform(viewRect, state, progress(now)), std::max(0.0, state.opacity)};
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

namespace {
// An image of area's size at scale, kept in buffer and cleared: its memory
// lasts through a transition. Its pixel ratio stays 1 while it is painted
// (a painter would follow one above 1 on top of aimAt's scale).
QImage &keptImage(QImage &buffer, const QRectF &area, double scale)
{
    const QSize pixels(std::max(1, int(std::ceil(area.width() * scale))),
                       std::max(1, int(std::ceil(area.height() * scale))));
    if (buffer.size() != pixels)
        buffer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    buffer.setDevicePixelRatio(1);
    buffer.fill(Qt::transparent);
    return buffer;
}

// A painter on image that draws area's coordinates.
void aimAt(QPainter &painter, const QRectF &area, double scale)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(scale, scale);
    painter.translate(-area.topLeft());
}

// out = a × (1 − weight) + b × weight, pixel by pixel, for images of one
// size: one pass, where Qt's compositing takes several.
void blend(const QImage &a, const QImage &b, double weight, QImage &out)
{
    const quint32 w = quint32(std::lround(std::clamp(weight, 0.0, 1.0) * 256));
    const quint32 v = 256 - w;
    // The sizes asked once: the loop below is a transition frame's hottest,
    // and asking them meant a library call per pixel.
    const int width = out.width(), height = out.height();
    for (int y = 0; y < height; ++y) {
        const auto *pa = reinterpret_cast<const quint32 *>(a.constScanLine(y));
        const auto *pb = reinterpret_cast<const quint32 *>(b.constScanLine(y));
        auto *po = reinterpret_cast<quint32 *>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Two channels at a time, 8 bits of headroom between them.
            const quint32 rb = (((pa[x] & 0x00ff00ff) * v + (pb[x] & 0x00ff00ff) * w) >> 8) & 0x00ff00ff;
            const quint32 ag = (((pa[x] >> 8) & 0x00ff00ff) * v + ((pb[x] >> 8) & 0x00ff00ff) * w) & 0xff00ff00;
            po[x] = rb | ag;
        }
    }
}
} // namespace

void TransitionPainter::paint(QPainter &painter, const QRectF &viewRect, const QRectF &bounds,
                              const TransitionEffect &state, double progress, double fullBlur,
                              const std::function<void(QPainter &)> &paint)
{
    // The blend's weight comes in 256ths: below half of one the soft
    // picture adds nothing (the long tail of a transition's spring).
    if (drawnSharp(state, fullBlur)) {
        // The blur is over for this transition (it only ever sharpens on a
        // show, and a hide starts sharp and keeps nothing yet).
        release();
        TransitionEffect sharp = state;
        sharp.blur = 0.0;
        paintTransitioned(painter, viewRect, bounds, sharp, progress, paint);
        return;
    }
    if (state.opacity <= 0.0)
        return;
    const double margin = fullBlur * 2;
    const QRectF area = bounds.adjusted(-margin, -margin, margin, margin);
    // The pictures are made at the device's resolution before the
    // transition's scale, which then acts on the finished blend alone.
    const double scale = std::clamp(paintScale(painter), 0.05, 16.0);
    const QImage &soft = blurredContent(area, fullBlur, scale, paint);
    const double softness = std::clamp(state.blur / fullBlur, 0.0, 1.0);
    painter.save();
    painter.setTransform(transitionTransform(viewRect, state, progress), true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(painter.opacity() * state.opacity);
    if (softness >= 1.0) {
        painter.drawImage(area, soft);
    } else {
        // sharp × (1 − softness) + soft × softness, as one picture.
        QImage &sharp = keptImage(m_sharp, area, scale);
        {
            QPainter q(&sharp);
            aimAt(q, area, scale);
            paint(q);
        }
        if (m_softSharpSized.size() != sharp.size()) {
            // The kept blur at the sharp picture's pixels, once per transition.
            keptImage(m_softSharpSized, area, scale);
            QPainter q(&m_softSharpSized);
            aimAt(q, area, scale);
            q.drawImage(area, soft);
        }
        sharp.setDevicePixelRatio(scale);
        if (m_mix.size() != sharp.size())
            m_mix = QImage(sharp.size(), QImage::Format_ARGB32_Premultiplied);
        m_mix.setDevicePixelRatio(scale);
        blend(sharp, m_softSharpSized, softness, m_mix);
        painter.drawImage(area, m_mix);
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
    m_softSharpSized = QImage();
    return m_blurred;
}

} // namespace orvane
