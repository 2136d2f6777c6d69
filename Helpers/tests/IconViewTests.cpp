/*
 * Checks how IconView places, turns and draws its glyphs, first through its static functions and
 * then through a whole widget. The widget tests hand an IconViewWidget a HUDEnvironment, render it
 * offscreen and reduce the picture to an amount of ink and its centre with inkOf. Angles are read
 * at the manual clock's time, so a turn moves on only when a test advances the clock.
 */
#include "Helpers/IconView.h"

#include "Async/tests/ManualClock.h"
#include "Helpers/OffscreenRender.h"
#include "Platform/Symbols/SymbolCatalogue.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {
// Pixels with ink in a picture, and where their middle is (in points).
struct Ink {
    int count = 0;
    QPointF centre;
};
Ink inkOf(const QImage &img)
{
    // Positions are summed in pixels and divided by the pixel ratio at the end: a mean of 30
    // pixels at ratio 2 is 15 points. A picture without ink keeps the centre at (0, 0) instead of
    // dividing by zero.
    Ink ink;
    double sx = 0, sy = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 128) {
                ++ink.count;
                sx += x;
                sy += y;
            }
    if (ink.count)
        ink.centre = QPointF(sx / ink.count, sy / ink.count) / img.devicePixelRatio();
    return ink;
}
} // namespace

TEST(IconView, TurnsOnlyAtTheSideMiddlesAndOnlyWithAutoRotate)
{
    struct Case {
        Alignment alignment;
        double withAutoRotate;
    };
    for (const Case &c :
         {Case{Alignment::leading(), -90}, Case{Alignment::trailing(), 90}, Case{Alignment::topLeading(), 0},
          Case{Alignment::bottomTrailing(), 0}, Case{Alignment::top(), 0}, Case{Alignment::bottom(), 0},
          Case{Alignment::oneQuarterCenter(), 0}, Case{Alignment::center(), 0}}) {
        EXPECT_EQ(IconView::rotation(true, c.alignment), c.withAutoRotate) << c.alignment.rawValue().toStdString();
        EXPECT_EQ(IconView::rotation(false, c.alignment), 0) << c.alignment.rawValue().toStdString();
    }
}

TEST(IconView, EveryKindFillsThirtyPointsWithItsPadding)
{
    struct Case {
        BarHUDKind kind;
        QRectF frame;
    };
    for (const Case &c : {Case{BarHUDKind::volume, {2, 2, 26, 26}}, Case{BarHUDKind::brightness, {5, 5, 20, 20}},
                          Case{BarHUDKind::keyboardBrightness, {3, 7, 24, 16}}}) {
        // A frame is centred when its origin plus half its size is 15 both ways; for the keyboard
        // that is 3 + 24 / 2 and 7 + 16 / 2.
        EXPECT_EQ(IconView::glyphFrame(c.kind), c.frame);
        EXPECT_EQ(IconView::glyphFrame(c.kind).center(), QPointF(15, 15)); // centred in 30 × 30
    }
    IconViewWidget view(true);
    EXPECT_EQ(view.sizeHint(), QSize(30, 30));
}

TEST(IconView, OutsideAContainerItIsTheUnturnedSpeakerAtZero)
{
    ManualClock clock;
    IconViewWidget view(true, nullptr, clock);
    EXPECT_EQ(view.environment().hudKind, BarHUDKind::volume);
    EXPECT_EQ(view.iconView().angle(clock.now()), 0);
    const Ink ink = inkOf(renderOffscreen(view, QSize(30, 30), 2));
    // The count is in pixels, not points: 30 × 30 points at 2× are 3600 pixels.
    EXPECT_GT(ink.count, 100);
    EXPECT_NEAR(ink.centre.y(), 15, 1.5);
}

TEST(IconView, APositionChangeTurnsTheGlyphOnItsSpringAndAValueChangeDoesNot)
{
    ManualClock clock;
    IconViewWidget view(true, nullptr, clock);
    HUDEnvironment env;
    env.hudKind = BarHUDKind::keyboardBrightness;
    env.displayAlignment = Alignment::leading();
    view.setEnvironment(env);
    // A full second lets the turn settle, so the next one starts at rest from exactly -90.
    clock.advance(1.0);
    EXPECT_EQ(view.iconView().angle(clock.now()), -90);

    env.displayAlignment = Alignment::trailing();
    view.setEnvironment(env);
    clock.advance(0.1);
    // Strictly between the two ends, which a jump straight to 90 would fail.
    const double mid = view.iconView().angle(clock.now());
    EXPECT_GT(mid, -90);
    EXPECT_LT(mid, 90);
    clock.advance(1.0);
    EXPECT_EQ(view.iconView().angle(clock.now()), 90);

    // The alignment stays trailing, so the value is the only difference between the two
    // environments.
    env.hudValue = 0.7f;
    view.setEnvironment(env);
    EXPECT_FALSE(view.iconView().isAnimating(clock.now()));
    EXPECT_EQ(view.iconView().angle(clock.now()), 90);

    // Turned: the keyboard glyph's base line (low in the unturned glyph) is
    // now at the left of the box.
    const Ink turned = inkOf(renderOffscreen(view, QSize(30, 30), 2));
    // A quarter turn of +90 is clockwise, with y pointing down, so ink below the centre moves to
    // its left.
    EXPECT_LT(turned.centre.x(), 15);
    env.displayAlignment = Alignment::bottom();
    view.setEnvironment(env);
    clock.advance(1.0);
    const Ink upright = inkOf(renderOffscreen(view, QSize(30, 30), 2));
    EXPECT_GT(upright.centre.y(), 15);
    EXPECT_NEAR(upright.centre.x(), 15, 1);
}

TEST(IconView, TheSunGrowsWithTheValue)
{
    ManualClock clock;
    IconViewWidget view(false, nullptr, clock);
    HUDEnvironment env;
    env.hudKind = BarHUDKind::brightness;
    view.setEnvironment(env);
    const int dim = inkOf(renderOffscreen(view, QSize(30, 30), 2)).count;
    env.hudValue = 1;
    view.setEnvironment(env);
    const int bright = inkOf(renderOffscreen(view, QSize(30, 30), 2)).count;
    // At 2× a point covers four pixels, so the margin of 50 is 12.5 square points.
    EXPECT_GT(bright, dim + 50);

    for (BarHUDKind kind : allBarHUDKinds) {
        env.hudKind = kind;
        view.setEnvironment(env);
        // The kind's number keeps the file names apart; only the saving is checked here, not the
        // look.
        const QString name = QStringLiteral("iconview-%1.png").arg(int(kind));
        EXPECT_TRUE(savePNG(view, QSize(30, 30), 4, QStringLiteral(ORVANE_TEST_OUTPUT "/") + name, QColor(40, 40, 40)));
    }
}

TEST(IconView, OurGlyphsStandInForMissingThemeSymbols)
{
    registerGlyphSymbols();
    for (const char *name : {"speaker.3", "speaker.slash.fill", "sun.max", "sun.min", "light.max", "light.min"}) {
        // Stops the test at a missing name, before its icon is asked for.
        ASSERT_TRUE(Symbols::hasDrawing(name)) << name;
        const QImage img = Symbols::drawnIcon(name).pixmap(QSize(30, 30)).toImage();
        EXPECT_GT(inkOf(img).count, 20) << name;
    }
}
