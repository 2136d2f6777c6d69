/*
 * Runs one set of behaviour tests over three kinds of bar HUD model; each kind is a fixture that
 * supplies the keys, the settings pane, the device and the step that goes to the end. A test makes
 * a model through the fixture, feeds it key events with handleMediaKey, and advances the fixture's
 * clock by hand to see when the HUD hides. Clock, opener and device belong to the fixture, so two
 * models made in one test act on the same ones.
 */
#include "BarHUD/tests/BarHUDKinds.h"

using namespace orvane;

#include <limits>

namespace {
constexpr quint8 shift = KeyModifiers::shift, alt = KeyModifiers::alt, super = KeyModifiers::super,
                 control = KeyModifiers::control;

// The rules every bar-HUD model shares, run over each kind.
template <class Kind>
class BarHUDModelTest : public Kind {};

using Kinds = ::testing::Types<test::VolumeKind, test::DisplayKind, test::KeyboardLightKind>;
// Each test is built once per kind. The fixture's base depends on the template parameter, so tests
// must reach its members through this-> and the kind's constants through TypeParam.
TYPED_TEST_SUITE(BarHUDModelTest, Kinds);
} // namespace

TYPED_TEST(BarHUDModelTest, AKeyDownShowsWithNoTimerAndItsReleaseClearsTheOvershootAndHidesAfterTheDuration)
{
    // From the top an up key has no room left, which is what sets the overshoot.
    this->levelAtTop();
    auto model = this->makeModel();
    model->handleMediaKey(this->down(TypeParam::upKey));
    EXPECT_TRUE(model->overshoot());
    this->clock.clock.advance(30.0);
    EXPECT_TRUE(model->visible()) << "no timer while the key is down";
    model->handleMediaKey({TypeParam::upKey, std::nullopt, std::nullopt}); // a tap that can't tell: a release
    EXPECT_FALSE(model->overshoot());
    // 1.29 s after the release is within the delay and 1.29 + 0.02 = 1.31 s is past it, so the
    // pair pins the delay to about 1.3 s.
    this->clock.clock.advance(1.29);
    EXPECT_TRUE(model->visible());
    this->clock.clock.advance(0.02);
    EXPECT_FALSE(model->visible());
}

TYPED_TEST(BarHUDModelTest, OptionOpensTheKindsSettingsOncePerHoldAndChangesNothing)
{
    auto model = this->makeModel();
    // Four key downs with no release between them stand for one held key.
    for (int repeat = 0; repeat < 4; ++repeat)
        model->handleMediaKey(this->down(TypeParam::upKey, alt));
    EXPECT_EQ(this->opener.opened, std::vector<SettingsPane>{TypeParam::pane});
    EXPECT_TRUE(this->deviceUntouched());
    EXPECT_FALSE(model->visible());

    // The release that follows shows the HUD for the hide delay.
    model->handleMediaKey(this->up(TypeParam::upKey));
    EXPECT_TRUE(model->visible());
    this->clock.clock.advance(1.31);
    EXPECT_FALSE(model->visible());
    model->handleMediaKey(this->down(TypeParam::otherKey, alt));
    EXPECT_EQ(this->opener.opened.size(), 2u);
}

TYPED_TEST(BarHUDModelTest, OnlyThePreferredScreensModelChangesTheLevelTheOthersHideAtOnce)
{
    auto active = this->makeModel(1);
    auto other = this->makeModel(2);
    // A pending hide of 5 s lets the test see that the key press drops the timer as well as the
    // HUD.
    other->show(seconds(5));
    for (auto *model : {active.get(), other.get()})
        model->handleMediaKey(this->down(TypeParam::upKey));
    EXPECT_EQ(this->levelWrites(), 1) << "once, not twice";
    EXPECT_TRUE(active->visible());
    EXPECT_FALSE(other->visible());
    EXPECT_FALSE(other->hideTask.isPending());
    other->handleMediaKey(this->up(TypeParam::upKey));
    EXPECT_FALSE(other->visible());
}

// Only the exact set counts, and only its device-independent flags.
TYPED_TEST(BarHUDModelTest, TheExactModifierSetChoosesTheStep)
{
    enum class Step {
        regular,
        granular,
        toTheEnd,
        none
    };
    const std::vector<std::pair<std::optional<quint8>, Step>> cases = {
        {std::nullopt, Step::regular},
        {0, Step::regular},
        {shift | alt, Step::granular},
        {shift | super, Step::toTheEnd},
        {alt, Step::none},
        {shift, Step::regular},
        {super, Step::regular},
        {control, Step::regular},
        {shift | alt | super, Step::regular},
        {shift | alt | control, Step::regular},
    };
    // The two sizes differ, so a mix-up of regular and granular shows.
    Keys::regularStepSize().set(0.1f);
    Keys::granularStepSize().set(0.01f);
    auto model = this->makeModel();
    for (const auto &[modifiers, step] : cases) {
        const std::string what = modifiers ? std::to_string(*modifiers) : "none";
        const auto size
            = model->stepSize(modifiers ? std::optional<KeyModifiers>(KeyModifiers{*modifiers}) : std::nullopt);
        switch (step) {
        case Step::regular: EXPECT_EQ(size, 0.1f) << what; break;
        case Step::granular: EXPECT_EQ(size, 0.01f) << what; break;
        case Step::toTheEnd: EXPECT_EQ(size, TypeParam::toTheEnd) << what; break;
        case Step::none: EXPECT_EQ(size, std::nullopt) << what; break;
        }
    }
    // stepSize itself opens the pane: of all the cases only the lone alt adds an entry.
    EXPECT_EQ(this->opener.opened, std::vector<SettingsPane>{TypeParam::pane});
}
