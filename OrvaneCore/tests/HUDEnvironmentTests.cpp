#include "OrvaneCore/HUDEnvironment.h"

#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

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
    EXPECT_EQ(env.window(), nullptr);
    EXPECT_FALSE(env.notchWidth);
    EXPECT_FALSE(env.editModeKind);
    EXPECT_FALSE(env.disablePositionPicker);
    EXPECT_TRUE(env.focusFilterAllowed);
    EXPECT_EQ(env.accentColor, QGuiApplication::palette().color(QPalette::Highlight));
    // Closures that do nothing, and may be called any number of times.
    env.setHUDValue(1);
    env.setHUDHideTimeout(seconds(1));
    env.showNotchWindow();
    env.hideNotchWindow(seconds(1));
    env.stopNotchHover();
    env.setEditModeKind(HUDKind::volume);
}

TEST(HUDEnvironment, TheWindowEntryGivesNoWindowOnceItClosed)
{
    auto *w = new QWidget;
    HUDEnvironment env;
    env.window = windowAccessor(w);
    EXPECT_EQ(env.window(), w);
    delete w;
    EXPECT_EQ(env.window(), nullptr);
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
