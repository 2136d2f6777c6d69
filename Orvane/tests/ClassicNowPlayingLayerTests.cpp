// The classic now-playing layer in a HUD window with the real classic view,
// on the manual clock: the window keeps the view while its leaving
// transition runs, and a new position moves the shown view on its spring.
#include "NowPlaying/Model/NowPlayingSettings.h"
#include "NowPlaying/Views/NowPlayingView.h"
#include "NowPlaying/tests/ViewSurroundings.h"
#include "Orvane/HUDWindows/HUDWindow.h"
#include "Orvane/HUDWindows/NowPlayingLayer.h"
#include "Platform/WindowShape/tests/InMemoryCompositingState.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace orvane;

namespace {
// The view and the layer run on one manual clock, so time passes only where a test advances it.
// Member order matters: the window is built from the screen and the compositing state declared
// before it, and the layer, declared last, is destroyed before the window it was placed in.
class ClassicLayerTest : public ::testing::Test, public ViewSurroundings {
protected:
    ClassicLayerTest()
    {
        Keys::nowPlayingHideDelay().set(600);
        view = new NowPlayingView(1, parts());
        view->model();
        layer = std::make_unique<ClassicNowPlayingLayer>(view, nullptr, clock.clock);
        layer->place(&hud, screen);
        HUDEnvironment env;
        env.screenID = 1;
        layer->setEnvironment(env);
        hud.show();
    }

    // Sends an empty state before the item, so the track arrives as a change from nothing playing.
    // Qt's pending events are delivered first, then what is due on the clock runs, and the second
    // that follows lets the entry finish.
    void play()
    {
        NowPlayingItem item = NowPlayingItem::make(1, true);
        item.title = QString("Evening Tide");
        item.artist = QString("The Testers");
        spotify.send(std::nullopt);
        spotify.send(item);
        QCoreApplication::processEvents();
        clock.clock.runDue();
        clock.clock.advance(1); // shown and at rest
    }
    // Moved by the window's offset, so that it can be compared with the layer's placedRect().
    QRegion shape() const { return hud.boundingShape().translated(hud.offset()); }
    // Whether the view is still visible, as opposed to shouldShow(), which turns false as soon as
    // the model hides; the tests measure the gap between the two.
    bool held() const { return layer->layer()->view()->isVisible(); }

    const QRect screen{0, 0, 1920, 1080};
    InMemoryCompositingState compositing;
    HUDWindow hud{screen, compositing};
    NowPlayingView *view = nullptr; // the layer's
    std::unique_ptr<ClassicNowPlayingLayer> layer;
};
} // namespace

TEST_F(ClassicLayerTest, TheWindowKeepsTheLeavingPanelForItsDelayThenHidesIt)
{
    play();
    ASSERT_TRUE(view->shouldShow());
    ASSERT_TRUE(held());
    const QRegion shown = shape();
    ASSERT_FALSE(shown.isEmpty());
    ASSERT_EQ(hud.inputShape(), hud.boundingShape());

    view->model().setVisible(false);
    ASSERT_FALSE(view->shouldShow());
    EXPECT_TRUE(held()) << "kept for the leaving transition";
    EXPECT_EQ(shape(), shown) << "shaped as the panel it still draws";
    EXPECT_TRUE(hud.inputShape().isEmpty()) << "the pointer goes through a leaving panel";
    clock.clock.advance(0.1);
    EXPECT_TRUE(held());
    EXPECT_FALSE(shape().isEmpty()) << "the panel on its way out";
    EXPECT_FALSE(shape().boundingRect().intersected(shown.boundingRect()).isEmpty());
    // 0.1 + 0.85 = 0.95 s since the leave, just short of the 1 s delay; the next 0.05 s reaches
    // it.
    clock.clock.advance(0.85);
    EXPECT_TRUE(held());
    clock.clock.advance(0.05);
    EXPECT_FALSE(held()) << "gone after the view's delay of 1 s";
    EXPECT_TRUE(shape().isEmpty());
}

TEST_F(ClassicLayerTest, AShowDuringTheDelayKeepsThePanelAndTheNextLeaveWaitsAgain)
{
    play();
    view->model().setVisible(false);
    clock.clock.advance(0.5);
    view->model().setVisible(true);
    ASSERT_TRUE(view->shouldShow());
    // Now 2 s after the first leave, well past the 1 s at which its hide would have come.
    clock.clock.advance(1.5);
    EXPECT_TRUE(held()) << "the pending hide was dropped";
    EXPECT_FALSE(shape().isEmpty());

    view->model().setVisible(false);
    clock.clock.advance(0.9);
    EXPECT_TRUE(held()) << "a full delay from this leave";
    clock.clock.advance(0.1);
    EXPECT_FALSE(held());
}

TEST_F(ClassicLayerTest, ANewPositionMovesTheShownPanelThereOnItsSpringAndTheWindowShapeFollows)
{
    play();
    const QRect from = layer->placedRect();
    ASSERT_EQ(from, layer->viewRect());
    Keys::nowPlayingDisplayPosition().set(Alignment::bottomTrailing());
    // The target changes at once with the setting, while placedRect() still gives the old place.
    const QRect to = layer->viewRect();
    ASSERT_GT(to.left(), from.left());
    ASSERT_GT(to.top(), from.top());
    EXPECT_EQ(layer->placedRect(), from) << "it starts where it stands";
    EXPECT_TRUE(layer->frames().isRunning());

    std::vector<QPoint> path{from.topLeft()};
    // The cap ends the loop if the spring never settles; the isMoving() check after it then fails.
    while (layer->isMoving() && path.size() < 200) {
        clock.clock.advance(FrameDriver::interval);
        const QRect placed = layer->placedRect();
        path.push_back(placed.topLeft());
        EXPECT_TRUE(placed.contains(shape().boundingRect())) << "frame " << path.size();
        EXPECT_FALSE(shape().isEmpty());
    }
    EXPECT_FALSE(layer->isMoving());
    EXPECT_GT(path.size(), 20u) << "a frame each sixtieth of a second";
    EXPECT_LT(path.size(), 80u) << "a 0.5 s spring";
    // Both coordinates grow towards the target, so a step back would mean the spring overshot.
    for (size_t i = 1; i < path.size(); ++i) {
        EXPECT_GE(path[i].x(), path[i - 1].x()) << i;
        EXPECT_GE(path[i].y(), path[i - 1].y()) << i;
    }
    // Rules out a jump: with 40 points, entries 1 to 18 must not be at the target yet.
    for (size_t i = 1; i + 1 < path.size() / 2; ++i)
        EXPECT_NE(path[i], to.topLeft()) << i;
    EXPECT_EQ(layer->placedRect(), to) << "lands on its place";
    EXPECT_FALSE(layer->frames().isRunning()) << "nothing scheduled at rest";
    const int idle = layer->frames().frames();
    clock.clock.advance(5);
    EXPECT_EQ(layer->frames().frames(), idle);
}
