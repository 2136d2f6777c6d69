#include "Platform/Backlight/BacklightLevels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvane;

namespace {
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
} // namespace

TEST(BacklightLevels, TargetIsTheClampedSumAndRefusesNaN)
{
    struct Case {
        double current, delta;
        std::optional<double> target;
    } cases[] = {
        {0.5, 0.0625, 0.5625},
        {0.98, 0.0625, 1.0},
        {0.02, -0.0625, 0.0},
        {0.3, inf, 1.0},
        {0.3, -inf, 0.0},
        {1.4, 0.0, 1.0}, // a reading past the end comes back into range
        {0.5, notANumber, std::nullopt},
        {notANumber, 0.1, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BacklightLevels::target(c.current, c.delta), c.target) << c.current << " + " << c.delta;
}

TEST(BacklightLevels, AStepMovesAtLeastOneRawLevelInItsDirection)
{
    struct Case {
        int current, max;
        double delta;
        std::optional<int> raw;
    } cases[] = {
        // Many levels: the nearest to the target.
        {500, 1000, 0.0625, 563},
        {500, 1000, -0.015625, 484},
        {990, 1000, 0.0625, 1000},
        // Few levels: a small step still moves one level.
        {1, 3, 0.0625, 2},
        {2, 3, -0.015625, 1},
        {0, 2, 0.0625, 1},
        {1, 1, -0.0625, 0},
        // A big step goes as far as it reaches.
        {0, 3, 0.7, 2},
        {1, 3, inf, 3},
        {2, 3, -inf, 0},
        // Nothing left in that direction.
        {3, 3, 0.0625, 3},
        {0, 3, -0.0625, 0},
        // No step asked, none made.
        {2, 3, 0.0, 2},
        // A reading past the end is taken as the end.
        {12, 10, -0.0625, 9},
        // Refused.
        {1, 3, notANumber, std::nullopt},
        {0, 0, 0.0625, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BacklightLevels::stepped(c.current, c.max, c.delta), c.raw)
            << c.current << "/" << c.max << " by " << c.delta;
}

TEST(BacklightLevels, RawLevelIsTheNearestStep)
{
    EXPECT_EQ(BacklightLevels::rawLevel(0.5, 3), 2);
    EXPECT_EQ(BacklightLevels::rawLevel(0.16, 3), 0);
    EXPECT_EQ(BacklightLevels::rawLevel(1.5, 255), 255);
    EXPECT_EQ(BacklightLevels::rawLevel(-0.5, 255), 0);
    EXPECT_EQ(BacklightLevels::rawLevel(notANumber, 255), std::nullopt);
    EXPECT_DOUBLE_EQ(BacklightLevels::fraction(1, 4), 0.25);
    EXPECT_DOUBLE_EQ(BacklightLevels::fraction(7, 4), 1.0);
}
