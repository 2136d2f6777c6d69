/*
 * Checks spring curves by properties they must have rather than by recorded samples. A table takes
 * the shared springs through start value, start velocity and rest; the second test then samples
 * whole curves to tie the damping ratio to whether they pass 1.
 */
#include "OrvaneCore/Spring.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvane;

TEST(Spring, SharedSpringsStartAtZeroWithTheirVelocityAndComeToRestAtOne)
{
    struct Case {
        const char *name;
        const Spring &spring;
        double v0;
    };
    // Each row holds a reference, so these accessors must return springs that outlive the table; a
    // temporary would dangle once the initialiser ends.
    const std::vector<Case> cases = {
        {"snappy", Animation::snappySpring(), 10},
        {"window", Animation::windowSpring(), 7},
        {"heavy", Animation::heavySpring(), 2},
        {"hud", Animation::hudSpring(), 0},
    };
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(c.spring.progress(0), 0) << c.name;
        EXPECT_NEAR(c.spring.velocity(0), c.v0, 1e-9) << c.name;
        const double settle = c.spring.settlingDuration();
        EXPECT_GT(settle, 0) << c.name;
        EXPECT_LT(settle, 60) << c.name;
        EXPECT_NEAR(c.spring.progress(settle + 1), 1, 1e-3) << c.name;
    }
    // The heavy spring is the slow one; the HUD spring is quick.
    EXPECT_GT(Animation::heavySpring().settlingDuration(), Animation::snappySpring().settlingDuration());
    EXPECT_LT(Animation::hudSpring().settlingDuration(), 1.0);
}

TEST(Spring, DampingDecidesOvershoot)
{
    EXPECT_DOUBLE_EQ(Animation::snappySpring().dampingRatio(), 1.5); // 30 / (2·√100)
    EXPECT_DOUBLE_EQ(Animation::hudSpring().dampingRatio(), 1.0);
    auto maxOf = [](const Spring &s) {
        double m = 0;
        for (double t = 0; t < 5; t += 0.001)
            m = std::max(m, s.progress(t));
        return m;
    };
    EXPECT_LE(maxOf(Animation::hudSpring()), 1.0 + 1e-9);
    // Mass 1, stiffness 100 and damping 4 give a ratio of 4 / (2·√100) = 0.2, so the curve peaks
    // near 1.53 about 0.32 s in.
    const Spring bouncy = Spring::interpolating(1, 100, 4, 0);
    EXPECT_GT(maxOf(bouncy), 1.5);
    // Speed plays the same curve faster: 0.9 reaches at t what 1.0 reaches at 0.9·t.
    EXPECT_NEAR(Spring::response(0.3, 1, 0.9).progress(0.2), Spring::response(0.3, 1, 1).progress(0.18), 1e-12);
}
