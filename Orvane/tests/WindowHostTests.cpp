/*
 * Exercises WindowManagerView as the link between a HUD's content and its HUDWindow: showing and
 * delayed hiding, geometry and margins, lock state and the shared edit mode. The fixture replaces
 * the clock, the screens, the distributed center and the log with in-memory ones. A test pushes an
 * input, moves the clock by hand, then reads the result from the window, from the environment the
 * Probe last received or from the logged lines. Tests that depend on screen facts call
 * giveScreen() first, because the host learns its screen from the environment.
 */
#include "ShellTestSupport.h"

#include "Async/tests/ManualClock.h"
#include "Loggable/tests/MemoryLogSink.h"
#include "Orvane/HUDWindows/HUDWindow.h"
#include "Orvane/HUDWindows/SharedHUDState.h"
#include "Orvane/HUDWindows/WindowManagerView.h"
#include "Orvane/Shell/ScreenLockRelay.h"
#include "OrvaneCore/Hideable.h"
#include "Platform/DistributedCenter/tests/InMemoryDistributedCenter.h"
#include "Platform/ScreenLock/tests/InMemoryScreenLock.h"
#include "Platform/Screens/tests/FakeScreenProvider.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace orvane;
using test::screenWith;

namespace {

// The first ID is also the window's object name, and the tests expect ordering lines to end in 7
// even when giveScreen() was not called.
constexpr DisplayID screenID = 7, otherScreen = 8;

// Content that asks for the window like HUD content does, and remembers the
// environment it was handed.
class Probe : public HUDNode {
public:
    // Counts each delivery, even one equal to the last, so a test can tell one update from two.
    void setEnvironment(const HUDEnvironment &environment) override
    {
        last = environment;
        ++received;
    }
    // The delay is in seconds. It matters for hiding; a visible request is expected to act at once
    // whatever the delay.
    void ask(bool visible, double delay)
    {
        m_reporter.report(WindowVisibilityPreference::Key{visible, seconds(delay)});
    }
    void stopAsking() { m_reporter.withdraw(); }

    HUDEnvironment last;
    int received = 0;

private:
    PreferenceReporter<WindowVisibilityPreference> m_reporter{this};
};

class WindowHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        Logger::setSink(logs);
        // Set before the host is built, so a lookup of the shared center during its construction
        // finds this one.
        DistributedCenter::setShared(&center);
        // The y axis points up in these rectangles: the visible frame ends at 70 + 985 = 1055,
        // which leaves 1080 - 1055 = 25 at the top and 70 at the bottom.
        screens.setScreens({screenWith(screenID, {0, 0, 1920, 1080}, {0, 70, 1920, 985}),
                            FakeScreenProvider::makeScreen(otherScreen, {1920, 0, 1280, 1024})});
        window = std::make_unique<HUDWindow>(QRect(0, 0, 1920, 1080));
        window->setObjectName(QString::number(screenID));
        probe = new Probe;
        // The window is also the host's parent, so destroying the window destroys the host unless
        // it is detached first.
        host = new WindowManagerView(shared, window.get(), probe, window.get());
    }
    void TearDown() override
    {
        // The window and its host go while the center and the log sink are still set; the center
        // is a fixture member, so the shared pointer to it must not outlast the test.
        window.reset();
        DistributedCenter::setShared(nullptr);
        Logger::setSink(nullptr);
    }

    void giveScreen()
    {
        HUDEnvironment env;
        env.screenID = screenID;
        host->setEnvironment(env);
    }
    // Matches case-sensitively from the start of the message and keeps the logged order, so
    // comparing the whole list also proves that nothing extra was logged.
    QStringList lines(const QString &prefix) const
    {
        QStringList out;
        for (const auto &e : logs->entries())
            if (e.message.startsWith(prefix))
                out << e.message;
        return out;
    }
    int orderedOut() const { return int(lines("Ordering out").size()); }

    // Members are destroyed in reverse order, so the clock, the screens and the shared state
    // declared here outlive the window and what hangs on it.
    ManualClockScope time;
    test::TempConfigHome home;
    FakeScreenProvider screens;
    ScreenProviderScope screenScope{screens};
    InMemoryDistributedCenter center;
    std::shared_ptr<MemoryLogSink> logs = std::make_shared<MemoryLogSink>();
    SharedHUDState shared;
    std::unique_ptr<HUDWindow> window;
    // These two pointers own nothing and dangle once the window has taken its children with it.
    Probe *probe = nullptr;
    WindowManagerView *host = nullptr;
};

} // namespace

