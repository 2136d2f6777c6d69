#pragma once

#include "Async/Clock.h"
#include "OrvaneCore/Spring.h"

#include <QColor>
#include <QPointF>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <optional>

namespace orvane {

// Straight-line mixing of the values the views animate.
inline double mix(double from, double to, double t)
{
    return from + (to - from) * t;
}
inline QPointF mix(QPointF from, QPointF to, double t)
{
    return from + (to - from) * t;
}
QColor mix(const QColor &from, const QColor &to, double t);

// How far a move between two values goes, in the units a visible step is
// given in: the larger coordinate for points, the larger channel (0…1) for
// colours.
inline double moveLength(double a, double b)
{
    return std::abs(b - a);
}
inline double moveLength(QPointF a, QPointF b)
{
    return std::max(std::abs(b.x() - a.x()), std::abs(b.y() - a.y()));
}
double moveLength(const QColor &a, const QColor &b);

// The part of a move still to go below which a spring counts as at rest:
// what remains of a move of `distance` is smaller than visibleStep (none
// given: a thousandth, the spring's own rest).
double restingFraction(double visibleStep, double distance);

// The visible step of a value drawn across a run of device pixels (its
// whole range spans them): half a pixel; none for an empty run.
inline double halfPixelStep(double pixels)
{
    return pixels > 0 ? 0.5 / pixels : 0.0;
}

// A value that springs to its target. It is a function of the clock's time,
// so a frame painted at any moment shows where the spring is then; nothing
// steps it along.
template <class T>
class Animated {
public:
    Animated() = default;
    explicit Animated(T value) : m_from(value), m_to(value) {}

    // Moves to target along spring, starting from where it is at now; with no
    // spring, jumps there. visibleStep: the smallest change of the value that
    // shows (half a device pixel of what it moves, one level of a colour);
    // the animation ends, at its target, once what remains of the move is
    // smaller, so no frames go to a tail nobody sees. A move smaller than
    // that is a jump.
    void animateTo(const T &target, const std::optional<Spring> &spring, Duration now, double visibleStep = 0)
    {
        if (!spring) {
            jumpTo(target);
            return;
        }
        const T from = value(now);
        const double fraction = restingFraction(visibleStep, moveLength(from, target));
        if (fraction >= 1.0) {
            jumpTo(target);
            return;
        }
        m_from = from;
        m_to = target;
        m_start = now;
        m_spring = spring;
        m_settle = seconds(spring->settlingDuration(fraction));
    }
    // Moves the running animation on by `by`, as if it had begun that much
    // earlier: the frames from now on are the ones the spring has there.
    void skipAhead(Duration by)
    {
        if (m_spring)
            m_start -= by;
    }
    void jumpTo(const T &target)
    {
        m_from = m_to = target;
        m_spring.reset();
    }

    T value(Duration now) const
    {
        if (!isAnimating(now))
            return m_to;
        return mix(m_from, m_to, m_spring->progress(toSeconds(now - m_start)));
    }
    const T &target() const { return m_to; }
    // The spring has not yet come to rest.
    bool isAnimating(Duration now) const { return m_spring && now - m_start < m_settle; }
    // When it comes to rest (at its target); the past once it has.
    Duration restsAt() const { return m_spring ? m_start + m_settle : Duration::min(); }

private:
    T m_from{};
    T m_to{};
    Duration m_start{0};
    Duration m_settle{0};
    std::optional<Spring> m_spring;
};

// The spring of most HUD changes: response 0.5 s, critically damped.
const Spring &halfSecondSpring();

} // namespace orvane
