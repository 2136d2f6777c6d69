/*
 * Checks what the volume HUD hands to its content, using the in-memory audio system and a clock
 * moved by hand. Each test makes a HUD, acts through its environment, the keys, the settings or a
 * notification, and compares the last recorded environment with the model and the device. The
 * device starts at 0.5, so one key step gives 0.5625.
 */
#include "Audio/AudioHUD.h"

#include "Audio/tests/AudioModelFixture.h"

using namespace orvane;
using test::AudioModelTest;

namespace {
class AudioHUDTest : public test::WithContainer<AudioModelTest, AudioHUD> {
protected:
    // The audio, keys, clock and focus filter all come from the fixture's services, so a test can
    // change them before or after this call.
    std::unique_ptr<AudioHUD> makeHUD(DisplayID screen = 1) { return makeContainer(screen, services()); }
};
} // namespace

TEST_F(AudioHUDTest, MutedOutputIsShownByTheSettingWhileTheRealValueStaysAvailable)
{
    audio.changeMuteElsewhere(speakers, true);
    for (bool asEmpty : {true, false}) {
        Keys::showMuteAsEmpty().set(asEmpty);
        // A new HUD for each setting, so the value is checked as first delivered and not as a
        // later update.
        auto hud = makeHUD();
        const HUDEnvironment env = hud->environment();
        EXPECT_EQ(env.hudValue, asEmpty ? 0.0f : 0.5f);
        // The binding reports the real level in both rounds; only the shown value drops to 0 for a
        // muted device.
        EXPECT_EQ(env.hudValueBinding.get(), 0.5f);
        EXPECT_TRUE(env.hudValueDisabled);
        EXPECT_EQ(env.hudKind, BarHUDKind::volume);
        EXPECT_EQ(seen.values.back().hudValue, env.hudValue); // the content got it first thing
    }
}

TEST_F(AudioHUDTest, TheBindingMovesTheShownValueAndSetHUDValueMovesTheDevice)
{
    audio.changeMuteElsewhere(speakers, true);
    auto hud = makeHUD();
    const HUDEnvironment env = hud->environment();
    // The binding changes the model's value alone: the device stays at 0.5 and no write is
    // recorded.
    env.hudValueBinding.set(0.3f);
    EXPECT_EQ(hud->model().value(), 0.3f);
    EXPECT_EQ(audio.volume(speakers), 0.5f);
    EXPECT_TRUE(audio.writes().empty());

    // Unlike the binding, this writes to the device and also unmutes it, so the content gets the
    // new level as enabled.
    env.setHUDValue(0.3f);
    EXPECT_EQ(audio.volume(speakers), 0.3f);
    EXPECT_EQ(audio.mute(speakers), false);
    EXPECT_EQ(seen.values.back().hudValue, 0.3f);
    EXPECT_FALSE(seen.values.back().hudValueDisabled);
    // NaN must be dropped before it reaches the device, which keeps its 0.3.
    env.setHUDValue(std::numeric_limits<float>::quiet_NaN()); // a drag on an unsized view
    EXPECT_EQ(audio.volume(speakers), 0.3f);

    // Setting a timeout also shows the HUD at once. It is hidden when the full 2 seconds have
    // passed.
    env.setHUDHideTimeout(seconds(2));
    EXPECT_TRUE(seen.values.back().hudIsVisible);
    clock.clock.advance(2.0);
    EXPECT_FALSE(seen.values.back().hudIsVisible);
    // env is a copy taken at the start, yet its binding still acts on the live model.
    env.hudIsVisibleBinding.set(true);
    EXPECT_TRUE(hud->model().visible());
}

// The Focus filter hides the HUD only: the model never asks it, the keys
// still change the device, and the view is told to hide what it shows.
TEST_F(AudioHUDTest, WithTheFocusFiltersShowVolumeOffAVolumeKeyStillChangesTheVolume)
{
    focus.showVolume = false;
    auto hud = makeHUD();
    ASSERT_TRUE(desk.isRunning());
    desk.sendMediaKey(soundUp, true);
    // Lets pending events run, so the key has been handled before the device is checked.
    test::drainEvents();
    EXPECT_FLOAT_EQ(*audio.volume(speakers), 0.5625f);
    EXPECT_FLOAT_EQ(seen.values.back().hudValue, 0.5625f);
    EXPECT_FALSE(seen.values.back().focusVisibility);
    desk.sendMediaKey(soundUp, false);

    // Mute is checked as well as volume, since both keys have to work while the content is told to
    // stay hidden.
    desk.sendMediaKey(muteKey, true);
    test::drainEvents();
    EXPECT_EQ(audio.mute(speakers), true);
    EXPECT_TRUE(seen.values.back().hudValueDisabled);
    EXPECT_FALSE(seen.values.back().focusVisibility);
}

TEST_F(AudioHUDTest, TheOutputDeviceGlyphBecomesTheAltImage)
{
    InMemoryAudioSystem::Device headset;
    // The fixture's list of paired devices is empty and this device has no model UID, so neither
    // the model nor the class can be found and the general Bluetooth image is left.
    headset.transportType = TransportType::bluetooth;
    headset.deviceUID = "11:22:33:44:55:66:output";
    audio.addDevice(3, headset);
    auto hud = makeHUD();
    // The built-in speakers have no model UID set either, which gives no glyph.
    EXPECT_FALSE(hud->environment().altImage);
    audio.setDefaultOutputDevice(3);
    EXPECT_EQ(hud->model().deviceSystemImage(), DeviceImage::appImage("logo.bluetooth"));
    ASSERT_TRUE(seen.values.back().altImage);
    // A null icon here would mean that the compiled-in image wasn't found.
    EXPECT_FALSE(seen.values.back().altImage->isNull());
}

TEST_F(AudioHUDTest, FollowsTheNowPlayingHUDWhileAskedTo)
{
    auto hud = makeHUD(2); // any screen
    auto post = [](QVariant duration) {
        NotificationCenter::defaultCenter().post(nowPlayingIsShown, {{"duration", duration}});
    };
    // The setting is still off, so the notification has no effect.
    post(durationUserInfo(seconds(2)));
    EXPECT_FALSE(hud->model().visible());

    Keys::showOnNowPlayingShow().set(true);
    post(durationUserInfo(seconds(2)));
    EXPECT_TRUE(hud->model().visible());
    // Still inside the 2 seconds taken from the notification.
    clock.clock.advance(1.9);
    EXPECT_TRUE(hud->model().visible());
    // A zero duration hides the HUD at once, without moving the clock.
    post(durationUserInfo(Duration::zero()));
    EXPECT_FALSE(hud->model().visible());
    // Neither a value of the wrong type nor a notification without a duration may show the HUD.
    post(QVariant(2.0)); // a number, but not a duration
    NotificationCenter::defaultCenter().post(nowPlayingIsShown);
    EXPECT_FALSE(hud->model().visible());

    // The setting is looked at for each notification, so turning it off works on a HUD that
    // already exists.
    Keys::showOnNowPlayingShow().set(false);
    post(durationUserInfo(seconds(2)));
    EXPECT_FALSE(hud->model().visible());
}
