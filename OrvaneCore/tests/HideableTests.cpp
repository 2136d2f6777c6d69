/*
 * Drives the timed hiding of a HUD model on a hand-moved clock, and the choice of the screen that
 * should show it on fake displays. `show` makes the model visible and leaves a hide task waiting
 * on the clock, so the tests advance time to just before or past a deadline and look at
 * `visible()`. The screen tests call the free `isPreferredScreen` with explicit inputs, then the
 * model's own method, which takes them from the settings and the current screen provider.
 */
#include "OrvaneCore/Hideable.h"

#include "Async/tests/ManualClock.h"
#include "OrvaneCore/CoreSettings.h"
#include "Platform/Screens/tests/FakeScreenProvider.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// Supplies just the storage for visibility and value. The countdown, `hideTask` and the screen
// check come from the base class, whose constructors are inherited.
class Model : public HUDInfoProtocol {
public:
    using HUDInfoProtocol::HUDInfoProtocol;
    bool visible() const override { return m_visible; }
    void setVisible(bool v) override { m_visible = v; }
    float value() const override { return m_value; }
    void setValue(float v) override { m_value = v; }
    static MediaKey mediaKeys() { return MediaKey::volumeUp | MediaKey::volumeDown | MediaKey::mute; }

private:
    bool m_visible = false;
    float m_value = 0;
};
// Stops the build, rather than a test, if `Model` no longer meets the `HUDInfo` concept.
static_assert(HUDInfo<Model>);

constexpr DisplayID builtIn = 1, external = 2, other = 3;
using B = ShowOnScreenBehavior;

} // namespace

TEST(Hideable, EveryShowRestartsTheCountdown)
{
    // Declared before the model, so it is destroyed after it. The model is handed this clock and
    // its hide task waits on it.
    ManualClock clock;
    Model model(builtIn, false, clock);
    const auto first = model.show(seconds(1.3));
    ASSERT_TRUE(first);
    EXPECT_TRUE(model.visible());
    clock.advance(1.0);
    model.show(seconds(1.3));
    // The first deadline, 1.3 s, has passed by now. The second call at 1.0 s moved the end to 2.3
    // s, and the clock stands at 2.29 s.
    clock.advance(1.29);
    EXPECT_TRUE(model.visible()); // 2.29 s after the first call
    EXPECT_TRUE(first->isCancelled());
    // Lands exactly on the deadline, so hiding is due when the time is reached, not only once it
    // is exceeded.
    clock.advance(0.01);
    EXPECT_FALSE(model.visible()); // 2.3 s
}

TEST(Hideable, ZeroHidesAtOnceAndTheSleepingTaskNeverHidesLater)
{
    ManualClock clock;
    Model model(builtIn, false, clock);
    model.show(seconds(1.3));
    // A zero duration starts no new task, hence the empty result, and the model is hidden before
    // the call returns.
    EXPECT_FALSE(model.show(Duration::zero()));
    EXPECT_FALSE(model.visible());
    EXPECT_TRUE(model.hideTask.isCancelled()); // kept until replaced
    model.setVisible(true); // someone else shows it meanwhile
    // Goes past the 1.3 s at which the cancelled task would have woken. Had it still run, it would
    // have hidden a model that someone else had shown.
    clock.advance(2.0);
    EXPECT_TRUE(model.visible());
}

TEST(Hideable, ANegativeDurationShowsAndHidesAtTheNextTurn)
{
    ManualClock clock;
    Model model(builtIn, false, clock);
    model.show(seconds(-1));
    EXPECT_TRUE(model.visible());
    // Runs what is already due without moving time. The hide is therefore queued, unlike the zero
    // case, which hides inside `show`.
    clock.runDue();
    EXPECT_FALSE(model.visible());
}

TEST(Hideable, ADurationTooLongToCountStaysUpInsteadOfHidingAtOnce)
{
    ManualClock clock;
    Model model(builtIn, false, clock);
    // Counted in nanoseconds this would be 1e19, above the signed 64-bit limit of about 9.22e18. A
    // wrapped, negative result would act like the negative duration above.
    model.show(seconds(1e10)); // seconds, as a settings file may hold them
    clock.runDue();
    clock.advance(seconds(1e9));
    EXPECT_TRUE(model.visible());
}

TEST(Hideable, AModelGoneBeforeItsHideTaskIsLeftAlone)
{
    ManualClock clock;
    // Held by pointer so that it can be destroyed while the clock and the pending task live on.
    auto model = std::make_unique<Model>(builtIn, false, clock);
    model->show(seconds(1));
    model.reset();
    clock.advance(2.0); // must not touch the freed model
    SUCCEED();
}

