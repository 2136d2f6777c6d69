#include "Glyphs/SunShape.h"

#include "TestSupport/PathSegments.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {
void expectNear(QPointF a, QPointF b, const char *what)
{
    EXPECT_NEAR(a.x(), b.x(), 1e-9) << what;
    EXPECT_NEAR(a.y(), b.y(), 1e-9) << what;
}
} // namespace

TEST(SunShape, RayLengthFollowsTheValueWithoutClamping)
{
    // 20 × 20: R = 10; the glyph's own start 0.2 + 0.45 = 0.65.
    struct Case {
        const char *name;
        double value;
        double outer; // distance of the outer end, in units of R
    };
    const std::vector<Case> cases = {
        {"off: stubs 0.05 R long", 0, 0.70},        {"full: rays reach 0.9 R", 1, 0.90},        {"half", 0.5, 0.80},
        {"beyond the range extrapolates", 2, 1.10}, {"below the range extrapolates", -1, 0.50},
    };
    for (const auto &c : cases) {
        const auto rays = test::lineSegments(SunShape::Rays{c.value, 0.65}.path({20, 20}));
        ASSERT_EQ(rays.size(), 8u) << c.name;
        // The second ray points straight down (k = 2, 90°).
        expectNear(rays[1].first, {10, 10 + 6.5 + 0.2}, c.name);
        EXPECT_NEAR(rays[1].second.y(), 10 + c.outer * 10 + 0.2, 1e-9) << c.name;
        // The last one points right (360°): the horizontal radius gets 0.5 pt.
        EXPECT_NEAR(rays[7].second.x(), 10 + c.outer * 10 + 0.5, 1e-9) << c.name;
    }
}

TEST(SunShape, StartsBeyondTheEndShrinkTheRaysAsTheValueRises)
{
    // Start 1.0 R: the rays run from 1.05 R (off) in to 0.9 R (full).
    const auto dim = test::lineSegments(SunShape::Rays{0, 1.0}.path({20, 20}));
    const auto bright = test::lineSegments(SunShape::Rays{1, 1.0}.path({20, 20}));
    ASSERT_EQ(dim.size(), 8u);
    ASSERT_EQ(bright.size(), 8u);
    EXPECT_NEAR(dim[1].second.y(), 10 + 10.5 + 0.2, 1e-9);
    EXPECT_NEAR(bright[1].second.y(), 10 + 9 + 0.2, 1e-9);
}

TEST(SunShape, TheDiscStaysRoundAndCentredInAWideRectangle)
{
    const SunShape sun{1, 2, 0.2, 0.45};
    const QPainterPath p = sun.path({40, 20});
    // R = 10 from the shorter side; the disc is 4.5 around (20, 10) and the
    // rays reach 9 (+ offsets + half the stroke) from the centre.
    EXPECT_TRUE(p.contains(QPointF(20, 10)));
    EXPECT_TRUE(p.contains(QPointF(20 + 4.4, 10)));
    const QRectF box = p.boundingRect();
    EXPECT_NEAR(box.center().x(), 20, 0.6);
    EXPECT_NEAR(box.center().y(), 10, 0.6);
    EXPECT_LT(box.width(), 21.5);
    // The gap between disc and rays is empty.
    EXPECT_FALSE(p.contains(QPointF(20 + 5.6, 10)));
}
