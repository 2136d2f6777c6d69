#include "Async/tests/ManualClock.h"
#include "Helpers/Animated.h"
#include "Helpers/ThemeWidget.h"
#include "Helpers/Transitions.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

using namespace orvane;

TEST(Animated, SpringsToItsTargetOnTheClocksTime)
{
    const Spring spring = halfSecondSpring();
    Animated<double> a(0.0);
    a.animateTo(1.0, spring, seconds(10));
    EXPECT_DOUBLE_EQ(a.value(seconds(10)), 0.0);
    const double mid = a.value(seconds(10.15));
    EXPECT_GT(mid, 0.2);
    EXPECT_LT(mid, 0.95);
    EXPECT_DOUBLE_EQ(a.value(seconds(10.15)), mix(0.0, 1.0, spring.progress(0.15)));
    EXPECT_TRUE(a.isAnimating(seconds(10.15)));
    const Duration rest = seconds(10 + spring.settlingDuration());
    EXPECT_FALSE(a.isAnimating(rest));
    EXPECT_DOUBLE_EQ(a.value(rest), 1.0);

    // A new target mid-way starts from where the value is, without a jump.
    Animated<double> b(0.0);
    b.animateTo(1.0, spring, seconds(0));
    const double before = b.value(seconds(0.1));
    b.animateTo(-1.0, spring, seconds(0.1));
    EXPECT_DOUBLE_EQ(b.value(seconds(0.1)), before);
    EXPECT_LT(b.value(seconds(0.3)), before);

    // Without a spring it jumps.
    b.animateTo(0.25, std::nullopt, seconds(0.2));
    EXPECT_DOUBLE_EQ(b.value(seconds(0.2)), 0.25);
    EXPECT_FALSE(b.isAnimating(seconds(0.2)));
}

// With a visible step the spring ends once what remains of the move is
// smaller, and ends exactly on its target; without one it runs to its own
// rest; a move below the step is a jump.
TEST(Animated, ComesToRestOnceWhatRemainsDoesNotShow)
{
    const Spring spring = Animation::hudSpring();
    struct Case {
        const char *name;
        double from, to, step;
        double settle; // seconds
    };
    const std::vector<Case> cases = {
        {"spring's own rest", 0, 1, 0, spring.settlingDuration()},
        {"half a pixel of 200", 0, 1, 0.5 / 200, spring.settlingDuration(0.5 / 200)},
        {"half a pixel of a step of 12.5", 0.5, 0.5625, 0.5 / 200, spring.settlingDuration(0.04)},
        {"a step finer than the spring's rest", 0, 1, 1e-6, spring.settlingDuration()},
        {"downwards", 1, 0.25, 0.01, spring.settlingDuration(0.01 / 0.75)},
    };
    for (const Case &c : cases) {
        Animated<double> a(c.from);
        a.animateTo(c.to, spring, seconds(5), c.step);
        const Duration end = seconds(5) + seconds(c.settle);
        EXPECT_TRUE(a.isAnimating(end - Duration(1))) << c.name;
        EXPECT_FALSE(a.isAnimating(end)) << c.name;
        EXPECT_EQ(a.value(end), c.to) << c.name; // exactly the resting state
        // The last jump is below the step.
        EXPECT_LT(std::abs(a.value(end - Duration(1)) - c.to), std::max(c.step, 0.001 * std::abs(c.to - c.from))) << c.name;
    }
    EXPECT_LT(spring.settlingDuration(0.04), 0.7 * spring.settlingDuration()); // the tail it saves

    // Below the step, or no move at all: there at once.
    Animated<double> small(0.5);
    small.animateTo(0.502, spring, seconds(1), 0.0025);
    EXPECT_FALSE(small.isAnimating(seconds(1)));
    EXPECT_EQ(small.value(seconds(1)), 0.502);
    Animated<QColor> colour{QColor(Qt::white)};
    colour.animateTo(QColor(Qt::white), spring, seconds(1), 1.0 / 255);
    EXPECT_FALSE(colour.isAnimating(seconds(1)));
    colour.animateTo(QColor(250, 255, 255), spring, seconds(1), 1.0 / 255);
    EXPECT_TRUE(colour.isAnimating(seconds(1.05)));
    EXPECT_EQ(colour.value(seconds(1 + spring.settlingDuration(1.0 / 5))), QColor(250, 255, 255));
    EXPECT_DOUBLE_EQ(moveLength(QPointF(1, 1), QPointF(1.5, 3)), 2.0);
}

