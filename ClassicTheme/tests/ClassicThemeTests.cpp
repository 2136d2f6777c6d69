/*
 * Runs the real ClassicTheme view, partly through rendered pictures and partly through mouse and
 * wheel events. A picture test sets an environment, advances the manual clock until animations
 * have settled, renders offscreen and probes pixels at points taken from the view's own layout and
 * transform. The event tests show the view with a test host, which records the values and timeouts
 * the view asks for. Settings are changed while a view exists, so its reaction to live changes is
 * covered too.
 */
#include "ClassicTheme/ClassicTheme.h"

#include "Async/tests/ManualClock.h"
#include "Helpers/OffscreenRender.h"
#include "Helpers/tests/ThemePictures.h"
#include "TestSupport/TestSupport.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvane;
using test::kindName;
using test::lightestIn;
using test::pixelAt;

namespace {
// A middling background with a lightness of 105, which leaves room to tell the light fill above it
// from the dark panel below it.
const QColor desktop(70, 100, 140);
constexpr double dpr = 2;
// Holds the 200 long panel both lying and turned, with 20 points to spare above and below when it
// is turned.
const QSize area(260, 240);

struct ClassicViewTest : ::testing::Test {
    test::TempConfigHome home;
    // The view's animations move only when a test advances this clock, so a picture does not
    // depend on how fast the machine is.
    ManualClock clock;
};
} // namespace

