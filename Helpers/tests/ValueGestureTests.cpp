/*
 * Checks how drags and wheel turns become HUD values, first as plain arithmetic and then through a
 * ValueChanger attached to a widget. The table tests call dragValue, scrollValue and scrollDelta
 * directly, with no widget or clock. The fixture tests send mouse and wheel events to a bar and
 * read what reached the host: the values set, the timeouts asked for and whether the HUD is still
 * visible. Time moves only when a test advances the manual clock, so visibility is checked just
 * before and exactly at a deadline.
 */
#include "Helpers/ValueGesture.h"

#include "Async/tests/ManualClock.h"
#include "Helpers/tests/HUDTestHost.h"
#include "TestSupport/TestSupport.h"

#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvane;

namespace {
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Delivers the event synchronously: sendEvent returns once the widget has handled it, so a test
// can check the host on the next line. The position lies inside the fixture's 200 by 40 bar.
void wheel(QWidget *w, QPoint pixelDelta, QPoint angleDelta)
{
    QWheelEvent e(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), pixelDelta, angleDelta, Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}
} // namespace

TEST(ValueGesture, DragMovesByTheShareOfTheBarAndStaysInRange)
{
    struct Case {
        const char *name;
        float before;
        double translation;
        double width;
        Alignment alignment;
        // nullopt means there is no value to set, which is different from setting the old value
        // again.
        std::optional<float> expected;
    };
    // The share is translation / width, added to the value before: 0.5 + 50 / 200 = 0.75. At the
    // leading edge it is subtracted, giving 0.25.
    const std::vector<Case> cases = {
        {"bottom: middle to the right end", 0.5f, 100, 200, Alignment::bottom(), 1.0f},
        {"bottom: a quarter", 0.5f, 50, 200, Alignment::bottom(), 0.75f},
        {"past the end stays at 1", 0.5f, 500, 200, Alignment::bottom(), 1.0f},
        {"past the start stays at 0", 0.5f, -500, 200, Alignment::bottom(), 0.0f},
        {"left middle lowers", 0.5f, 50, 200, Alignment::leading(), 0.25f},
        {"right middle raises", 0.5f, 50, 200, Alignment::trailing(), 0.75f},
        {"top left raises", 0.5f, 50, 200, Alignment::topLeading(), 0.75f},
        {"the settings' centre raises", 0.5f, 50, 200, Alignment::oneQuarterCenter(), 0.75f},
        {"a value beyond the range is brought back", 1.3f, 0, 200, Alignment::bottom(), 1.0f},
        {"no width yet", 0.5f, 50, 0, Alignment::bottom(), std::nullopt},
        {"negative width", 0.5f, 50, -10, Alignment::bottom(), std::nullopt},
        {"width not a number", 0.5f, 50, notANumber, Alignment::bottom(), std::nullopt},
        {"infinite translation", 0.5f, inf, 200, Alignment::bottom(), std::nullopt},
        {"value not a number", float(notANumber), 10, 200, Alignment::bottom(), std::nullopt},
    };
    // Exact comparison works here because the finite results, such as 0.25 and 0.75, have exact
    // float forms.
    for (const auto &c : cases)
        EXPECT_EQ(dragValue(c.before, c.translation, c.width, c.alignment), c.expected) << c.name;
}

TEST(ValueGesture, ScrollTakesTheDeltaOfThePositionAndDoesNotClamp)
{
    struct Case {
        const char *name;
        float value;
        QPointF delta;
        double width;
        Alignment alignment;
        bool reverse;
        std::optional<float> expected;
    };
    // At the leading and trailing edges the y delta counts and its sign flips: 0.5 - 20 / 200 =
    // 0.4. Reversing flips it once more, to 0.6. Elsewhere x counts and y is ignored.
    const std::vector<Case> cases = {
        {"bottom: horizontal delta", 0.5f, {20, 100}, 200, Alignment::bottom(), false, 0.6f},
        {"left middle: vertical, inverted", 0.5f, {100, 20}, 200, Alignment::leading(), false, 0.4f},
        {"right middle: vertical, inverted", 0.5f, {100, -20}, 200, Alignment::trailing(), false, 0.6f},
        {"the settings' centre: horizontal", 0.5f, {20, 100}, 200, Alignment::oneQuarterCenter(), false, 0.6f},
        {"top right: horizontal", 0.5f, {-20, 100}, 200, Alignment::topTrailing(), false, 0.4f},
        {"reversed", 0.5f, {20, 0}, 200, Alignment::bottom(), true, 0.4f},
        {"reversed at the side", 0.5f, {0, 20}, 200, Alignment::leading(), true, 0.6f},
        {"past the end is passed on", 0.95f, {20, 0}, 200, Alignment::bottom(), false, 1.05f},
        {"no width yet", 0.5f, {20, 0}, 0, Alignment::bottom(), false, std::nullopt},
        {"delta not a number", 0.5f, {notANumber, 0}, 200, Alignment::bottom(), false, std::nullopt},
    };
    for (const auto &c : cases) {
        const auto v = scrollValue(c.value, c.delta, c.width, c.alignment, c.reverse);
        // Leaves the test on a mismatch, so both optionals hold a value when they are dereferenced
        // below.
        ASSERT_EQ(v.has_value(), c.expected.has_value()) << c.name;
        if (v) {
            EXPECT_NEAR(*v, *c.expected, 1e-6) << c.name;
        }
    }
}

