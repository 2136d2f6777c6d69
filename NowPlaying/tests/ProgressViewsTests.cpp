/*
 * Checks the playback progress logic, the bar that draws it and a view whose content appears after
 * a delay, all on a manual clock, so a wait ends exactly when a test moves the time. A Track
 * stands in for the player: the progress code reads its fields through functions and its seeks are
 * recorded in order. The paint tests need two steps, first advancing the clock to fire timers,
 * then running the Qt event loop to deliver the paints, which an event filter counts. The timer
 * tests read the clock's pending count to show that nothing keeps running once a view is hidden or
 * deleted.
 */
#include "NowPlaying/Views/DelayedProgressView.h"
#include "NowPlaying/Views/MediaProgressView.h"

#include "Async/tests/ManualClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace orvane;

namespace {
// A track whose position and length a test sets, and the seeks it was sent.
struct Track {
    // Read anew at each call of the source's functions, so a test can move the track while a view
    // is using it. nullopt stands for a player that doesn't know the value.
    std::optional<double> position;
    std::optional<double> duration;
    std::vector<double> seeks;

    // The functions capture this, so the Track must outlive whatever takes the source. The first
    // two both give the position, the third the length, and the last records a seek in seconds.
    MediaProgressSource source()
    {
        return {[this] { return position; }, [this] { return position; }, [this] { return duration; },
                [this](double s) { seeks.push_back(s); }};
    }
};

// Counts the paints of the widgets it filters.
struct PaintCounter : QObject {
    int paints = 0;
    // Returns false so that the event still reaches the widget and the view really paints. The
    // comparison adds 1 for a paint and 0 for anything else.
    bool eventFilter(QObject *, QEvent *e) override
    {
        paints += e->type() == QEvent::Paint;
        return false;
    }
};
} // namespace

TEST(MediaProgress, ProgressAndLabels)
{
    struct Case {
        std::optional<double> position, duration;
        double progress;
        const char *elapsed, *length;
    };
    // Progress is clamped to 0 to 1, but the elapsed label is not held to the length: 250 of 200
    // gives a full bar and still "4:10". Labels round to the nearest second, so 59.6 reads "1:00",
    // and minutes run past the hour, so 3700 reads "61:40". An unknown, zero or non-finite length
    // leaves the bar empty and its label blank.
    const Case cases[] = {
        {65, 3700, 65.0 / 3700, "1:05", "61:40"}, {50, 200, 0.25, "0:50", "3:20"},
        {250, 200, 1.0, "4:10", "3:20"},          {-3, 200, 0.0, "0:00", "3:20"},
        {59.6, 200, 59.6 / 200, "1:00", "3:20"},  {std::nullopt, 200, 0.0, "-:-", "3:20"},
        {50, std::nullopt, 0.0, "0:50", "-:-"},   {50, 0, 0.0, "0:50", "-:-"},
        {qQNaN(), qInf(), 0.0, "-:-", "-:-"},
    };
    ManualClock clock;
    for (const Case &c : cases) {
        Track track{c.position, c.duration, {}};
        MediaProgress progress(track.source(), nullptr, clock);
        SCOPED_TRACE(testing::Message() << c.elapsed << " / " << c.length);
        EXPECT_DOUBLE_EQ(progress.progress(), c.progress);
        EXPECT_EQ(progress.elapsedLabel(), c.elapsed);
        EXPECT_EQ(progress.durationLabel(), c.length);
    }
}

TEST(MediaProgress, SlowDragsSeekOnEveryChangeFastOnesOnEveryTenth)
{
    ManualClock clock;
    Track track{50, 200, {}};
    MediaProgress progress(track.source(), nullptr, clock);
    // Position 100 on a bar 400 wide is a quarter, so the seek goes to 50 of the 200 seconds.
    progress.dragChanged(100, 400, 102); // slow: predicted end 2 points on
    EXPECT_EQ(progress.draggingProgress(), 0.25);
    EXPECT_EQ(track.seeks, std::vector<double>({50}));
    // The slow change above was number 1, so these are 2 to 20. Each predicts an end 60 points
    // further on, which makes it fast, and half of the bar is 100 seconds.
    for (int i = 2; i <= 20; ++i)
        progress.dragChanged(200, 400, 260); // fast
    EXPECT_EQ(track.seeks, std::vector<double>({50, 100, 100})) << "the 10th and the 20th change seek";
    EXPECT_EQ(progress.counter(), 20);
}