// Every kind at the bottom and at the left middle, empty, half, full and
// pushed past full: a light fill up to the value over a dimmer track on a
// dark panel, the glyph beside it, the desktop around.
TEST_F(ClassicViewTest, EveryKindAtTheBottomAndTheSideWithProbes)
{
    test::ContactSheet sheet(4);
    for (BarHUDKind kind : {BarHUDKind::volume, BarHUDKind::brightness, BarHUDKind::keyboardBrightness}) {
        for (Alignment position : {Alignment::bottom(), Alignment::leading()}) {
            for (float value : {0.0f, 0.5f, 1.0f, 1.25f}) {
                const std::string name = std::string(kindName(kind)) + " " + position.rawValue().toStdString() + " "
                    + std::to_string(value);
                ClassicTheme view(nullptr, clock);
                // The lightness limits below assume a light fill on a dark panel, so the palette
                // is fixed rather than taken from the system.
                view.setPalette(test::darkPalette());
                view.resize(area);
                HUDEnvironment env;
                env.hudKind = kind;
                env.hudValue = value;
                env.overshoot = value > 1;
                env.displayAlignment = position;
                env.showWindow = true;
                view.setEnvironment(env);
                // Long enough for the springs to come to rest; the picture then matches
                // currentLayout, which is where they are heading.
                clock.advance(2.0);
                const QImage img = renderOffscreen(view, area, dpr, desktop);
                sheet.add(img.scaled(img.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                          QStringLiteral("%1, %2, %3%4")
                              .arg(kindName(kind), position.rawValue(), QString::number(value),
                                   value > 1 ? " (overshoot)" : ""));

                const ClassicLayout l = view.currentLayout();
                // The layout's rectangles are those of the unturned panel. Without this transform
                // the probes at the left middle would miss the turned one.
                const QTransform toView = view.currentPanelTransform();
                const QRectF bar = l.barRect;
                // The value as drawn: 1.25 folds to 0.25, so the overshoot case still has both a
                // fill and a free stretch of track to probe.
                const double shown = classicBarValue(value);
                const QRectF fillRect = progressFillRect(bar, shown, l.barAlignment);
                auto at = [&](double x) { return pixelAt(img, toView.map(QPointF(x, bar.center().y()))); };
                // The middle of the fill, and of the track the fill leaves free.
                const double free = l.barAlignment == HorizontalAlignment::trailing
                    ? (bar.left() + fillRect.left()) / 2
                    : (fillRect.right() + bar.right()) / 2;
                // An empty bar has no fill to probe and a full one no free track, so the checks
                // are skipped near either end.
                if (shown > 0.1) {
                    const QColor fill = at(fillRect.center().x());
                    EXPECT_GT(fill.lightness(), 200) << name << " fill " << fill.name().toStdString();
                    if (shown < 0.9) {
                        EXPECT_LT(at(free).lightness(), fill.lightness() - 60) << name << " track";
                    }
                }
                if (shown < 0.9) {
                    EXPECT_GT(at(free).lightness(), 50) << name << " the track shows";
                }
                EXPECT_GT(lightestIn(img, toView.mapRect(l.glyphRect)), 200) << name << " glyph";
                // The panel beside the bar's end: its dark material, not the desktop.
                const QColor panel = pixelAt(img, toView.map(QPointF(l.panelRect.right() - 6, l.panelRect.top() + 6)));
                EXPECT_GT(test::colourDistance(panel, desktop), 40) << name << " panel " << panel.name().toStdString();
                EXPECT_LT(panel.lightness(), QColor(desktop).lightness()) << name;
                // Beyond the shadow the desktop shows.
                const QRectF footprint = l.hitRect;
                // Probes above the panel when there is room, otherwise to its right. At the bottom
                // the panel's top is at 240 − 42 = 198, so above; turned, it is at 20 and the
                // probe moves to the side.
                const QPointF outside = footprint.top() > 30 ? QPointF(footprint.center().x(), footprint.top() - 28)
                                                             : QPointF(footprint.right() + 28, footprint.center().y());
                EXPECT_EQ(pixelAt(img, outside), desktop) << name;
            }
        }
    }
    EXPECT_TRUE(sheet.save(ORVANE_TEST_OUTPUT "/classic-theme.png"));
}

TEST_F(ClassicViewTest, LightSchemeAndAccentColour)
{
    ClassicTheme view(nullptr, clock);
    // The accent is the palette's highlight, as the view's window has it.
    QPalette palette = test::lightPalette();
    palette.setColor(QPalette::Highlight, QColor(255, 0, 200));
    view.setPalette(palette);
    view.resize(area);
    HUDEnvironment env;
    env.hudValue = 0.5f;
    env.showWindow = true;
    view.setEnvironment(env);
    // The colours are available as soon as the environment is set, before anything is painted.
    EXPECT_EQ(view.currentColors().fill.rgb(), QColor(Qt::black).rgb());
    EXPECT_NEAR(view.currentColors().fill.alphaF(), 0.72, 0.01);
    Keys::classicThemeUseAccentColor().set(true);
    clock.advance(2.0);
    const QImage img = renderOffscreen(view, area, dpr, desktop);
    img.save(ORVANE_TEST_OUTPUT "/classic-accent.png");
    const ClassicLayout l = view.currentLayout();
    // A quarter of the way along is the middle of a leading fill at 0.5.
    const QColor fill = pixelAt(
        img,
        view.currentPanelTransform().map(QPointF(l.barRect.left() + 0.25 * l.barRect.width(), l.barRect.center().y())));
    // The accent is drawn at 0.9 opacity and the panel shines through, so the limits leave some
    // slack: green may rise above the accent's 0.
    EXPECT_GT(fill.red(), 200) << fill.name().toStdString();
    EXPECT_LT(fill.green(), 90) << fill.name().toStdString();
    EXPECT_GT(fill.blue(), 160) << fill.name().toStdString();
}

// The number comes first and the NaN second, so the test shows that the earlier value survives and
// not merely that a new bar starts at zero.
TEST_F(ClassicViewTest, ANumberThatIsNotOneLeavesTheBarAsItWas)
{
    ClassicTheme view(nullptr, clock);
    view.resize(area);
    HUDEnvironment env;
    env.hudValue = 0.3f;
    env.showWindow = true;
    view.setEnvironment(env);
    env.hudValue = std::numeric_limits<float>::quiet_NaN();
    view.setEnvironment(env);
    clock.advance(2.0);
    renderOffscreen(view, area, dpr, desktop); // paints without failing
    // The float 0.3 widened to double is not exactly 0.3, hence the tolerance.
    EXPECT_NEAR(view.progressBar().value(), 0.3, 1e-6);
}

namespace {
// Adds a host and a view for tests that need real events. The view is declared last and so is
// destroyed before the host and the clock it was given.
struct ClassicEventTest : ClassicViewTest {
    test::HUDTestHost host{clock};
    ClassicTheme view{nullptr, clock};

    // Can be called again within a test to move the same view to another position. It returns void
    // because the ASSERT macros require that.
    void start(Alignment position)
    {
        ASSERT_TRUE(test::showForEvents(view, host, position, QSize(400, 300)));
        ASSERT_TRUE(view.hitArea()->isVisible());
    }
    QPoint hitCentre() const { return view.hitArea()->rect().center(); }
};
} // namespace

TEST_F(ClassicEventTest, HoverAsksForTenSecondsAndOneAfterLeavingOnlyWhileDraggable)
{
    start(Alignment::bottom());
    QTest::mouseMove(view.hitArea(), hitCentre());
    // The mouse events pass through the real event loop, so this waits in real time, for up to 3
    // seconds, instead of advancing the manual clock.
    ASSERT_TRUE(test::waitUntil([&] { return !host.timeouts.empty(); }, 3000));
    EXPECT_EQ(host.timeouts, std::vector<double>{10});
    // With the panel at the bottom of a 400 by 300 view, the top left corner is well outside the
    // hit area.
    QTest::mouseMove(&view, QPoint(5, 5));
    ASSERT_TRUE(test::waitUntil([&] { return host.timeouts.size() == 2; }, 3000));
    EXPECT_EQ(host.timeouts.back(), 1.0);

    Keys::classicThemeDraggable().set(false);
    host.timeouts.clear();
    QTest::mouseMove(view.hitArea(), hitCentre());
    // Nothing is expected to arrive here, so there is no condition to wait for; emptying the event
    // queue gives an unwanted request its chance to appear.
    test::drainEvents();
    QTest::mouseMove(&view, QPoint(5, 5));
    test::drainEvents();
    EXPECT_TRUE(host.timeouts.empty());
}

TEST_F(ClassicEventTest, ADragAcrossTheTurnedBarRaisesTheValue)
{
    struct Case {
        Alignment position;
        QPoint drag; // on screen
    };
    // At both sides an upward drag has to raise the value, although the panel is turned in
    // opposite directions.
    for (const Case &c : {Case{Alignment::bottom(), {35, 0}}, Case{Alignment::leading(), {0, -35}},
                          Case{Alignment::trailing(), {0, -35}}}) {
        SCOPED_TRACE(c.position.rawValue().toStdString());
        host.values.clear();
        start(c.position);
        // A quarter of the bar's length; the bar beside the icon is 140
        // points long, the one above or below it 170.
        const double length = view.progressBar().size().width();
        // The default placement beside the bar becomes above or below it in the unturned layout at
        // the sides, which gives the longer bar.
        ASSERT_EQ(length, c.position == Alignment::bottom() ? 140 : 170);
        // Scales the 35 point drag to a quarter of the bar: 140 / 4 / 35 = 1 leaves it as it is,
        // 170 / 4 / 35 stretches it to 42.5, which QPoint rounds to whole points.
        const QPoint drag = c.drag * (length / 4 / 35);
        QTest::mousePress(view.hitArea(), Qt::LeftButton, {}, hitCentre());
        QTest::mouseMove(view.hitArea(), hitCentre() + drag);
        QTest::mouseRelease(view.hitArea(), Qt::LeftButton, {}, hitCentre() + drag);
        ASSERT_FALSE(host.values.empty());
        // A quarter of the length adds a quarter to the value. One point of drag is worth 1 /
        // length, which covers the rounding above.
        EXPECT_NEAR(host.values.back(), 0.75f, 1 / length);
        EXPECT_EQ(host.timeouts.back(), 1.0);
    }
}

// A drag is measured against the bar's length, and with a length of zero there is no share to
// compute, so no value may reach the host.
TEST_F(ClassicViewTest, ADragBeforeTheBarIsLaidOutIsIgnored)
{
    test::HUDTestHost host{clock};
    ClassicTheme view(nullptr, clock);
    host.view = &view;
    host.model.setValue(0.5f);
    host.model.show(seconds(1.3));
    EXPECT_EQ(view.progressBar().size(), QSizeF(0, 0)) << "the view has no size yet";
    QTest::mousePress(view.hitArea(), Qt::LeftButton, {}, QPoint(0, 0));
    QTest::mouseMove(view.hitArea(), QPoint(40, 0));
    QTest::mouseRelease(view.hitArea(), Qt::LeftButton, {}, QPoint(40, 0));
    // Nor does a scroll.
    Keys::classicThemeTwofingerDrag().set(true);
    // Scrolling was switched on just before, so it is the missing size and not the setting that
    // has to stop this event.
    QWheelEvent wheel(QPointF(1, 1), QPointF(1, 1), QPoint(20, 0), QPoint(160, 0), Qt::NoButton, Qt::NoModifier,
                      Qt::ScrollUpdate, false);
    QApplication::sendEvent(&view, &wheel);
    EXPECT_TRUE(host.values.empty());
    // Once it has been laid out (here by a render), both act.
    renderOffscreen(view, area, 1);
    // The very same event now counts, and exactly once, so the layout is the only thing that made
    // the difference.
    QApplication::sendEvent(&view, &wheel);
    EXPECT_EQ(host.values.size(), 1u);
}

TEST_F(ClassicViewTest, ANewPlaceOfTheIconMovesTheBarOnTheSpring)
{
    ClassicTheme view(nullptr, clock);
    view.resize(area);
    HUDEnvironment env;
    env.hudValue = 0.5f;
    env.showWindow = true;
    view.setEnvironment(env);
    clock.advance(2.0);
    // Beside a 200 wide panel's left edge the bar starts 44 points in with the icon before it and
    // 16 with the icon after it, so it has to travel left.
    const double before = view.drawnLayout().barRect.left();
    Keys::classicThemeAudioIconPlacement().set(Edge::trailing); // the icon goes right of the bar
    // currentLayout jumps to the target at once, while drawnLayout is what is painted on the way
    // there.
    const double after = view.currentLayout().barRect.left();
    EXPECT_EQ(view.drawnLayout().barRect.left(), before) << "it starts where it was";
    clock.advance(0.1);
    const double midway = view.drawnLayout().barRect.left();
    EXPECT_LT(midway, before);
    EXPECT_GT(midway, after);
    clock.advance(2.0);
    // Compared exactly: the spring must end on the target itself and not just close to it.
    EXPECT_EQ(view.drawnLayout().barRect.left(), after);
    // The window resized: no journey.
    view.resize(area + QSize(40, 0));
    renderOffscreen(view, view.size(), 1);
    // The clock has not moved since the resize, so equal rectangles mean that the new size was
    // applied without an animation.
    EXPECT_EQ(view.drawnLayout().hitRect, view.currentLayout().hitRect);
}