TEST(ValueGesture, WheelDeltasPreferTheTouchpadsPixels)
{
    QWheelEvent touchpad(QPointF(), QPointF(), QPoint(3, -7), QPoint(24, -56), Qt::NoButton, Qt::NoModifier,
                         Qt::ScrollUpdate, false);
    EXPECT_EQ(scrollDelta(touchpad), QPointF(3, -7));
    // Without a pixel delta the angle counts, which Qt gives in eighths of a degree: 120 / 8 = 15.
    QWheelEvent notch(QPointF(), QPointF(), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    EXPECT_EQ(scrollDelta(notch), QPointF(0, 15));
}

namespace {
// Member order matters: the host takes the clock, and the changer takes the bar and reads host and
// width through its lambdas, so they are built before it and destroyed after it.
struct ChangerFixture : ::testing::Test {
    test::TempConfigHome home;
    ManualClock clock;
    test::HUDTestHost host{clock};
    QWidget bar;
    // Read through the changer's lambda, so a test can change the reported width after
    // construction without resizing the bar.
    double width = 200;
    ValueChanger changer{
        {&bar, &bar, [this]() -> const HUDEnvironment & { return host.env; }, [this] { return QSizeF(width, 40); }}};

    ChangerFixture()
    {
        bar.resize(200, 40);
        host.model.setValue(0.5f);
        host.model.show(seconds(1.3));
    }
};
} // namespace

TEST_F(ChangerFixture, ADragSetsValuesFromItsStartAndKeepsTheHUDUp)
{
    // The press alone already sets the starting value, the 0.5 that leads the list below.
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(100, 20));
    EXPECT_TRUE(changer.isDragging());
    QTest::mouseMove(&bar, QPoint(130, 25));
    QTest::mouseMove(&bar, QPoint(150, 5));
    // Each step from the value at the start, vertical movement ignored.
    EXPECT_EQ(host.values, (std::vector<float>{0.5f, 0.65f, 0.75f}));
    EXPECT_EQ(host.timeouts, (std::vector<double>{2, 2, 2}));
    // Longer than the 1.3 seconds the fixture asked for, so only the drag's own timeout can still
    // hold the HUD up.
    clock.advance(1.9);
    EXPECT_TRUE(host.model.visible());

    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(150, 5));
    EXPECT_FALSE(changer.isDragging());
    // Letting go replaces the 2 seconds with 1, counted from the release.
    EXPECT_EQ(host.timeouts.back(), 1.0);
    clock.advance(0.99);
    EXPECT_TRUE(host.model.visible());
    clock.advance(0.01);
    EXPECT_FALSE(host.model.visible());

    // The next drag starts from the value then.
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(100, 20));
    // 20 units back from 0.75: 0.75 - 20 / 200 = 0.65.
    QTest::mouseMove(&bar, QPoint(80, 20));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(80, 20));
    EXPECT_FLOAT_EQ(host.values.back(), 0.65f);
}

TEST_F(ChangerFixture, ScrollStepsKeepTheHUDUpForTwoSeconds)
{
    // Needed first, since scrolling is ignored until it is switched on.
    changer.setTwoFingerDrag(true);
    wheel(&bar, QPoint(20, 0), QPoint(160, 0));
    wheel(&bar, QPoint(), QPoint(-160, 0)); // a wheel without pixels: 20 degrees
    // Stops here if a step was lost, before the list is indexed.
    ASSERT_EQ(host.values.size(), 2u);
    EXPECT_NEAR(host.values[0], 0.6f, 1e-6);
    EXPECT_NEAR(host.values[1], 0.5f, 1e-6);
    EXPECT_EQ(host.timeouts, (std::vector<double>{2, 2}));
    clock.advance(1.99);
    EXPECT_TRUE(host.model.visible());
    clock.advance(0.01);
    EXPECT_FALSE(host.model.visible());

    // Takes effect on the existing changer at its next wheel event: 0.5 - 20 / 200 = 0.4.
    Keys::reverseSwipeDirection().set(true);
    wheel(&bar, QPoint(20, 0), QPoint());
    EXPECT_NEAR(host.values.back(), 0.4f, 1e-6);
    // Reversing never touches dragging.
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(100, 20));
    // Rightward still raises: 0.4 + 20 / 200 = 0.5.
    QTest::mouseMove(&bar, QPoint(120, 20));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(120, 20));
    EXPECT_NEAR(host.values.back(), 0.5f, 1e-6);
}

TEST_F(ChangerFixture, SwitchedOffOrUnsizedGesturesChangeNothing)
{
    wheel(&bar, QPoint(20, 0), QPoint()); // two-finger scrolling is off by default
    changer.setDraggable(false);
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(100, 20));
    QTest::mouseMove(&bar, QPoint(150, 20));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(150, 20));
    EXPECT_TRUE(host.values.empty());
    EXPECT_TRUE(host.timeouts.empty());

    // A bar that has no width yet.
    changer.setDraggable(true);
    changer.setTwoFingerDrag(true);
    // The widget itself stays 200 wide, so the events still land on it; only the size the changer
    // is told is empty.
    width = 0;
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(100, 20));
    QTest::mouseMove(&bar, QPoint(150, 20));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(150, 20));
    wheel(&bar, QPoint(20, 0), QPoint());
    EXPECT_FALSE(changer.isDragging());
    EXPECT_TRUE(host.values.empty());
    // A gesture that sets nothing must not prolong the HUD either.
    EXPECT_TRUE(host.timeouts.empty());
    EXPECT_EQ(host.model.value(), 0.5f);
}
