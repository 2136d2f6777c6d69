// Stored step sizes and durations the settings pages could never produce.
#include "Audio/tests/AudioModelFixture.h"

using namespace orvane;
using test::AudioModelTest;

// An out-of-range step is clamped when a press uses it: the first three rows step by 0.01, from
// 0.5 to 0.51, and the huge one by 0.1, from 0.5 to 0.6.
TEST_F(AudioModelTest, AStepSizeOutsideItsSlidersRangeStepsByTheNearerEnd)
{
    struct Case {
        const char *what;
        double stored;
        float expected; // from 0.5, one press of volume up
    };
    const std::vector<Case> cases = {
        {"negative: would lower", -5, 0.51f},
        {"zero: would do nothing", 0, 0.51f},
        {"denormal: would do nothing", 1e-45, 0.51f},
        {"the largest float: would jump to the top", 3.4e38, 0.6f},
    };
    auto model = makeModel();
    for (const auto &c : cases) {
        SettingsStore::standard().setValue("regularStepSize", c.stored);
        // One model serves every row, so the level must go back to 0.5 before each press.
        audio.changeVolumeElsewhere(speakers, 0.5f);
        model->handleMediaKey(down(MediaKey::volumeUp));
        model->handleMediaKey(up(MediaKey::volumeUp));
        EXPECT_FLOAT_EQ(*audio.volume(speakers), c.expected) << c.what;
        // The clamp affects only the step in use; the stored number stays as it was.
        EXPECT_EQ(SettingsStore::standard().persistentValue("regularStepSize"), QJsonValue(c.stored)) << c.what;
    }
}

TEST_F(AudioModelTest, AHugeVisibilityDurationKeepsTheHUDUpForTheLongestTheSliderOffers)
{
    SettingsStore::standard().setValue("systemHUDVisibilityDuration", 1e10);
    auto model = makeModel();
    model->handleMediaKey(down(MediaKey::volumeUp));
    model->handleMediaKey(up(MediaKey::volumeUp));
    // The two checks fall at 4.9 s and 5.1 s, on either side of the time the HUD goes away.
    clock.clock.advance(4.9);
    EXPECT_TRUE(model->visible());
    clock.clock.advance(0.2);
    EXPECT_FALSE(model->visible());
}
