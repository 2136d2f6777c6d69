/*
 * Drives AppDelegate through launch, display changes, reopen and quit, with fake screens, an
 * in-memory log and a manual clock in place of the desktop. The fixture installs these as
 * process-wide shared objects, so they have to be in place before a test launches the delegate and
 * are taken out again afterwards. Display tests first change what the fake provider lists and then
 * send the change, as two separate steps, which lets them put the report before the screen.
 * Results are read from the window creator and from exact log lines, so the order of the
 * delegate's decisions is tested too.
 */
#include "Async/tests/ManualClock.h"
#include "HUDStandIns.h"
#include "ShellTestSupport.h"

#include "Loggable/tests/MemoryLogSink.h"
#include "LunarSupport/LunarSupport.h"
#include "Orvane/AppDelegate.h"
#include "Orvane/HUDWindows/WindowCreator.h"
#include "Orvane/HUDWindows/WindowEntry.h"
#include "Orvane/Onboarding/OnboardingWindow.h"
#include "Orvane/Settings/AppSettings.h"
#include "Orvane/Shell/FocusFilter.h"
#include "Orvane/Shell/StatusItem.h"
#include "Orvane/Support/LaunchSteps.h"
#include "OrvaneCore/AppActions.h"
#include "OrvaneCore/Bundle.h"
#include "OrvaneCore/CoreSettings.h"
#include "OrvaneCore/FocusFilterManager.h"
#include "Platform/DistributedCenter/tests/InMemoryDistributedCenter.h"
#include "Platform/Screens/tests/FakeScreenProvider.h"
#include "TestSupport/TestSupport.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

constexpr DisplayID builtIn = 1, external = 2, projector = 3;

// The delegate is built with the fixture's members, before SetUp runs, but it is launched only in
// the test bodies. Whatever SetUp installs is therefore in place for the launch, not for the
// constructor.
class AppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Logger::setSink(logs);
        DistributedCenter::setShared(&center);
        HUDComponents::setShared(&components);
        screens.setScreens({FakeScreenProvider::makeScreen(builtIn, {0, 0, 1920, 1080}, true),
                            FakeScreenProvider::makeScreen(external, {1920, -360, 2560, 1440})});
        // An app set up before: no onboarding window among the windows.
        Keys::hasLaunchedBefore().set(true);
    }
    void TearDown() override
    {
        // The delegate goes first, while the components, the center and the log sink it may still
        // use are installed.
        delegate.reset();
        HUDComponents::setShared(nullptr);
        DistributedCenter::setShared(nullptr);
        Logger::setSink(nullptr);
    }

    // The cast is unchecked: it holds only while the delegate's creator is a QtWindowCreator.
    QtWindowCreator &windows() const { return static_cast<QtWindowCreator &>(*delegate->windowCreator); }
    QStringList delegateLines() const { return lines("AppDelegateSubSystem"); }
    QStringList lines(const QString &category) const { return test::messagesOf(*logs, category); }
    // Only makes the provider list the screen. The delegate hears of it when the test calls
    // sendChange.
    void connectScreen(DisplayID id)
    {
        auto all = screens.screens();
        all << FakeScreenProvider::makeScreen(id, {-1280, 0, 1280, 1024});
        screens.setScreens(all);
    }

    // Member order matters: the clock, the settings folder and the screens come before the
    // delegate, so they exist when it is built and outlive it.
    ManualClockScope time;
    test::TempConfigHome home;
    FakeScreenProvider screens;
    ScreenProviderScope screenScope{screens};
    InMemoryDistributedCenter center;
    test::StandInComponents components;
    std::shared_ptr<MemoryLogSink> logs = std::make_shared<MemoryLogSink>();
    std::unique_ptr<AppDelegate> delegate = std::make_unique<AppDelegate>(time.clock);
};

} // namespace

TEST_F(AppDelegateTest, OnlyAFirstLaunchOpensOnboarding)
{
    delegate->applicationDidFinishLaunching();
    EXPECT_EQ(onboardingWindow(), nullptr);
    Keys::hasLaunchedBefore().set(false);
    // A second delegate beside the fixture's one, because each launches once and the setting has
    // to differ between the two launches.
    AppDelegate first(time.clock);
    first.applicationDidFinishLaunching();
    QPointer<OnboardingWindow> window = onboardingWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->view()->progress(), OnboardingPage::title);
    // The window outlives the delegate's launch call, so it is deleted here to keep it from being
    // found by a later test.
    delete window.data();
}

