#pragma once

namespace orvane {

// A damped spring that carries a value from 0 to 1. progress(t) is where it
// is after t seconds; it may overshoot 1 when underdamped.
class Spring {
public:
    // The physical form: mass, stiffness, damping; initialVelocity in units
    // of the whole distance per second.
    static Spring interpolating(double mass, double stiffness, double damping, double initialVelocity);
    // The response form: response in seconds (one undamped period), damping
    // fraction 1 for critical damping; speed > 1 plays it faster.
    static Spring response(double response, double dampingFraction, double speed = 1.0);

    double progress(double seconds) const;
    double velocity(double seconds) const;
    // When it has come to rest: within epsilon of 1 from then on, and slow.
    double settlingDuration(double epsilon = 0.001) const;

    double naturalFrequency() const { return m_omega; }
    double dampingRatio() const { return m_zeta; }

private:
    Spring(double omega, double zeta, double initialVelocity, double speed);
    // Displacement from the target (starts at -1) and its derivative.
    void state(double t, double &x, double &v) const;

    double m_omega;
    double m_zeta;
    double m_v0;
    double m_speed;
};

// The springs the HUD windows, themes and now-playing views share.
namespace Animation {
const Spring &snappySpring();
const Spring &windowSpring();
const Spring &heavySpring();
const Spring &hudSpring();
} // namespace Animation

} // namespace orvane
