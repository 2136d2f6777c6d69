/*
 * Checks the notch row from its layout functions up to a live widget: widths and fill values in
 * tables, then rendered pixels, the reported shape, the label's text, and hovering and dragging
 * through a host. The widget tests build a view on a ManualClock and hand it an environment; those
 * that measure pixels or shapes first advance the clock, so that the transitions are over.
 */
#include "NotchTheme/NotchTheme.h"

#include "Async/tests/ManualClock.h"
#include "Helpers/Drawing.h"
#include "Helpers/OffscreenRender.h"
#include "Helpers/tests/ThemePictures.h"
#include "TestSupport/TestSupport.h"

#include <QCheckBox>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvane;
using test::kindName;
using test::lightestIn;
using test::pixelAt;

namespace {
constexpr double dpr = 2;
const QSize area(240, 60);

// Members are built in this order and destroyed in reverse, so home is there before the clock and
// before the view that NotchEventTest adds, and outlives both.
struct NotchViewTest : ::testing::Test {
    test::TempConfigHome home;
    ManualClock clock;
};
} // namespace

TEST(NotchLayout, WidthRules)
{
    auto published = [](double w) {
        auto ns = std::make_shared<GeometryNamespace>();
        ns->setSource("NotchSize", QSizeF(w, 32));
        return ns;
    };
    struct Case {
        const char *name;
        QSizeF notchSize;
        std::optional<double> notchWidth;
        std::shared_ptr<GeometryNamespace> ns;
        double width;
    };
    // The last rows show the precedence: the container's width beats a published size, which beats
    // the notch's own width. A notch of 180 gives 182, two points more. A default QSizeF is
    // invalid (-1 by -1) rather than 0 by 0, and both fall back to 200.
    const Case cases[] = {
        {"no notch", {0, 0}, {}, nullptr, 200},
        {"no size at all", {}, {}, nullptr, 200},
        {"a notch 180 wide", {180, 32}, {}, nullptr, 182},
        {"a namespace without a source", {180, 32}, {}, std::make_shared<GeometryNamespace>(), 182},
        {"the now-playing view's size", {180, 32}, {}, published(260), 260},
        {"the container's width", {180, 32}, 300.0, published(260), 300},
        {"the container's width without a notch", {}, 240.0, nullptr, 240},
    };
    for (const Case &c : cases) {
        std::optional<QSizeF> source;
        if (c.ns)
            source = c.ns->sourceSize("NotchSize");
        EXPECT_EQ(notchRowWidth(c.notchSize, c.notchWidth, source), c.width) << c.name;
    }
}

TEST(NotchLayout, ValueToFillColourAndBrightness)
{
    const QColor primary = Qt::white, red(255, 59, 48), yellow(255, 204, 0);
    struct Case {
        float value;
        double fraction;
        QColor color;
        double brightness;
    };
    // Values outside 0 to 1 start a bar of their own: 1.25 fills the 0.25 above 1 in yellow, -0.2
    // fills 1 - 0.2 = 0.8 in red, and -1.5 would come to -0.5 and stops at 0. Exactly 0 and 1
    // still count as in range, and NaN gives an empty bar in the primary colour.
    const Case cases[] = {
        {-0.2f, 0.8, red, 0.1},
        {1.25f, 0.25, yellow, -0.1},
        {0.5f, 0.5, primary, 0},
        {0.0f, 0.0, primary, 0},
        {1.0f, 1.0, primary, 0},
        {-1.5f, 0.0, red, 0.1}, // never below 0
        {std::numeric_limits<float>::quiet_NaN(), 0.0, primary, 0},
    };
    for (const Case &c : cases) {
        const NotchFill f = notchFill(c.value, primary);
        // -0.2f is not exactly -0.2, so the fraction needs a tolerance.
        EXPECT_NEAR(f.fraction, c.fraction, 1e-6) << c.value;
        EXPECT_EQ(f.color, c.color) << c.value;
        EXPECT_EQ(f.brightness, c.brightness) << c.value;
    }
}

TEST(NotchLayout, TheRowAndItsLabel)
{
    NotchLayoutInput in;
    in.area = QSizeF(400, 100);
    in.position = Alignment::top();
    NotchLayout l = notchLayout(in);
    // The default width of 200, centred in 400, starts at (400 - 200) / 2 = 100.
    EXPECT_EQ(l.frame, QRectF(100, 0, 200, 35)) << "5 points below the row";
    EXPECT_EQ(l.glyphRect, QRectF(107, 0, 30, 30));
    // The glyph ends at 137 and a gap of 8 follows, hence 145. The bar ends at 284, which leaves
    // 16 up to the row's end at 300, and its 5 points are centred on y 15 like the glyph.
    EXPECT_EQ(l.barRect, QRectF(145, 12.5, 139, 5)) << "the default padding at the end";
    EXPECT_EQ(l.hitRect, l.barRect.adjusted(-5, -5, 5, 5));
    in.showsLabel = true;
    in.labelSize = QSizeF(20, 16);
    l = notchLayout(in);
    EXPECT_EQ(l.trailingPadding, 10);
    // The label's slot is 24 wide, from 266 to 290: text 20 wide is centred in it at 268, and its
    // height of 16 around y 15 starts at 7. The bar stops 8 before the slot, at 258.
    EXPECT_EQ(l.labelRect, QRectF(268, 7, 20, 16));
    EXPECT_EQ(l.barRect.right(), 300 - 10 - 24 - 8);
}