TEST_F(AppDelegateTest, LaunchMakesOneHiddenWindowPerScreen)
{
    delegate->applicationDidFinishLaunching();
    ASSERT_EQ(windows().count(), 2u);
    HUDWindow *first = windows().window(builtIn), *second = windows().window(external);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->objectName(), "1");
    EXPECT_EQ(second->objectName(), "2");
    EXPECT_EQ(first->screenFrame(), QRect(0, 0, 1920, 1080));
    // Screens are given with y pointing up from the primary's bottom, and frames with y pointing
    // down from its top. The external screen's top is at -360 + 1440 = 1080, level with the
    // primary's, so its frame starts at 1080 - 1080 = 0.
    EXPECT_EQ(second->screenFrame(), QRect(1920, 0, 2560, 1440)) << "desktop pixels, below the primary's top";
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
    // Ordered out before it had its identifier.
    EXPECT_EQ(lines("WindowingSubSystem"), (QStringList{"Ordering out ", "Ordering out "}));
    EXPECT_EQ(Keys::lastInstalledVersion().get(), Bundle::main().shortVersion());

    // Each window shows its own screen's volume HUD.
    ASSERT_TRUE(components.container(builtIn) && components.container(external));
    // Showing the content is what brings a window to the front; the other screen's window must
    // stay hidden.
    components.container(external)->setVisible(true);
    EXPECT_TRUE(second->isVisible());
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(lines("WindowingSubSystem").last(), "Ordering Front 2");
}

TEST_F(AppDelegateTest, WindowsComeAndGoWithTheirDisplays)
{
    delegate->applicationDidFinishLaunching();
    // Drops the launch lines, so that the whole list can be compared below.
    logs->clear();

    connectScreen(projector);
    screens.sendChange({projector, DisplayChange::add | DisplayChange::enabled});
    ASSERT_TRUE(delegate->windowCreator->hasWindow(projector));
    // The top edge is 1080 - (0 + 1024) = 56.
    EXPECT_EQ(windows().window(projector)->screenFrame(), QRect(-1280, 56, 1280, 1024));
    EXPECT_EQ(
        delegateLines(),
        (QStringList{R"(App Windows ["1", "2"])", "Display Change: 3 Add, Enabled", "Adding new window for Display 3"}));

    logs->clear();
    // The flags are logged in a fixed order, not as written here: remove | disabled reads
    // "Disabled, Remove". The window list is logged before the change is applied, so it still
    // holds "3".
    screens.sendChange({projector, DisplayChange::remove | DisplayChange::disabled});
    EXPECT_FALSE(delegate->windowCreator->hasWindow(projector));
    EXPECT_EQ(delegateLines(),
              (QStringList{R"(App Windows ["1", "2", "3"])", "Display Change: 3 Disabled, Remove",
                           "Removing window for Display 3"}));
}

TEST_F(AppDelegateTest, BeginConfigurationChangesAreSkippedWhole)
{
    delegate->applicationDidFinishLaunching();
    logs->clear();
    connectScreen(projector);
    screens.sendChange({projector, DisplayChange::beginConfiguration});
    // The begin flag outweighs the add flag, even though the screen is already listed and could
    // have had a window.
    screens.sendChange({projector, DisplayChange::beginConfiguration | DisplayChange::add});
    EXPECT_TRUE(delegateLines().isEmpty());
    EXPECT_FALSE(delegate->windowCreator->hasWindow(projector));
}

TEST_F(AppDelegateTest, AddingWinsOverRemovingButAnExistingWindowFallsThrough)
{
    delegate->applicationDidFinishLaunching();
    connectScreen(projector);
    // Add and mirror for a display without a window: added, not removed.
    screens.sendChange({projector, DisplayChange::add | DisplayChange::mirror});
    EXPECT_TRUE(delegate->windowCreator->hasWindow(projector));
    // Add and mirror again, now with a window: the removing test applies.
    screens.sendChange({projector, DisplayChange::add | DisplayChange::mirror});
    EXPECT_FALSE(delegate->windowCreator->hasWindow(projector));
    // Something that neither adds nor removes changes nothing.
    screens.sendChange({builtIn, DisplayChange::moved | DisplayChange::setMode});
    EXPECT_TRUE(delegate->windowCreator->hasWindow(builtIn));
}

// The desktop may report a display before it lists its screen: one more
// look after a second, and later changes wait for that look.
TEST_F(AppDelegateTest, AScreenThatShowsUpLateIsLookedForOnceMoreAfterASecond)
{
    delegate->applicationDidFinishLaunching();
    logs->clear();
    screens.sendChange({projector, DisplayChange::add});
    screens.sendChange({external, DisplayChange::remove}); // waits its turn
    EXPECT_TRUE(delegate->windowCreator->hasWindow(external));
    time.clock.advance(0.5);
    connectScreen(projector);
    time.clock.advance(0.5);
    EXPECT_TRUE(delegate->windowCreator->hasWindow(projector));
    EXPECT_FALSE(delegate->windowCreator->hasWindow(external));
    EXPECT_EQ(delegateLines(),
              (QStringList{R"(App Windows ["1", "2"])", "Display Change: 3 Add",
                           "Display with ID 3 not found, trying again in a second...", "Adding new window for Display 3",
                           R"(App Windows ["1", "2", "3"])", "Display Change: 2 Remove", "Removing window for Display 2"}));
}

