#include "Glyphs/KeyboardIcon.h"

#include "TestSupport/PathSegments.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(KeyboardIcon, BaseLineAndFiveRaysFromNearTheBottomCentre)
{
    // A wide, flat frame: m = min(50, 18) = 18.
    struct Case {
        double level;
        double outer; // in units of m
    };
    for (const Case &c : {Case{0, 0.70}, Case{1, 0.90}, Case{0.5, 0.80}}) {
        const auto parts = test::lineSegments(KeyboardIconRays{c.level, 0.65}.path({100, 20}));
        ASSERT_EQ(parts.size(), 6u);
        // The base line never changes with the level: 0.65 m long at cy.
        EXPECT_NEAR(parts[0].first.x(), 50 - 0.65 * 18 / 2, 1e-9);
        EXPECT_NEAR(parts[0].second.x(), 50 + 0.65 * 18 / 2, 1e-9);
        EXPECT_NEAR(parts[0].first.y(), 18, 1e-9);
        // Rays left, up-left, up, up-right, right; the third goes straight up.
        EXPECT_NEAR(parts[3].first.y(), 18 - (0.65 * 18 + 0.2), 1e-9);
        EXPECT_NEAR(parts[3].second.y(), 18 - (c.outer * 18 + 0.2), 1e-9) << c.level;
        EXPECT_NEAR(parts[3].second.x(), 50, 1e-9);
        EXPECT_NEAR(parts[1].second.x(), 50 - (c.outer * 18 + 0.5), 1e-9); // left
        EXPECT_NEAR(parts[5].second.x(), 50 + (c.outer * 18 + 0.5), 1e-9); // right
        EXPECT_LT(parts[2].second.y(), 18); // up-left points up
    }
}

TEST(KeyboardIcon, TheHUDGlyphUsesTheSharedProportions)
{
    const KeyboardIcon icon = animatableKBIcon(0.25f);
    EXPECT_DOUBLE_EQ(icon.value, 0.25);
    EXPECT_DOUBLE_EQ(icon.lineWidth, 2);
    EXPECT_DOUBLE_EQ(icon.spacing + icon.relativeCircleSize, 0.65);
    const QPainterPath p = icon.path({24, 16});
    EXPECT_FALSE(p.isEmpty());
    EXPECT_TRUE(p.contains(QPointF(12, 16 - 1.6))); // on the base line
}
