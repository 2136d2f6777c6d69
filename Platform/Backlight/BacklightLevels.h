#pragma once

#include <optional>

namespace orvane {

// Levels as fractions 0...1 and as a device's raw steps 0...max.
namespace BacklightLevels {

// clamp(current + delta, 0, 1). An infinite delta goes to that end of the
// range; none when either number is NaN.
std::optional<double> target(double current, double delta);

// The raw step nearest to a fraction of maxRaw (clamped to the range); none
// for NaN or a device without steps.
std::optional<int> rawLevel(double fraction, int maxRaw);

// The raw step after a key step of delta from currentRaw: the one nearest the
// target, but at least one step in the delta's direction while there is
// room. Devices with few steps (keyboard lights often have 2 to 4) would
// otherwise swallow small steps, and a press would show nothing.
std::optional<int> stepped(int currentRaw, int maxRaw, double delta);

// raw / maxRaw, clamped to 0...1; 0 for a device without steps.
double fraction(int raw, int maxRaw);

} // namespace BacklightLevels

} // namespace orvane
