/*
 * Tests how a value set through the HUD's environment reaches the keyboard backlight and the
 * values recorded in `seen`. The tests build a HUD over the fixture's light, or over no backlight,
 * drive setHUDValue or hudValueBinding, then compare the raw level, the write log and the last
 * recorded value.
 */
#include "KeyboardBrightness/KeyboardBrightnessHUD.h"

#include "KeyboardBrightness/tests/KeyboardBacklightFixture.h"

#include <limits>

using namespace orvane;
using test::KeyboardBacklightTest;

namespace {
class KeyboardBrightnessHUDTest : public test::WithContainer<KeyboardBacklightTest, KeyboardBrightnessHUD> {
protected:
    std::unique_ptr<KeyboardBrightnessHUD> makeHUD(KeyboardBacklight *backlight)
    {
        return makeContainer(1, services(backlight));
    }
};
} // namespace

TEST_F(KeyboardBrightnessHUDTest, ADragIsClampedWrittenAndShownAndNaNIsRefused)
{
    auto hud = makeHUD(&light);
    const HUDEnvironment env = hud->environment();
    struct Case {
        float drag;
        int written;
        float shown;
    } cases[]
        = {{-0.2f, 0, 0.0f}, {1.3f, 64, 1.0f}, {0.25f, 16, 0.25f}, {std::numeric_limits<float>::infinity(), 64, 1.0f}};
    // The raw level is the clamped drag times 64, so 0.25 gives 16, while -0.2 and 1.3 end at 0
    // and 64.
    for (const auto &c : cases) {
        env.setHUDValue(c.drag);
        EXPECT_EQ(light.rawLevel(), c.written) << c.drag;
        EXPECT_EQ(seen.values.back().hudValue, c.shown) << c.drag;
    }
    // Counted before the NaN, so an equal count afterwards shows that nothing was written; the
    // model keeps the 1.0 the infinite drag left.
    const size_t writes = light.writes().size();
    env.setHUDValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(light.writes().size(), writes);
    EXPECT_EQ(hud->model().value(), 1.0f);
    EXPECT_FALSE(seen.values.back().hudIsVisible) << "a drag neither shows nor hides";
    EXPECT_FALSE(seen.values.back().overshoot);

    // Without a backlight the drag still moves the shown value.
    auto none = makeHUD(nullptr);
    none->environment().setHUDValue(0.75f);
    EXPECT_EQ(none->model().value(), 0.75f);
}

TEST_F(KeyboardBrightnessHUDTest, TheBindingMovesTheShownValueOnly)
{
    auto hud = makeHUD(&light);
    hud->environment().hudValueBinding.set(0.4f);
    EXPECT_EQ(seen.values.back().hudValue, 0.4f);
    EXPECT_TRUE(light.writes().empty());
    EXPECT_FALSE(seen.values.back().altImage) << "themes draw their own keyboard glyph";
    EXPECT_FALSE(seen.values.back().hudValueDisabled);
}
