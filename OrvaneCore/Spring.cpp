/*
 * Evaluates a damped spring in closed form, so any moment can be asked for directly, without
 * simulating those before it. Both factories reduce their parameters to a frequency, a damping
 * ratio, a starting velocity and a speed. From these, state gives the distance to the target, and
 * progress adds 1 to it.
 */
#include "OrvaneCore/Spring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvane {

Spring::Spring(double omega, double zeta, double initialVelocity, double speed)
    : m_omega(omega), m_zeta(zeta), m_v0(initialVelocity), m_speed(speed)
{}

Spring Spring::interpolating(double mass, double stiffness, double damping, double initialVelocity)
{
    const double omega = std::sqrt(stiffness / mass);
    // Mass 1, stiffness 100 and damping 30 give omega = 10 and zeta = 30 / 20 = 1.5, which is
    // overdamped.
    const double zeta = damping / (2.0 * std::sqrt(stiffness * mass));
    return Spring(omega, zeta, initialVelocity, 1.0);
}

Spring Spring::response(double response, double dampingFraction, double speed)
{
    // The floor prevents a division by zero. A response of 0.3 s gives about 20.9 radians per
    // second.
    const double omega = 2.0 * std::numbers::pi / std::max(response, 1e-6);
    return Spring(omega, dampingFraction, 0.0, speed > 0 ? speed : 1.0);
}

void Spring::state(double t, double &x, double &v) const
{
    const double w = m_omega, z = m_zeta;
    const double x0 = -1.0, v0 = m_v0;
    if (t <= 0) {
        x = x0;
        v = v0;
        return;
    }
    // A narrow band instead of equality, because the divisors in the other two branches shrink to
    // zero as zeta nears 1.
    if (std::abs(z - 1.0) < 1e-9) {
        // Critically damped.
        const double b = v0 + w * x0;
        const double e = std::exp(-w * t);
        x = (x0 + b * t) * e;
        v = (b - w * (x0 + b * t)) * e;
    } else if (z < 1.0) {
        const double wd = w * std::sqrt(1.0 - z * z);
        const double a = x0;
        const double b = (v0 + z * w * x0) / wd;
        const double e = std::exp(-z * w * t);
        const double c = std::cos(wd * t), s = std::sin(wd * t);
        x = e * (a * c + b * s);
        v = e * ((-z * w) * (a * c + b * s) + (-a * wd * s + b * wd * c));
    } else {
        const double root = std::sqrt(z * z - 1.0);
        const double r1 = -w * (z - root);
        const double r2 = -w * (z + root);
        // c1 and c2 add up to -1, the starting displacement, and are chosen so that the velocity
        // at time zero is v0.
        const double c2 = (v0 - r1 * x0) / (r2 - r1);
        const double c1 = x0 - c2;
        x = c1 * std::exp(r1 * t) + c2 * std::exp(r2 * t);
        v = c1 * r1 * std::exp(r1 * t) + c2 * r2 * std::exp(r2 * t);
    }
}

double Spring::progress(double seconds) const
{
    double x, v;
    state(seconds * m_speed, x, v);
    return 1.0 + x;
}

double Spring::velocity(double seconds) const
{
    double x, v;
    state(seconds * m_speed, x, v);
    // state differentiates by the scaled time, so the speed is multiplied in again to get the rate
    // per real second.
    return v * m_speed;
}

double Spring::settlingDuration(double epsilon) const
{
    // Step until it is close and slow, then confirm it stays so for a while.
    constexpr double step = 1.0 / 240.0;
    constexpr double limit = 120.0;
    double restingSince = -1;
    for (double t = 0; t < limit; t += step) {
        double x, v;
        state(t * m_speed, x, v);
        // Both tests are needed: an underdamped spring passes through its target while still
        // moving fast.
        const bool resting = std::abs(x) < epsilon && std::abs(v) < epsilon * 10;
        if (resting && restingSince < 0)
            restingSince = t;
        else if (!resting)
            restingSince = -1;
        // Returns when the rest began, not the moment 0.25 s later when it was confirmed.
        if (restingSince >= 0 && t - restingSince > 0.25)
            return restingSince;
    }
    return limit;
}

namespace Animation {
const Spring &snappySpring()
{
    static const Spring s = Spring::interpolating(1, 100, 30, 10);
    return s;
}
const Spring &windowSpring()
{
    static const Spring s = Spring::interpolating(1, 100, 30, 7);
    return s;
}
const Spring &heavySpring()
{
    // Here omega is about 3.16 and zeta about 9.5, so it creeps towards its target without
    // oscillating.
    static const Spring s = Spring::interpolating(10, 100, 600, 2);
    return s;
}
const Spring &hudSpring()
{
    static const Spring s = Spring::response(0.3, 1.0, 0.9);
    return s;
}
} // namespace Animation

} // namespace orvane