TEST(Animated, ColoursMixWithinTheirRange)
{
    EXPECT_EQ(mix(QColor(0, 0, 0), QColor(255, 255, 255), 0.5).red(), 128);
    // An overshooting spring does not leave the colour range.
    EXPECT_EQ(mix(QColor(0, 0, 0), QColor(255, 255, 255), 1.3), QColor(255, 255, 255));
}

namespace {
// A view with one animated number: shows how frames follow the clock.
class Ticking : public ThemeWidget {
public:
    using ThemeWidget::ThemeWidget;
    Animated<double> value{0.0};
    void start()
    {
        value.animateTo(1.0, halfSecondSpring(), now());
        animationStarted();
    }

protected:
    bool isAnimating() const override { return value.isAnimating(now()); }
};
} // namespace

TEST(ThemeWidget, RepaintsEveryFrameWhileAnimatingAndThenStops)
{
    ManualClock clock;
    Ticking view(nullptr, clock);
    QSignalSpy frames(&view, &ThemeWidget::contentChanged);
    view.start();
    EXPECT_EQ(clock.pendingCount(), 1);
    clock.advance(0.1);
    EXPECT_GE(frames.count(), 6); // about one per 1/60 s
    clock.advance(halfSecondSpring().settlingDuration());
    const int atRest = int(frames.count());
    EXPECT_EQ(clock.pendingCount(), 0);
    clock.advance(1.0);
    EXPECT_EQ(frames.count(), atRest);

    // A new environment is shown at once.
    HUDEnvironment env;
    env.hudValue = 0.5f;
    view.setEnvironment(env);
    EXPECT_EQ(view.environment().hudValue, 0.5f);
    EXPECT_EQ(frames.count(), atRest + 1);
}

namespace {
class CountingPaints : public Ticking {
public:
    using Ticking::Ticking;
    int paints = 0;
    // Shown, its first frames past and not counted.
    bool showSettled(ManualClock &clock)
    {
        resize(100, 100);
        show();
        if (!QTest::qWaitForWindowExposed(this))
            return false;
        clock.advance(1.0);
        QCoreApplication::processEvents();
        paints = 0;
        return true;
    }

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};
} // namespace

// A held key brings a new value many times a frame: the first after a quiet
// frame is painted at once, the rest together with the next frame.
TEST(ThemeWidget, PaintsAtMostOncePerFrameHoweverOftenTheValueChanges)
{
    ManualClock clock;
    CountingPaints view(nullptr, clock);
    ASSERT_TRUE(view.showSettled(clock));

    HUDEnvironment env;
    for (float value : {0.1f, 0.2f, 0.3f, 0.4f, 0.5f}) {
        env.hudValue = value;
        view.setEnvironment(env);
    }
    EXPECT_EQ(view.paints, 1);
    clock.advance(1.0 / 60);
    EXPECT_EQ(view.paints, 2);
    EXPECT_EQ(view.environment().hudValue, 0.5f);
    clock.advance(1.0);
    EXPECT_EQ(view.paints, 2);
}

namespace {
// Says each frame changed a part of its content, or all of it.
class PartlyChanging : public CountingPaints {
public:
    using CountingPaints::CountingPaints;
    bool partly = true;

protected:
    std::optional<QRegion> changedContent() override
    {
        return partly ? std::optional(QRegion(10, 10, 5, 5)) : std::nullopt;
    }
};
} // namespace

// A frame that repaints part of the content in place leaves the content's
// shapes as they were: the window is told of a change only when one was
// asked for or all of it changed.
TEST(ThemeWidget, APartRepaintedInPlaceIsNoChangeOfTheContentsShapes)
{
    for (bool partly : {true, false}) {
        SCOPED_TRACE(partly ? "a part" : "all of it");
        ManualClock clock;
        PartlyChanging view(nullptr, clock);
        view.partly = partly;
        ASSERT_TRUE(view.showSettled(clock));
        QSignalSpy changes(&view, &ThemeWidget::contentChanged);
        view.start();
        for (int frame = 0; frame < 10; ++frame)
            clock.advance(1.0 / 60);
        EXPECT_EQ(view.paints, 11);
        EXPECT_EQ(changes.count(), partly ? 1 : 11);
    }
}

