/*
 * Runs the whole Circular view against a hand-driven clock and looks at the pixels and animation
 * values it produces. The fixture puts the view in a known palette, size and environment, advances
 * time until the animations have come to rest and renders the result over a plain desktop colour.
 * Probe points are worked out from the view's own layout, so they follow the gauge to each
 * position. The spring and the bounce are instead sampled part of the way through, by advancing
 * the clock in small steps.
 */
#include "CircularTheme/CircularTheme.h"

#include "Async/tests/ManualClock.h"
#include "Helpers/OffscreenRender.h"
#include "Helpers/tests/ThemePictures.h"
#include "TestSupport/TestSupport.h"

#include <QPixmap>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvane;
using test::kindName;
using test::lightestIn;
using test::pixelAt;

namespace {
const QColor desktop(70, 100, 140);
constexpr double dpr = 2;
const QSize area(280, 150);

struct CircularViewTest : ::testing::Test {
    test::TempConfigHome home;
    // Declared in the fixture so that it outlives the views, which are locals of the test bodies.
    ManualClock clock;

    QImage show(CircularTheme &view, BarHUDKind kind, Alignment position, float value)
    {
        view.setPalette(test::darkPalette());
        view.resize(area);
        HUDEnvironment env;
        env.hudKind = kind;
        env.hudValue = value;
        env.displayAlignment = position;
        env.showWindow = true;
        view.setEnvironment(env);
        // Rendering follows the time step; otherwise the picture could catch an animation half way
        // and the probes would miss.
        clock.advance(2.0);
        return renderOffscreen(view, area, dpr, desktop);
    }
};
} // namespace