TEST_F(WindowHost, AShowRequestOrdersTheWindowFrontAtOnce)
{
    host->setWindowVisible(true, Duration::zero());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(lines("Ordering Front"), QStringList{"Ordering Front 7"});
}

TEST_F(WindowHost, AShowRequestCancelsAPendingHide)
{
    // The hide would be due at 1.0 s. The show at 0.5 s must drop it, so even at 5.5 s nothing has
    // been ordered out.
    host->setWindowVisible(true, Duration::zero());
    host->setWindowVisible(false, seconds(1));
    time.clock.advance(0.5);
    host->setWindowVisible(true, Duration::zero());
    time.clock.advance(5.0);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(orderedOut(), 0);
}

TEST_F(WindowHost, EachHideRequestRestartsTheDelay)
{
    host->setWindowVisible(true, Duration::zero());
    host->setWindowVisible(false, seconds(1));
    time.clock.advance(0.5);
    // Moves the due time from 1.0 s to 1.5 s: still visible at 1.49 s, hidden at 1.5 s. The later
    // 5 s show that the first request left no second order behind.
    host->setWindowVisible(false, seconds(1));
    time.clock.advance(0.99);
    EXPECT_TRUE(window->isVisible());
    time.clock.advance(0.01);
    EXPECT_FALSE(window->isVisible());
    time.clock.advance(5.0);
    EXPECT_EQ(lines("Ordering out"), QStringList{"Ordering out 7"});
}

TEST_F(WindowHost, AZeroDelayHidesOnTheNextTurnNotAtOnce)
{
    host->setWindowVisible(true, Duration::zero());
    host->setWindowVisible(false, Duration::zero());
    EXPECT_TRUE(window->isVisible());
    // Runs what is already due without moving the clock, so a zero delay still goes through the
    // scheduler.
    time.clock.runDue();
    EXPECT_FALSE(window->isVisible());
}

