/*
 * Runs the same tests over the volume, display and keyboard light containers. Each one drives a
 * container through its window environment, settings, Focus switch, keys or callbacks, then reads
 * the environments its content recorded.
 */
#include "BarHUD/tests/BarHUDKinds.h"

using namespace orvane;

namespace {
// What every bar-HUD container writes, run over each kind's.
template <class Kind>
class BarHUDContainerTest : public Kind {
protected:
    // Needs a container made first: its stream delivers the current environment at once, so the
    // list is then not empty.
    const HUDEnvironment &published() const { return this->seen.values.back(); }
};

using Kinds = ::testing::Types<test::VolumeHUDKind, test::DisplayHUDKind, test::KeyboardLightHUDKind>;
TYPED_TEST_SUITE(BarHUDContainerTest, Kinds);
} // namespace

TYPED_TEST(BarHUDContainerTest, EditModeOnlyWhileItsKindIsPositioned)
{
    auto hud = this->makeHUD();
    const std::vector<std::optional<HUDKind>> positioned
        = {std::nullopt, HUDKind::volume, HUDKind::brightness, HUDKind::keyboardBrightness};
    // One container lives through all four rounds, so edit mode must also switch off again; an
    // empty kind equals none.
    for (const auto &kind : positioned) {
        HUDEnvironment window;
        window.editModeKind = kind;
        window.screenID = 1;
        hud->setParentEnvironment(window);
        EXPECT_EQ(this->published().editMode, kind == TypeParam::hudKind);
        EXPECT_EQ(this->published().hudKind, TypeParam::barKind);
        EXPECT_EQ(this->published().screenID, 1u) << "the window's own entries pass through";
    }
}

TYPED_TEST(BarHUDContainerTest, ItsPositionSettingAndFocusSwitchArePublishedOnceEach)
{
    auto hud = this->makeHUD();
    // Counted from here, since making the container has already published.
    const size_t before = this->seen.values.size();
    TypeParam::position().set(Alignment::topTrailing());
    ASSERT_EQ(this->seen.values.size(), before + 1);
    EXPECT_EQ(this->published().displayAlignment, Alignment::topTrailing());
    this->focus.*TypeParam::focusSwitch = false;
    ASSERT_EQ(this->seen.values.size(), before + 2);
    EXPECT_FALSE(this->published().focusVisibility);
    hud->model().setValue(hud->model().value()); // nothing changed: nothing published
    EXPECT_EQ(this->seen.values.size(), before + 2);
}

TYPED_TEST(BarHUDContainerTest, AHideTimeoutShowsForItsTimeAKeyHoldsItAndZeroHidesAtOnce)
{
    auto hud = this->makeHUD();
    // A copy, so its callbacks are used after newer environments have replaced it.
    const HUDEnvironment env = hud->environment();
    env.setHUDHideTimeout(seconds(2));
    EXPECT_TRUE(this->published().hudIsVisible);
    this->clock.clock.advance(1.9);
    // By the next check 2.9 seconds have passed, beyond the 2 asked for; the HUD stays because the
    // key cancelled the timer.
    hud->model().handleMediaKey(this->down(TypeParam::upKey)); // a key first: no timer while it is down
    this->clock.clock.advance(1.0);
    EXPECT_TRUE(this->published().hudIsVisible);
    env.setHUDHideTimeout(Duration::zero());
    EXPECT_FALSE(this->published().hudIsVisible);
}
