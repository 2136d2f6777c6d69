/*
 * Supplies the colour and resting arithmetic behind Animated: animateTo measures a move with
 * moveLength and turns it into a resting fraction, and value blends the two ends with mix.
 */
#include "Helpers/Animated.h"

#include <algorithm>
#include <cmath>

namespace orvane {

QColor mix(const QColor &from, const QColor &to, double t)
{
    // A spring may overshoot; colours stay within their range.
    auto channel = [t](float a, float b) { return std::clamp(float(mix(a, b, t)), 0.0f, 1.0f); };
    const QColor a = from.toRgb(), b = to.toRgb();
    return QColor::fromRgbF(channel(a.redF(), b.redF()), channel(a.greenF(), b.greenF()), channel(a.blueF(), b.blueF()),
                            channel(a.alphaF(), b.alphaF()));
}

double moveLength(const QColor &from, const QColor &to)
{
    const QColor a = from.toRgb(), b = to.toRgb();
    return std::max({std::abs(a.redF() - b.redF()), std::abs(a.greenF() - b.greenF()), std::abs(a.blueF() - b.blueF()),
                     std::abs(a.alphaF() - b.alphaF())});
}

double restingFraction(double visibleStep, double distance)
{
    constexpr double springRest = 0.001;
    // Written as a negation so that a NaN step takes this path too.
    if (!(visibleStep > 0) || !std::isfinite(distance))
        return springRest;
    // Also catches a zero distance before the division. A step of 0.01 over 0.5 gives 0.02; over
    // 100 it is raised to 0.001.
    if (distance <= visibleStep)
        return 1.0;
    // Never longer than the spring's own rest.
    return std::max(springRest, visibleStep / distance);
}

const Spring &halfSecondSpring()
{
    static const Spring s = Spring::response(0.5, 1.0);
    return s;
}

} // namespace orvane