// The retry at 1.0 s fails before the screen is connected, and moving on to 1.5 s brings no third
// look. The failed change is dropped for good, so the display needs a fresh add.
TEST_F(AppDelegateTest, AScreenLaterThanTheRetryGetsNoWindow)
{
    delegate->applicationDidFinishLaunching();
    logs->clear();
    screens.sendChange({projector, DisplayChange::add});
    time.clock.advance(1.0);
    connectScreen(projector); // at 1.5 s
    time.clock.advance(0.5);
    EXPECT_FALSE(delegate->windowCreator->hasWindow(projector));
    const QStringList l = delegateLines();
    // Skips the window list and the change line; the rest must be exactly these two, which rules
    // out further attempts.
    EXPECT_EQ(l.mid(2),
              (QStringList{"Display with ID 3 not found, trying again in a second...", "Display with ID 3 not found"}));
    // A later add finds it.
    screens.sendChange({projector, DisplayChange::add});
    EXPECT_TRUE(delegate->windowCreator->hasWindow(projector));
}

TEST_F(AppDelegateTest, ClosingAWindowTwiceOrOneThatWasNeverMadeDoesNothing)
{
    delegate->applicationDidFinishLaunching();
    delegate->windowCreator->closeWindow(projector);
    delegate->windowCreator->closeWindow(external);
    delegate->windowCreator->closeWindow(external);
    EXPECT_FALSE(delegate->windowCreator->hasWindow(external));
    EXPECT_TRUE(delegate->windowCreator->hasWindow(builtIn));
    // A screen without a display id gets no window.
    ScreenInfo unnamed = FakeScreenProvider::makeScreen(9, {0, 0, 640, 480});
    unnamed.displayID.reset();
    delegate->windowCreator->createWindow(*delegate, unnamed);
    // Of the two launch windows the external one was closed above, which leaves the built-in one.
    EXPECT_EQ(windows().count(), 1u);
}

// The argument tells whether windows are visible, and both values must give the same result. The
// delegate has not been launched here.
TEST_F(AppDelegateTest, AReopenOpensTheSettingsWhateverIsVisible)
{
    int opened = 0;
    AppActions::setSettingsOpener([&] { ++opened; });
    EXPECT_TRUE(delegate->applicationShouldHandleReopen(false));
    EXPECT_TRUE(delegate->applicationShouldHandleReopen(true));
    EXPECT_EQ(opened, 2);
    // The opener is shared by the process and refers to the local counter, so it must be gone
    // before the test returns.
    AppActions::setSettingsOpener({});
}

TEST_F(AppDelegateTest, QuittingHandsLunarItsOSDBackAndRestoresTheDesktops)
{
    LunarSupport::hideOSD().set(true);
    delegate->applicationWillTerminate();
    EXPECT_FALSE(LunarSupport::hideOSD().get());
    QStringList messages;
    // Takes messages of every category, since the order between two different steps is being
    // compared.
    for (const auto &e : logs->entries())
        messages << e.message;
    const auto lunar = messages.indexOf("Re-enabling lunar OSD");
    const auto native = messages.lastIndexOf("Disable Hiding Native OSD");
    EXPECT_GE(lunar, 0);
    // A missing message gives index -1, so being greater than a valid lunar index also proves that
    // the native line was logged.
    EXPECT_GT(native, lunar);
}

TEST_F(AppDelegateTest, LaunchShowsOnboardingOnceAppliesTheKeptFocusFilterAndFollowsTheTrayIconSetting)
{
    int onboardings = 0;
    // Replaces the onboarding step with a counter, so no window opens and hasLaunchedBefore
    // changes only where the test sets it.
    LaunchSteps::setOnboarding([&] { ++onboardings; });
    Keys::hasLaunchedBefore().set(false);
    FFilters{true, false, true, true}.perform();
    // Performing the filter turned volume off in this process as well. Turning it back on leaves
    // only the stored filter to explain the value after launch.
    FocusFilterManager::shared().showVolume = true; // as in a new process
    // Runs even when an ASSERT returns early, and before the counter the step refers to goes out
    // of scope. Otherwise the step and the filter would reach later tests.
    auto restore = qScopeGuard([] {
        LaunchSteps::setOnboarding({});
        FFilters().perform();
    });

    delegate->applicationDidFinishLaunching();
    EXPECT_EQ(onboardings, 1);
    EXPECT_FALSE(FocusFilterManager::shared().showVolume.get()) << "the filter kept from before";
    StatusItem *first = delegate->statusItem();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->icon().isVisible());

    Keys::showMenuBarIcon().set(false);
    // The icon follows the setting through the event loop, so events have to run before the result
    // is read.
    test::drainEvents();
    EXPECT_FALSE(delegate->statusItem());
    Keys::showMenuBarIcon().set(true);
    test::drainEvents();
    EXPECT_TRUE(delegate->statusItem()) << "a new icon each time it turns on";

    Keys::hasLaunchedBefore().set(true);
    AppDelegate second(time.clock);
    second.applicationDidFinishLaunching();
    EXPECT_EQ(onboardings, 1) << "onboarding only until it has finished once";
}