TEST(ThemeWidget, ChangeHelpersTreatNaNAndImagesByIdentity)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(sameHUDValue(nan, nan));
    EXPECT_TRUE(sameHUDValue(0.5f, 0.5f));
    EXPECT_FALSE(sameHUDValue(0.5f, nan));
    QPixmap pm(4, 4);
    pm.fill(Qt::red);
    const QIcon icon(pm);
    EXPECT_TRUE(sameImage(std::nullopt, std::nullopt));
    EXPECT_TRUE(sameImage(icon, QIcon(icon)));
    EXPECT_FALSE(sameImage(icon, std::nullopt));
    EXPECT_FALSE(sameImage(icon, QIcon(pm)));
}

namespace {
// A view that records what each change handed it.
class Recording : public ThemeWidget {
public:
    using ThemeWidget::ThemeWidget;
    struct Change {
        float oldValue, newValue;
        std::optional<quint32> oldScreen, newScreen;
        bool initial;
    };
    std::vector<Change> changes;

protected:
    void environmentChanged(const HUDEnvironment &old, bool initial) override
    {
        changes.push_back({old.hudValue, environment().hudValue, old.screenID, environment().screenID, initial});
    }
};
} // namespace

// A state change (a key press) shows the view the old state beside the new
// one, as a whole environment does, and keeps the window's entries it had.
TEST(ThemeWidget, AStateChangeKeepsTheWindowsEntriesAndTellsTheOldState)
{
    ManualClock clock;
    Recording view(nullptr, clock);
    HUDEnvironment env;
    env.screenID = 3;
    env.hudValue = 0.1f;
    env.setHUDValue = [](float) {};
    view.setEnvironment(env);
    HUDState state = hudState(env);
    state.value = 0.2f;
    view.setState(state);
    state.value = 0.3f;
    view.setState(state);
    env.screenID = 4;
    env.hudValue = 0.3f;
    view.setEnvironment(env);

    const Recording::Change expected[] = {
        {0.0f, 0.1f, std::nullopt, 3u, true},
        {0.1f, 0.2f, 3u, 3u, false},
        {0.2f, 0.3f, 3u, 3u, false},
        {0.3f, 0.3f, 3u, 4u, false},
    };
    ASSERT_EQ(view.changes.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(view.changes[i].oldValue, expected[i].oldValue) << i;
        EXPECT_EQ(view.changes[i].newValue, expected[i].newValue) << i;
        EXPECT_EQ(view.changes[i].oldScreen, expected[i].oldScreen) << i;
        EXPECT_EQ(view.changes[i].newScreen, expected[i].newScreen) << i;
        EXPECT_EQ(view.changes[i].initial, expected[i].initial) << i;
    }
    EXPECT_TRUE(view.environment().setHUDValue);
}

TEST(PresenceAnimation, ComesInAndGoesOutWithTheTransitionOfTheMoment)
{
    const Spring spring = Animation::windowSpring();
    const double settle = spring.settlingDuration();
    PresenceAnimation p;
    EXPECT_FALSE(p.isShown(seconds(0)));

    const Transition blurGrow = transition(PopupTransition::blurGrow, Edge::bottom, EdgeInsets{});
    p.setPresent(true, blurGrow, spring, seconds(0));
    EXPECT_TRUE(p.isShown(seconds(0)));
    // It begins at its first visible stage, not at the invisible far end.
    const TransitionEffect first = p.effect(seconds(0));
    EXPECT_NEAR(first.opacity, firstShownProgress, 1e-3);
    EXPECT_NEAR(first.blur, 10.0 * (1 - firstShownProgress), 1e-2);
    const TransitionEffect mid = p.effect(seconds(0.05));
    EXPECT_GT(mid.scale, 0.8);
    EXPECT_GT(mid.blur, 0.0);
    EXPECT_LT(mid.blur, 10.0);
    EXPECT_TRUE(p.effect(seconds(settle)).isIdentity());

    const Transition popIn = transition(PopupTransition::popInFadeOut, Edge::bottom, EdgeInsets{});
    p.setPresent(false, popIn, spring, seconds(10));
    EXPECT_TRUE(p.isShown(seconds(10)));
    EXPECT_TRUE(p.effect(seconds(10)).isIdentity());
    EXPECT_LT(p.effect(seconds(10.1)).opacity, 1.0);
    EXPECT_DOUBLE_EQ(p.effect(seconds(10.1)).scale, 1.0);
    EXPECT_FALSE(p.isShown(seconds(10 + settle)));

    // popInFadeOut appears at once; without a spring everything is at once.
    p.setPresent(true, popIn, spring, seconds(20));
    EXPECT_TRUE(p.effect(seconds(20)).isIdentity());
    p.setPresent(false, popIn, std::nullopt, seconds(21));
    EXPECT_FALSE(p.isShown(seconds(21)));
}

