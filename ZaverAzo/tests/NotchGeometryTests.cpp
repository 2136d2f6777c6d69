/*
 * Checks the notch geometry against worked numbers: finding and measuring a notch, the outline's
 * path, the mask for each state, and which display changes call for a new measurement. It also
 * covers the defaults and decoding of the notch settings and the JSON form of an activity style.
 * Most tests run a table of cases through one function, so a new rule usually means a new row.
 */
#include "ZaverAzo/NotchGeometry.h"
#include "ZaverAzo/NotchSettings.h"

#include "TestSupport/TestSupport.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace orvane;

namespace {
// Only the width and the strip left of the notch vary. The height is fixed at 600 with y pointing
// up, so a strip at y 568 and 32 high touches the top edge.
ScreenInfo screen(double width, std::optional<QRectF> leftArea)
{
    ScreenInfo s;
    s.displayID = 1;
    s.frame = QRectF(0, 0, width, 600);
    s.visibleFrame = s.frame;
    s.auxiliaryTopLeftArea = leftArea;
    return s;
}
} // namespace

TEST(NotchGeometry, NotchFrameOfAScreen)
{
    EXPECT_FALSE(notchFrame(screen(800, std::nullopt))) << "no strip beside a notch, no notch";
    // The notch starts where the strip ends, at 306, and its width is 800 − 2 × (306 + 1) = 186,
    // one point less on each side than the gap.
    const auto frame = notchFrame(screen(800, QRectF(0, 568, 306, 32)));
    ASSERT_TRUE(frame);
    EXPECT_EQ(*frame, QRectF(306, 568, 186, 32));
}

TEST(NotchGeometry, ShapeSizeAndPathBounds)
{
    // The outline adds a 10-point ear on each side: 200 + 2 × 10 = 220. Missing dimensions count
    // as 0, which leaves the ears alone.
    EXPECT_EQ(NotchShape::sizeThatFits(200, 40), QSizeF(220, 40));
    EXPECT_EQ(NotchShape::sizeThatFits(std::nullopt, std::nullopt), QSizeF(20, 0));

    const QRectF r(0, 0, 220, 40);
    // With the last field true the path also extends 10 points above the rectangle, which the
    // view's drawExtent() allows for.
    EXPECT_EQ((NotchShape{10, 14, true}.path(r).boundingRect()), QRectF(0, -10, 220, 50));
    // A radius is limited to half the 10-point ear: 10 leaves ears 5 wide.
    EXPECT_EQ((NotchShape{10, 14, false}.path(r).boundingRect()), QRectF(5, 0, 210, 40));
    // A radius of 4 is under the limit, so the ears are 4 wide: the body starts at x 10 and the
    // bounds at 6, leaving 220 − 2 × 6 = 208.
    EXPECT_EQ((NotchShape{4, 4, false}.path(r).boundingRect()), QRectF(6, 0, 208, 40));
    // The ears flare out of the body's top corners: filled next to the body
    // at the top, empty at the square's far corner below.
    const QPainterPath path = NotchShape{10, 14, false}.path(r);
    // The body spans x 10 to 210, so 9 and 211 lie just outside it, within the ears.
    EXPECT_TRUE(path.contains(QPointF(9, 0.5)));
    EXPECT_FALSE(path.contains(QPointF(1, 9)));
    EXPECT_TRUE(path.contains(QPointF(211, 0.5)));
    EXPECT_FALSE(path.contains(QPointF(219, 9)));
    // The body's bottom corners are rounded.
    EXPECT_FALSE(path.contains(QPointF(10.5, 39.5)));
    EXPECT_TRUE(path.contains(QPointF(110, 39.5)));
}

TEST(NotchGeometry, MaskForEachState)
{
    const QSizeF measured(185, 32);
    struct Case {
        std::optional<ActivityStyle> style;
        bool show;
        QSizeF notch;
        double top, bottom, offsetY;
    };
    // A closed expanded panel is lifted only for the two plain display sizes. The 0 by 12.5 row is
    // close to a plain size but equals neither, so it keeps radii 5 and 11 and no offset. Without
    // a style, show makes no difference to the radii.
    const Case cases[] = {
        {ActivityStyle::expanded, true, plainDisplaySize, 10, 14, 0},
        {ActivityStyle::expanded, false, plainDisplaySize, 4, 4, -14},
        {ActivityStyle::expanded, false, plainDisplayMenubarSize, 4, 4, -30},
        {ActivityStyle::expanded, false, measured, 5, 11, 0},
        {ActivityStyle::expanded, false, QSizeF(0, 12.5), 5, 11, 0},
        {ActivityStyle::leftRight, true, measured, 8, 8, 0},
        {ActivityStyle::right, true, measured, 8, 8, 0},
        {ActivityStyle::right, false, measured, 5, 11, 0},
        {std::nullopt, true, measured, 5, 11, 0},
        {std::nullopt, false, measured, 5, 11, 0},
    };
    for (const Case &c : cases) {
        const NotchMaskGeometry m = notchMask(c.style, c.show, c.notch, false);
        SCOPED_TRACE(testing::Message() << (c.style ? int(*c.style) : -1) << " show " << c.show << " "
                                        << c.notch.width() << "x" << c.notch.height());
        EXPECT_EQ(m.topRadii, c.top);
        EXPECT_EQ(m.bottomRadii, c.bottom);
        EXPECT_EQ(m.offsetY, c.offsetY);
        // Both shadows depend on show alone, so they are expected even in the row that is shown
        // without a style.
        EXPECT_EQ(m.shadowRadius1, c.show ? 10 : 0);
        EXPECT_EQ(m.shadowRadius2, c.show ? 20 : 0);
    }
}

