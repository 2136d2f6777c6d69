#include "Helpers/Animated.h"

#include <algorithm>

namespace orvane {

QColor mix(const QColor &from, const QColor &to, double t)
{
    // A spring may overshoot; colours stay within their range.
    auto channel = [t](float a, float b) { return std::clamp(float(mix(a, b, t)), 0.0f, 1.0f); };
    const QColor a = from.toRgb(), b = to.toRgb();
    return QColor::fromRgbF(channel(a.redF(), b.redF()), channel(a.greenF(), b.greenF()), channel(a.blueF(), b.blueF()),
                            channel(a.alphaF(), b.alphaF()));
}

const Spring &halfSecondSpring()
{
    static const Spring s = Spring::response(0.5, 1.0);
    return s;
}

} // namespace orvane