// Every kind hanging from a notch (the preview's black outline) and at the
// bottom: a light fill up to the value over a half-light track, the glyph
// at the start; the label at the end when asked for.
TEST_F(NotchViewTest, EveryKindWithProbes)
{
    test::ContactSheet sheet(4);
    for (BarHUDKind kind : {BarHUDKind::volume, BarHUDKind::brightness, BarHUDKind::keyboardBrightness}) {
        for (Alignment position : {Alignment::top(), Alignment::bottom()}) {
            for (float value : {0.0f, 0.5f, 1.0f, 1.25f}) {
                const std::string name = std::string(kindName(kind)) + " " + position.rawValue().toStdString() + " "
                    + std::to_string(value);
                // Ties the label to the bottom position, so both variants are drawn without
                // another loop.
                Keys::notchThemeShowPercentageLabel().set(position == Alignment::bottom());
                NotchTheme view(nullptr, clock);
                view.setPalette(test::darkPalette());
                view.resize(area);
                HUDEnvironment env;
                env.hudKind = kind;
                env.hudValue = value;
                env.overshoot = value > 1;
                env.displayAlignment = position;
                env.showWindow = true;
                view.setEnvironment(env);
                // Lets the entrance and the value animations finish; otherwise the probes would
                // hit a row still fading in.
                clock.advance(2.0);
                const NotchLayout l = view.currentLayout();
                QImage img = renderOffscreen(view, area, dpr, Qt::black);
                sheet.add(img.scaled(img.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                          QStringLiteral("%1, %2, %3%4")
                              .arg(kindName(kind), position.rawValue(), QString::number(value),
                                   position == Alignment::bottom() ? ", label" : ""));

                // White is the primary colour expected under the dark palette set above.
                const NotchFill fill = notchFill(value, Qt::white);
                const QRectF bar = l.barRect;
                auto onBar
                    = [&](double f) { return pixelAt(img, QPointF(bar.left() + f * bar.width(), bar.center().y())); };
                // Probes the middle of the fill and the middle of the rest, away from the edge
                // between them: for 1.25 the fraction is 0.25, so the fill is read at 0.125 and
                // the track at 0.625. A part shorter than a tenth of the bar is skipped.
                if (fill.fraction > 0.1) {
                    const QColor c = onBar(fill.fraction / 2);
                    const QColor expected = brightened(fill.color, fill.brightness);
                    EXPECT_LT(std::abs(c.red() - expected.red()) + std::abs(c.green() - expected.green())
                                  + std::abs(c.blue() - expected.blue()),
                              30)
                        << name << " fill " << c.name().toStdString();
                }
                if (fill.fraction < 0.9) {
                    const int track = onBar(fill.fraction + (1 - fill.fraction) / 2).lightness();
                    EXPECT_GT(track, 100) << name << " track";
                    EXPECT_LT(track, 160) << name << " track";
                }
                EXPECT_GT(lightestIn(img, l.glyphRect), 200) << name << " glyph";
                if (l.showsLabel) {
                    EXPECT_GT(lightestIn(img, l.labelRect), 200) << name << " label";
                }
                // The 200-wide row starts at 20 in the 240-wide area, so this reads x 16, where
                // the black backdrop must be untouched.
                EXPECT_EQ(pixelAt(img, QPointF(l.frame.left() - 4, l.frame.center().y())), QColor(Qt::black)) << name;
            }
        }
    }
    EXPECT_TRUE(sheet.save(ORVANE_TEST_OUTPUT "/notch-theme.png"));
}

// Without a compositing manager the window shows what the row says it
// draws, black where it paints nothing: the glyph, the bar and the number,
// never the row's corners, which lie outside the notch panel's rounded ones.
TEST_F(NotchViewTest, ItsShapeIsTheGlyphTheBarAndTheNumber)
{
    for (bool label : {false, true}) {
        Keys::notchThemeShowPercentageLabel().set(label);
        NotchTheme view(nullptr, clock);
        view.resize(area);
        HUDEnvironment env;
        env.showWindow = true;
        env.hudValue = 0.5f;
        view.setEnvironment(env);
        clock.advance(2.0);
        const NotchLayout l = view.currentLayout();
        const QRegion shape = view.drawnShape(false);
        // A part is covered when nothing of it remains after the shape is subtracted. Without a
        // label the bar is simply checked twice.
        for (const QRectF &part : {l.glyphRect, l.barRect, label ? l.labelRect : l.barRect})
            EXPECT_TRUE((QRegion(part.toAlignedRect()) - shape).isEmpty()) << "label " << label;
        const QRect row = l.rowRect.toAlignedRect();
        // QRect's right and bottom are inclusive, so these four points are pixels of the row
        // itself, not just past it.
        for (const QPoint &corner : {row.topLeft(), row.topRight(), row.bottomLeft(), row.bottomRight()})
            EXPECT_FALSE(shape.contains(corner)) << "label " << label << " at " << corner.x() << "," << corner.y();
        EXPECT_EQ(view.drawnShape(true), QRegion(view.drawExtent())) << "with its soft edges while composited";
    }
}

TEST_F(NotchViewTest, TheLabelShowsAtOnceAndNeverConvertsWhatIsNoNumber)
{
    NotchTheme view(nullptr, clock);
    view.resize(area);
    HUDEnvironment env;
    env.showWindow = true;
    env.hudValue = 0.999f;
    view.setEnvironment(env);
    EXPECT_FALSE(view.currentLayout().showsLabel);
    // The clock is not advanced before the next check: the label must be in the layout as soon as
    // the key changes.
    Keys::notchThemeShowPercentageLabel().set(true);
    EXPECT_TRUE(view.currentLayout().showsLabel);
    // 99.9 percent is cut to 99, not rounded up to 100.
    EXPECT_EQ(view.labelText(), "99");
    // Converting any of these to an int would be undefined behaviour in C++, so the text must be a
    // dash instead.
    for (float odd : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1e30f}) {
        env.hudValue = odd;
        view.setEnvironment(env);
        clock.advance(1.0);
        EXPECT_EQ(view.labelText(), QString::fromUtf8("–"));
        renderOffscreen(view, area, dpr); // paints without failing
    }
}