// How far a transition's progress must go to show: half a device pixel of
// the farthest travel, or one level of opacity.
TEST(PresenceAnimation, AVisibleStepIsHalfAPixelOrALevelOfOpacity)
{
    const QSizeF pill(200, 40);
    const double halfDiagonal = std::hypot(200.0, 40.0) / 2;
    struct Case {
        const char *name;
        TransitionEffect state;
        QSizeF size;
        double ratio;
        double step;
    };
    auto effect
        = [](double opacity, double scale, double blur, QPointF offset = {}, std::optional<Edge> edge = std::nullopt) {
              TransitionEffect e;
              e.opacity = opacity;
              e.scale = scale;
              e.blur = blur;
              e.offset = offset;
              e.moveEdge = edge;
              return e;
          };
    const std::vector<Case> cases = {
        {"fade", effect(0, 1, 0), pill, 1, 1.0 / 255},
        {"grow, fading", effect(0, 0.8, 0), pill, 1, 1.0 / 255},
        {"shrink, opaque", effect(1, 0.5, 0), pill, 2, 0.5 / (0.5 * halfDiagonal * 2)},
        {"moved by 60", effect(1, 1, 0, QPointF(0, 60)), pill, 1, 0.5 / 60},
        {"from the bottom edge", effect(1, 0.9, 0, {}, Edge::bottom), pill, 1, 0.5 / 200},
        {"blur alone", effect(1, 1, 10), pill, 2, 0.5 / 20},
        {"nothing changes", effect(1, 1, 0), pill, 1, 1},
        {"size unknown", effect(1, 0.8, 0), QSizeF(), 1, 0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(visibleProgressStep(c.state, c.size, c.ratio), c.step) << c.name;
}

// Told the view's size, a show ends once the rest of it would not show, in
// exactly the resting state; a hide ends with the HUD gone, and no later
// than the spring's own rest.
TEST(PresenceAnimation, EndsOnceWhatRemainsDoesNotShowAndEndsAtRest)
{
    const Spring spring = Animation::windowSpring();
    const double rest = spring.settlingDuration();
    const Transition blurGrow = transition(PopupTransition::blurGrow, Edge::bottom, EdgeInsets{});
    const QSizeF pill(200, 40);
    PresenceAnimation p;
    p.setPresent(true, blurGrow, spring, seconds(0), pill, 1);
    const double end = spring.settlingDuration(1.0 / 255);
    EXPECT_LT(end, 0.85 * rest);
    // The show skips its invisible start.
    const Duration shown = seconds(end) - seconds(secondsToReach(spring, firstShownProgress));
    EXPECT_TRUE(p.isAnimating(shown - Duration(1)));
    EXPECT_FALSE(p.isAnimating(shown));
    EXPECT_TRUE(p.effect(shown).isIdentity());
    EXPECT_EQ(p.progress(shown), 1.0);
    // What the last step skips: less than a level of opacity.
    const TransitionEffect before = p.effect(shown - Duration(1));
    EXPECT_GT(before.opacity, 1 - 1.0 / 255);
    EXPECT_LT(before.opacity, 1.0);

    p.setPresent(false, blurGrow, spring, seconds(10), pill, 1);
    EXPECT_TRUE(p.isShown(seconds(10 + end) - Duration(1)));
    EXPECT_LT(p.effect(seconds(10 + end) - Duration(1)).opacity, 1.0 / 255);
    EXPECT_FALSE(p.isShown(seconds(10 + end)));

    // A transition that changes nothing is over at once.
    const Transition popIn = transition(PopupTransition::popInFadeOut, Edge::bottom, EdgeInsets{});
    p.setPresent(true, popIn, spring, seconds(20), pill, 1);
    EXPECT_FALSE(p.isAnimating(seconds(20)));
    EXPECT_TRUE(p.effect(seconds(20)).isIdentity());
}

// Where translucency does not show, only a transition's moves and scales
// change what a frame shows: a fade changes nothing, a blur adds nothing.
// The spring and its end stay as they are.
TEST(PresenceAnimation, WithoutTranslucencyOnlyMovesAndScalesShow)
{
    const Spring spring = Animation::windowSpring();
    const QSizeF pill(200, 40);
    for (PopupTransition kind : allPopupTransitions) {
        SCOPED_TRACE(caseName(kind).toStdString());
        const Transition t = transition(kind, Edge::bottom, EdgeInsets{});
        for (bool present : {true, false}) {
            const TransitionEffect &side = present ? t.insertion : t.removal;
            PresenceAnimation p;
            if (!present)
                p.setPresent(true, t, std::nullopt, seconds(0), pill, 1);
            p.setPresent(present, t, spring, seconds(1), pill, 1);
            EXPECT_EQ(p.visibleStep(true), p.visibleStep());
            TransitionEffect moves = side;
            moves.opacity = 1.0;
            moves.blur = 0.0;
            EXPECT_EQ(p.visibleStep(false), visibleProgressStep(moves, pill, 1));
            EXPECT_GE(p.visibleStep(false), p.visibleStep(true));
            if (moves.isIdentity()) {
                EXPECT_EQ(p.visibleStep(false), 1.0);
            } else {
                EXPECT_LT(p.visibleStep(false), 0.1);
            }
        }
    }
}

// The pictures a blurred show or hide keeps for its frames go once they are
// of no more use: when the show has sharpened, and when the hide has ended.
// A HUD left up or gone holds none (hundreds of kB a HUD otherwise).
TEST(PresenceAnimation, KeepsNoPicturesOnceItsBlurIsOver)
{
    const Spring spring = Animation::windowSpring();
    const Transition blurGrow = transition(PopupTransition::blurGrow, Edge::bottom, EdgeInsets{});
    const QRectF pill(0, 0, 200, 40);
    PresenceAnimation p;
    auto frame = [&](Duration t) {
        QImage img(QSize(240, 80) * 2, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(2);
        img.fill(Qt::transparent);
        QPainter q(&img);
        if (p.isShown(t))
            p.paint(q, pill, pill.adjusted(-20, -20, 20, 20), t, [&](QPainter &c) { c.fillRect(pill, Qt::white); });
    };
    auto framesUntil = [&](double from, double to) {
        qsizetype most = 0;
        for (double t = from; t <= to; t += 1.0 / 60) {
            frame(seconds(t));
            most = std::max(most, p.keptBytes());
        }
        return most;
    };
    const double end = spring.settlingDuration(1.0 / 255);

    p.setPresent(true, blurGrow, spring, seconds(0), pill.size(), 2);
    EXPECT_GT(framesUntil(0, 0.05), 0) << "a blurred show keeps its blur";
    framesUntil(0.05, end + 0.1);
    EXPECT_EQ(p.keptBytes(), 0) << "kept after the show";

    p.setPresent(false, blurGrow, spring, seconds(10), pill.size(), 2);
    EXPECT_GT(framesUntil(10, 10 + end), 0) << "a blurred hide keeps its blur";
    EXPECT_FALSE(p.isShown(seconds(10 + end)));
    EXPECT_EQ(p.keptBytes(), 0) << "kept after the hide";
}

TEST(PresenceAnimation, AMoveFromAnEdgeTravelsTheViewsOwnSize)
{
    const QSizeF view(200, 40);
    struct Case {
        std::optional<Edge> edge;
        double progress;
        QPointF offset;
    };
    for (const Case &c : {Case{Edge::bottom, 0, {0, 40}}, Case{Edge::top, 0, {0, -40}},
                          Case{Edge::leading, 0.5, {-100, 0}}, Case{Edge::trailing, 0.25, {150, 0}},
                          Case{Edge::bottom, 1, {0, 0}}, Case{std::nullopt, 0, {0, 0}}, Case{Edge::bottom, 1.4, {0, 0}}})
        EXPECT_EQ(moveOffset(c.edge, view, c.progress), c.offset) << c.progress;
}