// The content's requests arrive through the visibility preference; content
// that no longer asks counts as asking to hide after 1 s.
TEST_F(WindowHost, TheContentsPreferenceDrivesTheWindow)
{
    giveScreen();
    probe->ask(true, 1);
    EXPECT_TRUE(window->isVisible());
    probe->stopAsking();
    time.clock.advance(0.99);
    EXPECT_TRUE(window->isVisible());
    time.clock.advance(0.01);
    EXPECT_FALSE(window->isVisible());

    // The content's own hide and show actions.
    probe->last.showNotchWindow();
    EXPECT_TRUE(window->isVisible());
    // The delay given here replaces the 1 s used for silent content: visible at 1.99 s, hidden at
    // 2 s.
    probe->last.hideNotchWindow(seconds(2));
    time.clock.advance(1.99);
    EXPECT_TRUE(window->isVisible());
    time.clock.advance(0.01);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(WindowHost, AHideWhileHiddenOnlyOrdersOutAgain)
{
    // The window was never shown, yet the request still waits out its delay and logs one order.
    host->setWindowVisible(false, seconds(1));
    time.clock.advance(1.0);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(orderedOut(), 1);
}

TEST_F(WindowHost, WithoutItsWindowNothingIsOrdered)
{
    giveScreen();
    probe->ask(true, 1);
    auto *orphan = host;
    // Detached first, because a Qt parent deletes its children and the reset below would take the
    // view too.
    orphan->setParent(nullptr);
    window.reset(); // the window goes; the view lives on
    orphan->setWindowVisible(true, Duration::zero());
    orphan->setWindowVisible(false, Duration::zero());
    time.clock.advance(1.0);
    EXPECT_EQ(orphan->findWindow(), nullptr);
    orphan->updateInsets();
    // The size is the last one read while the window existed; updating without a window leaves it
    // alone.
    EXPECT_EQ(orphan->currentSize(), QSizeF(1920, 1080));
    // No parent is left to delete it.
    delete orphan;
}

TEST(ScreenSafeAreaInsets, TheFrameMinusTheVisibleFrame)
{
    struct Row {
        const char *what;
        QRectF frame, visible;
        bool locked;
        EdgeInsets expected; // top, leading, bottom, trailing
    };
    const QRectF full(0, 0, 1920, 1080);
    // Worked through for the last row: the frame's top is -200 + 1440 = 1240 and the visible top
    // -130 + 1345 = 1215, giving 25; the bottom is -130 + 200 = 70. The locked row would give 25,
    // 60, 70, 80 if unlocked.
    const Row rows[] = {
        {"no panels", full, full, false, {0, 0, 0, 0}},
        {"top bar", full, {0, 0, 1920, 1055}, false, {25, 0, 0, 0}},
        {"top bar and bottom dock", full, {0, 70, 1920, 985}, false, {25, 0, 70, 0}},
        {"left dock", full, {60, 0, 1860, 1055}, false, {25, 60, 0, 0}},
        {"right dock", full, {0, 0, 1840, 1055}, false, {25, 0, 0, 80}},
        {"locked: only the top stays", full, {60, 70, 1780, 985}, true, {25, 0, 0, 0}},
        {"a screen right of the primary", {1920, -200, 2560, 1440}, {1920, -130, 2560, 1345}, false, {25, 0, 70, 0}},
    };
    for (const auto &r : rows) {
        ScreenInfo s = FakeScreenProvider::makeScreen(1, r.frame);
        s.visibleFrame = r.visible;
        EXPECT_EQ(screenSafeAreaInsets(s, r.locked), r.expected) << r.what;
    }
    // The text goes top, bottom, leading, trailing, unlike the struct's order, with one decimal
    // each.
    EXPECT_EQ(insetsText({25, 0, 70.5, 0}), "Top: 25.0, Bottom: 70.5, Leading: 0.0, Trailing: 0.0");
}

TEST_F(WindowHost, GettingItsScreenFramesTheWindowAndPublishesTheScreensFacts)
{
    // Starts from a wrong frame, so the check below can pass only if the host set the right one.
    window->setScreenFrame(QRect(0, 0, 10, 10));
    giveScreen();
    EXPECT_EQ(window->screenFrame(), QRect(0, 0, 1920, 1080));
    EXPECT_EQ(host->currentSize(), QSizeF(1920, 1080));
    EXPECT_EQ(probe->last.screenSafeAreaInsets, (EdgeInsets{25, 0, 70, 0}));
    EXPECT_EQ(probe->last.screenID, screenID);
    EXPECT_FALSE(probe->last.systemIsLocked);
    EXPECT_FALSE(probe->last.screenHasNotch);
    EXPECT_EQ(host->findWindow(), window.get());
    EXPECT_EQ(lines("Edge insets"), QStringList{"Edge insets are Top: 25.0, Bottom: 70.0, Leading: 0.0, Trailing: 0.0"});
}

// The window's root follows the HUD being positioned, shared by every
// window: each change reaches the content once, over what the creator said.
TEST_F(WindowHost, TheContentFollowsTheSharedEditMode)
{
    HUDEnvironment env;
    env.screenID = screenID;
    env.editModeKind = HUDKind::notch;
    host->setEnvironment(env);
    // The shared edit mode is empty here, and even that overrides the notch passed in.
    EXPECT_FALSE(probe->last.editModeKind) << "the shared one wins";
    struct Step {
        std::optional<HUDKind> editMode;
    };
    for (const Step step : {Step{HUDKind::volume}, Step{HUDKind::brightness}, Step{std::nullopt}}) {
        const int before = probe->received;
        // The assignment alone must reach the content, before the next line runs and with no clock
        // step.
        shared.editMode = step.editMode;
        EXPECT_EQ(probe->last.editModeKind, step.editMode);
        EXPECT_EQ(probe->received, before + 1);
        EXPECT_EQ(probe->last.screenID, screenID) << "the window's own entries stay";
    }
}

TEST_F(WindowHost, LockingKeepsOnlyTheTopMarginUntilUnlocked)
{
    giveScreen();
    // No clock step follows: the lock flag and the reduced margins arrive during the post.
    center.post({ScreenLockNotification::locked, std::nullopt});
    EXPECT_TRUE(probe->last.systemIsLocked);
    EXPECT_EQ(probe->last.screenSafeAreaInsets, (EdgeInsets{25, 0, 0, 0}));
    center.post({ScreenLockNotification::unlocked, std::nullopt});
    EXPECT_FALSE(probe->last.systemIsLocked);
    EXPECT_EQ(probe->last.screenSafeAreaInsets, (EdgeInsets{25, 0, 70, 0}));
    EXPECT_EQ(lines("Screen is"), (QStringList{"Screen is locked", "Screen is unlocked"}));
}

// The session's lock state reaches the host as the lock notifications: a
// session locked at start at once, then each change once.
TEST_F(WindowHost, TheSessionsLockStateReachesTheHostThroughTheNotifications)
{
    giveScreen();
    InMemoryScreenLock session;
    {
        auto relay = relayScreenLock(session, center);
        EXPECT_TRUE(lines("Screen is").isEmpty()) << "unlocked at start: nothing to say";
    }

    // Locked after the first relay went out of scope, so the new relay has to report the state it
    // finds at its start.
    session.setLocked(true);
    auto relay = relayScreenLock(session, center);
    EXPECT_TRUE(probe->last.systemIsLocked);
    EXPECT_EQ(probe->last.screenSafeAreaInsets, (EdgeInsets{25, 0, 0, 0}));
    // Repeats the current state and must not add a second "locked" line.
    session.setLocked(true);
    session.setLocked(false);
    EXPECT_FALSE(probe->last.systemIsLocked);
    EXPECT_EQ(probe->last.screenSafeAreaInsets, (EdgeInsets{25, 0, 70, 0}));
    relay.cancel();
    // After the cancel this change must not reach the host, so the log still ends with "unlocked".
    session.setLocked(true);
    EXPECT_EQ(lines("Screen is"), (QStringList{"Screen is locked", "Screen is unlocked"}));
}

TEST_F(WindowHost, OnlyCompletedChangesOfItsOwnScreenUpdateTheGeometry)
{
    giveScreen();
    auto moved = screens.screens();
    moved[0].visibleFrame = QRectF(0, 0, 1920, 1080); // the panels went away
    screens.setScreens(moved);
    screens.sendChange({otherScreen, DisplayChange::desktopShapeChanged});
    // The begin flag marks a change still under way, so it is ignored even though the shape flag
    // is set too.
    screens.sendChange({screenID, DisplayChange::beginConfiguration | DisplayChange::desktopShapeChanged});
    EXPECT_EQ(probe->last.screenSafeAreaInsets, (EdgeInsets{25, 0, 70, 0}));
    screens.sendChange({screenID, DisplayChange::desktopShapeChanged});
    EXPECT_EQ(probe->last.screenSafeAreaInsets, (EdgeInsets{}));
    // One line from giveScreen() and one from the single accepted change.
    EXPECT_EQ(lines("Edge insets").size(), 2);
}

TEST_F(WindowHost, TheGeometryIsReadElevenMoreTimesWhileTheDesktopSettles)
{
    giveScreen();
    time.clock.advance(21.9);
    // The first read comes with the screen, and ten more have run by 21.9 s. The eleventh falls at
    // 22 s, which fits one every 2 s, and then they stop. Each read logs, even when nothing
    // changed.
    EXPECT_EQ(lines("Edge insets").size(), 1 + 10);
    time.clock.advance(0.1);
    EXPECT_EQ(lines("Edge insets").size(), 1 + 11);
    time.clock.advance(60.0);
    EXPECT_EQ(lines("Edge insets").size(), 1 + 11);
}

TEST_F(WindowHost, AScreenThatIsGoneLeavesTheLastGeometry)
{
    giveScreen();
    // With no screen left to look up, the host must keep its old values and not fall back to zero
    // margins or an empty size.
    screens.setScreens({});
    screens.sendChange({screenID, DisplayChange::remove});
    EXPECT_EQ(probe->last.screenSafeAreaInsets, (EdgeInsets{25, 0, 70, 0}));
    EXPECT_EQ(host->currentSize(), QSizeF(1920, 1080));
}