TEST_F(NotchViewTest, ItsDragSwitchesAreTheIOSLikeThemes)
{
    EXPECT_EQ(Keys::notchThemeDraggable().name(), "iOSThemeDraggable");
    EXPECT_EQ(Keys::notchThemeTwofingerDrag().name(), "iOSThemeTwofingerDrag");
    NotchTheme view(nullptr, clock);
    EXPECT_TRUE(view.settings().draggable);
    // Written under the shared name rather than through the Notch key, and the view that already
    // exists must pick it up.
    SettingsStore::standard().setValue("iOSThemeDraggable", false);
    EXPECT_FALSE(view.settings().draggable);
    NotchThemeSettings page;
    EXPECT_EQ(page.findChildren<QCheckBox *>().size(), 2);
}

namespace {
// The host is declared before the view, so it is still there while the view is destroyed.
struct NotchEventTest : NotchViewTest {
    test::HUDTestHost host{clock};
    NotchTheme view{nullptr, clock};

    // ASSERT_TRUE returns from the function it stands in, so this has to stay void.
    void start(Alignment position)
    {
        ASSERT_TRUE(test::showForEvents(view, host, position, QSize(400, 120)));
        ASSERT_TRUE(view.hitArea()->isVisible());
    }
    QPoint hitCentre() const { return view.hitArea()->rect().center(); }
};
} // namespace

TEST_F(NotchEventTest, HoverAndADragActAsAtTheBottomEdgeWherever)
{
    start(Alignment::leading()); // at the left middle a drag to the right still raises
    QTest::mouseMove(view.hitArea(), hitCentre());
    ASSERT_TRUE(test::waitUntil([&] { return !host.timeouts.empty(); }, 3000));
    EXPECT_EQ(host.timeouts.front(), 10.0);
    const double barWidth = view.currentLayout().barRect.width();
    QTest::mousePress(view.hitArea(), Qt::LeftButton, {}, hitCentre());
    EXPECT_TRUE(view.isDragging());
    // Mouse moves take whole pixels, so the expected value uses the rounded distance: for a bar
    // 139 wide, 34.75 becomes 35 and the value rises from 0.5 by 35 / 139, about 0.25.
    const int quarter = int(std::round(barWidth / 4));
    QTest::mouseMove(view.hitArea(), hitCentre() + QPoint(quarter, 0));
    QTest::mouseRelease(view.hitArea(), Qt::LeftButton, {}, hitCentre() + QPoint(quarter, 0));
    ASSERT_FALSE(host.values.empty());
    EXPECT_NEAR(host.values.back(), 0.5 + quarter / barWidth, 1e-5);
    EXPECT_FALSE(view.isDragging());
}