TEST(MediaProgress, ADragEndSeeksClampedAndHoldsTheDraggedShareHalfASecond)
{
    ManualClock clock;
    Track track{50, 200, {}};
    MediaProgress progress(track.source(), nullptr, clock);
    // A click: one change and the end, each seeking.
    progress.dragChanged(300, 400, 300);
    // 300 of 400 is three quarters, or 150 seconds. The change and the end seek to the same place,
    // hence two equal entries.
    progress.dragEnded(300, 400);
    EXPECT_EQ(track.seeks, std::vector<double>({150, 150}));
    // The end of a drag resets the count, so the tenths of the next drag start afresh.
    EXPECT_EQ(progress.counter(), 0);
    // 0.49 and 0.01 add up to the half second of the hold. The track's position stays at 50
    // throughout, so the shown share can only be 0.75 from the drag or 0.25 from the player.
    clock.advance(0.49);
    EXPECT_EQ(progress.shownFraction(), 0.75) << "the bar keeps the dragged share";
    clock.advance(0.01);
    EXPECT_FALSE(progress.draggingProgress());
    EXPECT_EQ(progress.shownFraction(), 0.25) << "and follows the player again";

    // Past either end of the bar, the seek stays on the track.
    progress.dragEnded(500, 400);
    // 500 of 400 is clamped to the full 200 seconds, and -40 to 0.
    progress.dragEnded(-40, 400);
    EXPECT_EQ(track.seeks, std::vector<double>({150, 150, 200, 0}));
}

TEST(MediaProgress, NoDurationOrNoWidthTakesNoDrag)
{
    ManualClock clock;
    // An absent length and a length of zero are treated alike, since neither gives a share of the
    // bar a time to seek to.
    for (std::optional<double> duration : {std::optional<double>(), std::optional<double>(0.0)}) {
        Track track{50, duration, {}};
        MediaProgress progress(track.source(), nullptr, clock);
        EXPECT_FALSE(progress.takesDrags());
        progress.dragChanged(100, 400, 100);
        progress.dragEnded(100, 400);
        EXPECT_TRUE(track.seeks.empty());
        EXPECT_FALSE(progress.draggingProgress());
    }
    Track track{50, 200, {}};
    MediaProgress progress(track.source(), nullptr, clock);
    // A width of 0 would mean dividing by zero, and NaN would pass through a plain clamp, so both
    // have to be turned away before a seek is worked out.
    progress.dragChanged(10, 0, 10);
    progress.dragEnded(qQNaN(), 400);
    EXPECT_TRUE(track.seeks.empty()) << "an unsized bar or a position that is no number seeks nothing";
}

TEST(MediaProgressView, GrowsUnderThePointerOnlyWhenAsked)
{
    ManualClock clock;
    Track track{50, 200, {}};
    for (bool expand : {true, false}) {
        MediaProgressView view(track.source(), false, expand, nullptr, clock);
        view.resize(200, 20);
        EXPECT_EQ(view.barRect().height(), 5);
        // Sent straight to the view, so the test needs neither a shown window nor the real
        // pointer.
        QMouseEvent move(QEvent::MouseMove, QPointF(100, 10), QPointF(100, 10), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &move);
        EXPECT_TRUE(view.hovering());
        EXPECT_EQ(view.barRect().height(), expand ? 10 : 5);
    }
}

// While the fill moves toward a new share, the view paints once per frame:
// a paint that asks for the next one at once keeps the loop painting (here,
// where the clock stands still, without end; on a live clock for the
// spring's whole run, at a thousand paints a second).
TEST(MediaProgressView, AMovingFillPaintsOncePerFrameNotOncePerLoopTurn)
{
    ManualClock clock;
    Track track{50, 200, {}};
    MediaProgressView view(track.source(), false, false, nullptr, clock);
    view.resize(200, 20);
    // Changed after the view was built at position 50, so the first paint finds a new target and
    // the fill has a way to go.
    track.position = 150; // the fill springs from a quarter to three quarters
    PaintCounter counter;
    view.installEventFilter(&counter);
    view.show();
    QElapsedTimer spent;
    spent.start();
    // Fifty turns of the loop without advancing the clock: a view that asks for a new paint from
    // within its paint would be counted on nearly every turn.
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    // The limit is taken from the real time spent, so a slow machine is allowed more paints. If
    // less than one frame interval has passed, the division gives 0 and two paints are allowed.
    const int frames = int(spent.elapsed() / MediaProgressView::frameInterval) + 2;
    EXPECT_GE(counter.paints, 1);
    EXPECT_LE(counter.paints, frames) << "paints in " << spent.elapsed() << " ms";
}

