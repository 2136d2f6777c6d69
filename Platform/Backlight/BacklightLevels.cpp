/*
 * Converts between fractions and raw steps, clamping to the range on the way. stepped() chains the
 * other functions: fraction() turns the raw level into a fraction, target() adds the delta,
 * rawLevel() rounds back to a step, and a result that did not move is then pushed on by one.
 */
#include "Platform/Backlight/BacklightLevels.h"

#include <algorithm>
#include <cmath>

namespace orvane::BacklightLevels {

std::optional<double> target(double current, double delta)
{
    if (std::isnan(current) || std::isnan(delta))
        return std::nullopt;
    if (std::isinf(delta))
        return delta > 0 ? 1.0 : 0.0;
    return std::clamp(current + delta, 0.0, 1.0);
}

std::optional<int> rawLevel(double fraction, int maxRaw)
{
    if (std::isnan(fraction) || maxRaw <= 0)
        return std::nullopt;
    return int(std::lround(std::clamp(fraction, 0.0, 1.0) * maxRaw));
}

std::optional<int> stepped(int currentRaw, int maxRaw, double delta)
{
    if (maxRaw <= 0)
        return std::nullopt;
    const int current = std::clamp(currentRaw, 0, maxRaw);
    const auto level = target(fraction(current, maxRaw), delta);
    if (!level)
        return std::nullopt;
    // This optional has a value: maxRaw is above 0 and the level is not NaN.
    const int raw = *rawLevel(*level, maxRaw);
    // From 1 of 3 with delta 0.0625 the target is about 0.396, or 1.19 steps, which rounds back to
    // 1; the result is then 2.
    if (raw == current && delta > 0 && current < maxRaw)
        return current + 1;
    if (raw == current && delta < 0 && current > 0)
        return current - 1;
    return raw;
}

double fraction(int raw, int maxRaw)
{
    if (maxRaw <= 0)
        return 0;
    return std::clamp(double(raw) / maxRaw, 0.0, 1.0);
}

} // namespace orvane::BacklightLevels
