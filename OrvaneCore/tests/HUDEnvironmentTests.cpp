#include "OrvaneCore/HUDEnvironment.h"
#include "OrvaneCore/HUDEnvironmentPublisher.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(HUDEnvironment, AViewOutsideAnyContainerSeesTheDefaults)
{
    const HUDEnvironment env;
    EXPECT_EQ(env.hudValue, 0.0f);
    EXPECT_EQ(env.hudValueBinding.get(), 0.0f);
    env.hudValueBinding.set(0.5f);
    EXPECT_EQ(env.hudValueBinding.get(), 0.0f);
    EXPECT_FALSE(env.hudValueDisabled);
    EXPECT_FALSE(env.overshoot);
    EXPECT_FALSE(env.altImage);
    EXPECT_EQ(env.displayAlignment, Alignment::bottom());
    EXPECT_EQ(env.hudKind, BarHUDKind::volume);
    EXPECT_FALSE(env.hudIsVisible);
    EXPECT_FALSE(env.hudIsVisibleBinding.get());
    EXPECT_TRUE(env.editMode); // positioned, not hidden, outside a container
    EXPECT_TRUE(env.focusVisibility);
    EXPECT_FALSE(env.showWindow);
    EXPECT_EQ(env.windowTransition, PopupTransition::blurGrow);
    EXPECT_EQ(env.screenSafeAreaInsets, EdgeInsets{});
    EXPECT_FALSE(env.systemIsLocked);
    EXPECT_FALSE(env.screenID);
    EXPECT_FALSE(env.screenHasNotch);
    EXPECT_FALSE(env.notchWidth);
    EXPECT_FALSE(env.editModeKind);
    EXPECT_TRUE(env.focusFilterAllowed);
    // Closures that do nothing, and may be called any number of times.
    env.setHUDValue(1);
    env.setHUDHideTimeout(seconds(1));
    env.showNotchWindow();
    env.hideNotchWindow(seconds(1));
    env.stopNotchHover();
}

// Handing an environment down copies no closure: every copy calls the one
// that was written, however much it holds.
TEST(HUDEnvironment, CopiesShareTheirCallbacks)
{
    struct Counted {
        int *copies;
        int *calls;
        Counted(int *copies, int *calls) : copies(copies), calls(calls) {}
        Counted(const Counted &o) : copies(o.copies), calls(o.calls) { ++*copies; }
        void operator()(float) const { ++*calls; }
    };
    int copies = 0, calls = 0;
    HUDEnvironment env;
    env.setHUDValue = Counted(&copies, &calls);
    const int written = copies;
    std::vector<HUDEnvironment> handedDown(10, env);
    for (const HUDEnvironment &e : handedDown)
        e.setHUDValue(0.5f);
    EXPECT_EQ(copies, written);
    EXPECT_EQ(calls, 10);
}

// A change of the container's inputs alone (a key press) rewrites the HUD
// state of the published environment in place, sharing the callbacks it
// had; a change of the window's entries builds the environment again.
TEST(HUDEnvironmentPublisher, AValueChangeRewritesTheStateAndAWindowChangeRebuilds)
{
    int builds = 0, stateBuilds = 0;
    HUDEnvironmentPublisher<float> publisher(
        [&](const HUDEnvironment &window, const float &value) {
            ++builds;
            HUDEnvironment env = window;
            env.hudValue = value;
            env.setHUDValue = [](float) {};
            return env;
        },
        [&](const HUDEnvironment &window, const float &value) {
            ++stateBuilds;
            HUDState state = hudState(window);
            state.value = value;
            return state;
        });
    HUDEnvironment window;
    window.screenID = 3;
    window.hudIsVisible = true; // a state entry the build keeps from the window
    publisher.setWindow(window);

    struct Step {
        const char *what;
        std::optional<quint32> windowScreen; // set: the window changes first
        float value;
        bool published, stateOnly;
        int builds, stateBuilds;
    } steps[] = {
        {"the first", std::nullopt, 0.25f, true, false, 1, 0},
        {"the same value", std::nullopt, 0.25f, false, false, 1, 0},
        {"a new value", std::nullopt, 0.5f, true, true, 1, 1},
        {"another value", std::nullopt, 0.75f, true, true, 1, 2},
        {"the window moved", 4u, 0.75f, true, false, 2, 2},
        {"then a value", std::nullopt, 1.0f, true, true, 2, 3},
    };
    for (const Step &step : steps) {
        if (step.windowScreen) {
            window.screenID = step.windowScreen;
            publisher.setWindow(window);
        }
        const auto callback = publisher.current().setHUDValue;
        EXPECT_EQ(publisher.update(step.value), step.published) << step.what;
        if (step.published) {
            EXPECT_EQ(publisher.stateOnly(), step.stateOnly) << step.what;
        }
        EXPECT_EQ(builds, step.builds) << step.what;
        EXPECT_EQ(stateBuilds, step.stateBuilds) << step.what;
        EXPECT_EQ(publisher.current().hudValue, step.value) << step.what;
        EXPECT_EQ(publisher.state().value, step.value) << step.what;
        EXPECT_TRUE(publisher.current().hudIsVisible) << step.what;
        EXPECT_EQ(publisher.current().screenID, window.screenID) << step.what;
        EXPECT_TRUE(publisher.current().setHUDValue) << step.what;
    }
}

// The state read from an environment and written back over another gives the
// first one's state entries and keeps the other's window entries.
TEST(HUDEnvironment, TheHUDStateRoundTripsThroughAnEnvironment)
{
    HUDEnvironment from;
    from.hudValue = 0.4f;
    from.hudKind = BarHUDKind::keyboardBrightness;
    from.hudValueDisabled = true;
    from.overshoot = true;
    from.altImage = QIcon();
    from.displayAlignment = Alignment::top();
    from.hudIsVisible = true;
    from.focusVisibility = false;
    from.editMode = false;
    from.showWindow = true;
    from.windowTransition = PopupTransition::fade;
    HUDEnvironment to;
    to.screenID = 9;
    to.systemIsLocked = true;
    setHUDState(to, hudState(from));
    EXPECT_EQ(to.hudValue, 0.4f);
    EXPECT_EQ(to.hudKind, BarHUDKind::keyboardBrightness);
    EXPECT_TRUE(to.hudValueDisabled);
    EXPECT_TRUE(to.overshoot);
    EXPECT_TRUE(to.altImage);
    EXPECT_EQ(to.displayAlignment, Alignment::top());
    EXPECT_TRUE(to.hudIsVisible);
    EXPECT_FALSE(to.focusVisibility);
    EXPECT_FALSE(to.editMode);
    EXPECT_TRUE(to.showWindow);
    EXPECT_EQ(to.windowTransition, PopupTransition::fade);
    EXPECT_EQ(to.screenID, 9u);
    EXPECT_TRUE(to.systemIsLocked);
}