TEST(NotchGeometry, MaskDampingSpringsOnlyWhenOpeningDiffersFromHavingANotch)
{
    struct Case {
        bool hasNotch, show;
        double damping;
    };
    // The damping is 1.0 when show equals having a notch and 0.7 when they differ, so a plain
    // screen springs on opening and a notched one on closing.
    for (const Case &c : {Case{true, true, 1.0}, Case{false, false, 1.0}, Case{true, false, 0.7}, Case{false, true, 0.7}})
        EXPECT_EQ(notchMask(ActivityStyle::expanded, c.show, plainDisplaySize, c.hasNotch).dampingFraction, c.damping)
            << c.hasNotch << c.show;
}

TEST(NotchGeometry, EffectiveSizeOnPlainAndNotchedScreens)
{
    const QSizeF measured(194, 32);
    struct Case {
        bool hasNotch;
        double adjustment;
        bool menubar;
        QSizeF expected;
    };
    // On a plain screen the adjustment is ignored and the menu bar option picks a height of 12 or
    // 28. On a notched one the adjustment changes the width only, 194 − 10 = 184, and the option
    // has no effect. A NaN adjustment counts as none.
    const Case cases[] = {
        {false, 0, false, {0, 12}},        {false, 0, true, {0, 28}},     {false, -10, false, {0, 12}},
        {true, 0, false, {194, 32}},       {true, -10, false, {184, 32}}, {true, 10, true, {204, 32}},
        {true, qQNaN(), false, {194, 32}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(effectiveNotchSize(c.hasNotch, measured, c.adjustment, c.menubar), c.expected)
            << c.hasNotch << " " << c.adjustment << " " << c.menubar;
}

TEST(NotchGeometry, MeasuresTheFirstNotchedScreenWhereverItIs)
{
    // No strip on any screen means no measurement. In the second list the last screen has a strip
    // too, so the result also shows that the first match wins.
    EXPECT_FALSE(measureNotch({screen(1920, std::nullopt)}));
    // 800 − 2 × (302 + 1) = 194 by 32, the built-in display second in the list.
    EXPECT_EQ(measureNotch({screen(1920, std::nullopt), screen(800, QRectF(0, 568, 302, 32)),
                            screen(1000, QRectF(0, 0, 10, 10))}),
              QSizeF(194, 32));
}

TEST(NotchGeometry, DisplayChangesThatMeasureAgain)
{
    using namespace DisplayChange;
    struct Case {
        quint32 flags;
        bool remeasures;
    };
    // A new measurement needs the shape flag together with add or setMode. The begin flag rules it
    // out even when both others are set, and neither add nor the shape flag is enough alone.
    for (const Case &c : {Case{add | desktopShapeChanged, true}, Case{setMode | desktopShapeChanged, true},
                          Case{desktopShapeChanged, false}, Case{beginConfiguration | desktopShapeChanged | add, false},
                          Case{add, false}, Case{0, false}})
        EXPECT_EQ(remeasuresNotch(c.flags), c.remeasures) << c.flags;
}

TEST(NotchSettings, SizeOptionAndKeys)
{
    test::TempConfigHome home;
    EXPECT_FALSE(notchSizeFromRaw(3));
    EXPECT_EQ(notchSizeFromRaw(2), NotchSize::dynamic);
    EXPECT_EQ(description(NotchSize::normal), "Normal");
    EXPECT_EQ(description(NotchSize::increased), "Increased");
    EXPECT_EQ(description(NotchSize::dynamic), "Dynamic");

    EXPECT_EQ(Keys::notchSize().get(), NotchSize::normal);
    // Written straight to the store, because the typed key could not express an invalid size.
    SettingsStore::standard().setValue("notchSize", QJsonValue(7));
    EXPECT_EQ(Keys::notchSize().get(), NotchSize::normal) << "a raw value that is no size reads as the default";
    EXPECT_TRUE(Keys::notchShowCloseButton().get());
    EXPECT_FALSE(Keys::notchDynamicWidth().get());
    EXPECT_EQ(Keys::notchSizeAdjustment().get(), 0.0);
    EXPECT_FALSE(Keys::notchUseMenubarHeightOnNormalDisplays().get());
    EXPECT_TRUE(Keys::notchShowOnHover().get());
}

TEST(ActivityStyle, CodedAsOneCaseName)
{
    // The case name is the single key and its value is an empty object.
    EXPECT_EQ(QJsonDocument(toJson(ActivityStyle::leftRight)).toJson(QJsonDocument::Compact), "{\"leftRight\":{}}");
    EXPECT_EQ(activityStyleFromJson(QJsonObject{{"right", QJsonObject{}}}).value, ActivityStyle::right);
    // No key and two keys are both rejected with the same message, so the decoder never has to
    // choose between two valid names.
    for (const QJsonObject &bad : {QJsonObject{}, QJsonObject{{"right", QJsonObject{}}, {"expanded", QJsonObject{}}}}) {
        const auto decoded = activityStyleFromJson(bad);
        EXPECT_FALSE(decoded.value);
        EXPECT_EQ(decoded.error, "Invalid number of keys found, expected one.");
    }
}