// The bar follows the track once a second while it is on screen; hidden
// (itself or its window), it keeps nothing timed running, so an app that
// holds a now-playing view in a hidden window is not woken every second.
TEST(MediaProgressView, RepaintsEverySecondOnlyWhileShown)
{
    ManualClock clock;
    Track track{50, 200, {}};
    // The window is the view's parent and deletes it, so the view is a plain pointer. The clock is
    // declared first and so outlives both.
    QWidget window;
    auto *view = new MediaProgressView(track.source(), true, false, &window, clock);
    view->resize(200, 40);
    PaintCounter counter;
    view->installEventFilter(&counter);
    EXPECT_EQ(clock.pendingCount(), 0) << "never shown";

    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(clock.pendingCount(), 1);
    for (int second = 0; second < 3; ++second) {
        // Set back each second, so every second has to bring a paint of its own and an early burst
        // can't cover for a later gap.
        counter.paints = 0;
        clock.advance(1.0);
        QCoreApplication::processEvents();
        EXPECT_GE(counter.paints, 1) << "second " << second;
    }

    struct Case {
        const char *what;
        std::function<void()> hide, show;
    };
    const Case cases[] = {
        {"its window hidden", [&] { window.hide(); }, [&] { window.show(); }},
        {"itself hidden", [&] { view->hide(); }, [&] { view->show(); }},
    };
    for (const Case &c : cases) {
        c.hide();
        QCoreApplication::processEvents();
        EXPECT_EQ(clock.pendingCount(), 0) << c.what;
        counter.paints = 0;
        // Five seconds would have been five repaints on a visible view.
        clock.advance(5.0);
        QCoreApplication::processEvents();
        EXPECT_EQ(counter.paints, 0) << c.what;
        c.show();
        QCoreApplication::processEvents();
        // Exactly one: showing the view again has to restart the timer without adding a second one
        // beside it.
        EXPECT_EQ(clock.pendingCount(), 1) << c.what << ", then shown again";
    }
}

TEST(DelayedProgressView, Timeline)
{
    ManualClock clock;
    {
        DelayedProgressView passed(seconds(1), true, new QLabel("icon"), nullptr, clock);
        EXPECT_TRUE(passed.delayPassed());
        EXPECT_EQ(passed.contentOpacity(), 1.0) << "the content shows at once";
        EXPECT_EQ(clock.pendingCount(), 0) << "and no wait starts";
    }
    {
        // The delay of one second is approached in two steps, 0.99 and 0.01, so the content must
        // still be fully transparent just before it ends.
        DelayedProgressView waiting(seconds(1), false, new QLabel("icon"), nullptr, clock);
        clock.advance(0.99);
        EXPECT_FALSE(waiting.delayPassed());
        EXPECT_EQ(waiting.contentOpacity(), 0.0);
        clock.advance(0.01);
        EXPECT_TRUE(waiting.delayPassed());
        // The fade starts when the delay ends, not when the view is built: 0.25 of its 0.5 seconds
        // gives an opacity of one half.
        clock.advance(0.25);
        EXPECT_NEAR(waiting.contentOpacity(), 0.5, 1e-9) << "half way through the 0.5 s fade";
        clock.advance(0.25);
        EXPECT_EQ(waiting.contentOpacity(), 1.0);
    }
    {
        // On the heap so that it can be deleted in the middle of its wait.
        auto *gone = new DelayedProgressView(seconds(1), false, new QLabel("icon"), nullptr, clock);
        clock.advance(0.5);
        delete gone;
        EXPECT_EQ(clock.pendingCount(), 0) << "its wait ends with it";
        // Moves past the moment the wait would have ended. A callback left on the clock would run
        // here on a deleted view.
        clock.advance(1.0);
    }
}