TEST(ScreenChoice, WhichScreenShowsTheHUD)
{
    // The laptop spans x from 0 to 1512 and the monitor starts at 1512, so a point at x = 1512
    // lies on their shared edge.
    const auto laptop = FakeScreenProvider::makeScreen(builtIn, {0, 0, 1512, 982}, true);
    const auto monitor = FakeScreenProvider::makeScreen(external, {1512, 0, 2560, 1440});
    const auto monitor2 = FakeScreenProvider::makeScreen(other, {-1920, 0, 1920, 1080});
    // The edge rows fix which borders belong to a screen: x = 1512 counts as inside the monitor, y
    // = 0 at its bottom does not, and y = 1440 at its top does. With no built-in screen present,
    // `alwaysInternal` falls back to the main one. The notch rule overrides the mouse only when
    // both `notch` and `alwaysUseNotchScreen` are true.
    struct Case {
        const char *what;
        QList<ScreenInfo> screens;
        std::optional<DisplayID> main;
        QPointF mouse;
        B behavior;
        bool notch, alwaysUseNotchScreen;
        DisplayID screen;
        bool preferred;
    } cases[] = {
        {"active: the main screen", {laptop, monitor}, external, {}, B::activeDisplay, false, false, external, true},
        {"active: another screen", {laptop, monitor}, external, {}, B::activeDisplay, false, false, builtIn, false},
        {"active: no main screen", {laptop, monitor}, std::nullopt, {}, B::activeDisplay, false, false, builtIn, false},
        {"mouse: inside", {laptop, monitor}, builtIn, {2000, 700}, B::followMouse, false, false, external, true},
        {"mouse: elsewhere", {laptop, monitor}, builtIn, {2000, 700}, B::followMouse, false, false, builtIn, false},
        {"mouse: on the left edge", {laptop, monitor}, builtIn, {1512, 700}, B::followMouse, false, false, external, true},
        {"mouse: on the bottom edge", {laptop, monitor}, builtIn, {2000, 0}, B::followMouse, false, false, external, false},
        {"mouse: on the top edge", {laptop, monitor}, builtIn, {2000, 1440}, B::followMouse, false, false, external, true},
        {"mouse: unknown screen", {laptop, monitor}, builtIn, {2000, 700}, B::followMouse, false, false, other, false},
        {"internal: the built-in", {laptop, monitor}, external, {}, B::alwaysInternal, false, false, builtIn, true},
        {"internal: an external", {laptop, monitor}, external, {}, B::alwaysInternal, false, false, external, false},
        {"internal: lid closed, main", {monitor, monitor2}, external, {}, B::alwaysInternal, false, false, external, true},
        {"internal: lid closed, not main", {monitor, monitor2}, external, {}, B::alwaysInternal, false, false, other, false},
        {"notch rule beats follow mouse", {laptop, monitor}, external, {2000, 700}, B::followMouse, true, true, builtIn, true},
        {"notch rule: the external", {laptop, monitor}, external, {2000, 700}, B::followMouse, true, true, external, false},
        {"notch setting off: mouse", {laptop, monitor}, external, {2000, 700}, B::followMouse, true, false, external, true},
        {"notch setting on, not a notch model", {laptop, monitor}, external, {2000, 700}, B::followMouse, false, true, external, true},
    };
    for (const auto &c : cases) {
        // A new provider for each row keeps the main screen and mouse position of one case out of
        // the next.
        FakeScreenProvider screens;
        screens.setScreens(c.screens);
        screens.setMain(c.main);
        screens.setMouse(c.mouse);
        EXPECT_EQ(isPreferredScreen(c.screen, c.notch, c.behavior, c.alwaysUseNotchScreen, screens), c.preferred) << c.what;
    }
}

TEST(ScreenChoice, TheModelReadsTheSettingsAndScreensEachTime)
{
    test::TempConfigHome home;
    FakeScreenProvider screens;
    // The model below is given no provider, so the fake one has to be installed through this
    // scope. It is declared after `screens` and so ends before it.
    ScreenProviderScope scope(screens);
    screens.setScreens({FakeScreenProvider::makeScreen(builtIn, {0, 0, 1512, 982}, true),
                        FakeScreenProvider::makeScreen(external, {1512, 0, 2560, 1440})});
    screens.setMain(external);
    // The same object is kept through all the setting changes, so an answer cached at construction
    // or at the first call would fail the later checks.
    Model onBuiltIn(builtIn, true);
    EXPECT_FALSE(onBuiltIn.isPreferredScreen());
    Keys::showOnScreenBehavior().set(ShowOnScreenBehavior::alwaysInternal);
    EXPECT_TRUE(onBuiltIn.isPreferredScreen());
    Keys::showOnScreenBehavior().set(ShowOnScreenBehavior::followMouse);
    EXPECT_FALSE(onBuiltIn.isPreferredScreen());
    // The behavior is still `followMouse`, which has just given false. Only the notch setting
    // turns the answer to true.
    Keys::nowPlayingAlwaysUseNotchScreen().set(true);
    EXPECT_TRUE(onBuiltIn.isPreferredScreen());
}
