#pragma once

#include "Helpers/Animated.h"
#include "OrvaneCore/PopupTransition.h"

#include <QPainter>

#include <functional>

namespace orvane {

// A HUD coming and going: inserted or removed with the transition of that
// moment, on a spring. Progress 1 is the HUD as it is; 0 is the transition's
// off-screen state.
class PresenceAnimation {
public:
    void setPresent(bool present, const Transition &transition, const std::optional<Spring> &spring, Duration now);

    bool isPresent() const { return m_present; }
    // Drawn at all: present, or still on its way out.
    bool isShown(Duration now) const;
    bool isAnimating(Duration now) const { return m_progress.isAnimating(now); }
    double progress(Duration now) const { return m_progress.value(now); }
    // The state to draw now.
    TransitionEffect effect(Duration now) const;

private:
    Animated<double> m_progress{0.0};
    bool m_present = false;
    Transition m_transition;
};

// Where a move from an edge puts a view of size viewSize at progress (0 = a
// whole view size towards the edge, 1 = in place).
QPointF moveOffset(std::optional<Edge> edge, const QSizeF &viewSize, double progress);

// Where a transition state puts what is drawn in viewRect: scaled about its
// centre, offset, moved from its edge by its size.
QTransform transitionTransform(const QRectF &viewRect, const TransitionEffect &state, double progress);

// Paints content as it looks in a transition state: scaled about the centre
// of viewRect, offset, moved from its edge by viewRect's size, with group
// opacity and blur. paint draws in view coordinates inside bounds.
void paintTransitioned(QPainter &painter, const QRectF &viewRect, const QRectF &bounds, const TransitionEffect &state,
                       double progress, const std::function<void(QPainter &)> &paint);

} // namespace orvane