TEST_F(CircularViewTest, EveryKindAtTheBottomAndTheSideWithProbes)
{
    // Collects 21 pictures: 18 for the dot, from three kinds, two positions and three values, and
    // three for the line.
    test::ContactSheet sheet(3);
    for (bool useDot : {true, false}) {
        Keys::circularThemeUseDot().set(useDot);
        for (BarHUDKind kind : {BarHUDKind::volume, BarHUDKind::brightness, BarHUDKind::keyboardBrightness}) {
            for (Alignment position : {Alignment::bottom(), Alignment::leading()}) {
                if (!useDot && (kind != BarHUDKind::volume || position != Alignment::bottom()))
                    continue; // the line style once is enough for the sheet
                for (float value : {0.0f, 0.5f, 1.0f}) {
                    const std::string name = std::string(useDot ? "dot " : "line ") + kindName(kind) + " "
                        + position.rawValue().toStdString() + " " + std::to_string(value);
                    CircularTheme view(nullptr, clock);
                    const QImage img = show(view, kind, position, value);
                    sheet.add(
                        img.scaled(img.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                        QStringLiteral("%1, %2, %3, %4")
                            .arg(useDot ? "dot" : "line", kindName(kind), position.rawValue(), QString::number(value)));

                    const CircularLayout l = view.currentLayout();
                    const TrimmedCircle ring = TrimmedCircle{}.insetBy(2.5);
                    const double gap = l.gap;
                    auto onRing = [&](double f) { return pixelAt(img, ring.point(l.gaugeRect, f)); };
                    // Where the value lies on the ring. With the default gap of 0.15, the values
                    // 0, 0.5 and 1 give 0.15, 0.5 and 0.85.
                    const double at = dotFraction(gap, value);
                    if (useDot) {
                        EXPECT_GT(onRing(at).lightness(), 220) << name << " dot";
                        // The gap cut around the dot: the background, darker than the track.
                        const double beside = (at < 0.5 ? 1 : -1) * 3.75 / (2 * M_PI * 22.5);
                        const int cut = onRing(at + beside).lightness();
                        // A spot on the other half of the ring, far from the dot and its cut,
                        // gives the track's plain lightness to compare with.
                        const double away = at < 0.5 ? 0.75 : 0.25;
                        const int track = onRing(away).lightness();
                        EXPECT_LT(cut, track - 30) << name << " cut " << cut << " track " << track;
                        EXPECT_GT(track, 100) << name << " track";
                    } else {
                        if (value > 0) {
                            // Samples the middle of the filled part, for value 0.5 at 0.325. The
                            // track is then sampled half way between the value and its end, at
                            // 0.675, so neither probe touches a rounded end.
                            EXPECT_GT(onRing(gap + (at - gap) / 2).lightness(), 220) << name << " fill";
                        }
                        if (value < 1) {
                            EXPECT_LT(onRing(at + (1 - gap - at) / 2).lightness(), 200) << name << " track";
                        }
                        if (value == 0) {
                            EXPECT_LT(onRing(gap).lightness(), 200) << name << " nothing of the fill at 0";
                        }
                    }
                    EXPECT_GT(lightestIn(img, l.iconRect), 220) << name << " glyph";
                    const QRectF label(l.gaugeRect.center().x() - 10, l.gaugeRect.bottom() - 12, 20, 12);
                    EXPECT_GT(lightestIn(img, label), 120) << name << " label";
                    // The badge reaches 31 points from its centre, so a point 62 above it must
                    // still show the untouched desktop.
                    EXPECT_EQ(pixelAt(img, l.badgeRect.center() - QPointF(0, 62)), desktop) << name;
                }
            }
        }
    }
    EXPECT_TRUE(sheet.save(ORVANE_TEST_OUTPUT "/circular-theme.png"));
}

TEST_F(CircularViewTest, WithoutALabelTheOpeningIsEmpty)
{
    CircularTheme view(nullptr, clock);
    show(view, BarHUDKind::volume, Alignment::bottom(), 0.5f);
    EXPECT_EQ(view.drawnGap(), 0.15);
    // The ring closes on the spring to the new style's opening.
    Keys::circularThemeCircleStyle().set(CircleStyle::noLabel);
    // The key alone has to start the animation, with no new environment. After 0.1 seconds the
    // opening must lie strictly between the old and the new gap, which rules out a jump.
    clock.advance(0.1);
    EXPECT_LT(view.drawnGap(), 0.15);
    EXPECT_GT(view.drawnGap(), 0.1);
    const QImage img = show(view, BarHUDKind::volume, Alignment::bottom(), 0.5f);
    EXPECT_EQ(view.drawnGap(), 0.1);
    const CircularLayout l = view.currentLayout();
    const QRectF label(l.gaugeRect.center().x() - 10, l.gaugeRect.bottom() - 12, 20, 12);
    // With a label this rectangle has to contain something lighter than 120; here nothing may
    // reach 100.
    EXPECT_LT(lightestIn(img, label), 100);
}

TEST_F(CircularViewTest, ADevicePictureBouncesOnceWhenTheValueIsPushedPastItsEnd)
{
    CircularTheme view(nullptr, clock);
    view.resize(area);
    QPixmap picture(24, 24);
    picture.fill(Qt::black);
    HUDEnvironment env;
    env.hudValue = 1.0f;
    env.showWindow = true;
    env.altImage = QIcon(picture);
    view.setEnvironment(env);
    clock.advance(1.0);
    // The bounce is started by overshoot going from false to true, so the view first gets an
    // environment without it.
    env.overshoot = true;
    view.setEnvironment(env);
    clock.advance(0.2);
    EXPECT_GT(view.bounceOffset(), 3) << "up: the value is above the middle";
    clock.advance(0.3);
    EXPECT_EQ(view.bounceOffset(), 0) << "once";

    // Without the picture nothing bounces.
    Keys::circularThemeShowOutputDeviceIcon().set(false);
    // Overshoot was still set, so it is cleared first. Without this the second true would be no
    // change, and a zero offset would prove nothing about the setting.
    env.overshoot = false;
    view.setEnvironment(env);
    env.overshoot = true;
    view.setEnvironment(env);
    clock.advance(0.2);
    EXPECT_EQ(view.bounceOffset(), 0);
}

TEST_F(CircularViewTest, NoNumberPaintsThePlaceholder)
{
    CircularTheme view(nullptr, clock);
    // Goes through a full render as well, so painting has to cope with a value that is not a
    // number.
    show(view, BarHUDKind::volume, Alignment::bottom(), std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(view.labelText(), QString::fromUtf8("–"));
}
