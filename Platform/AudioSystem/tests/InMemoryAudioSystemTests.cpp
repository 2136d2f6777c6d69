#include "Platform/AudioSystem/InMemoryAudioSystem.h"

#include "TestSupport/StreamRecorder.h"

#include <gtest/gtest.h>

#include <limits>

using namespace orvane;

TEST(InMemoryAudioSystem, WritesClampSkipMissingPropertiesAndRefuseNonFiniteValues)
{
    InMemoryAudioSystem audio;
    audio.addDevice(1, {});
    audio.addDevice(2, {std::nullopt, std::nullopt, std::nullopt, TransportType::hdmi, std::nullopt, std::nullopt});
    EXPECT_EQ(audio.defaultOutputDevice(), 1u);

    audio.setVolume(1, 1.7f);
    EXPECT_EQ(audio.volume(1), 1.0f);
    // None of these three may disturb stored state: the volume stays at the clamped 1.0 and the
    // balance at 0.5.
    audio.setVolume(1, std::numeric_limits<float>::quiet_NaN());
    audio.setVolume(1, -std::numeric_limits<float>::infinity());
    audio.setBalance(1, std::numeric_limits<float>::infinity());
    EXPECT_EQ(audio.volume(1), 1.0f);
    EXPECT_EQ(audio.balance(1), 0.5f);

    // A device without the properties reads none and keeps nothing.
    audio.setVolume(2, 0.3f);
    audio.setMute(2, true);
    EXPECT_FALSE(audio.volume(2));
    EXPECT_FALSE(audio.mute(2));
    EXPECT_FALSE(audio.volume(9));
    // Of the six setter calls above, just the 1.7 write counts; non-finite values and writes to
    // properties a device lacks leave no entry.
    EXPECT_EQ(audio.writes().size(), 1u);
}

TEST(InMemoryAudioSystem, ChangesMadeElsewhereAreAnnouncedWithTheirScope)
{
    InMemoryAudioSystem audio;
    audio.addDevice(1, {});
    test::Recorder<AudioPropertyChange> volumes, mutes;
    test::Recorder<std::optional<AudioDeviceID>> defaults;
    auto s1 = volumes.subscribe(audio.volumeChanges());
    auto s2 = mutes.subscribe(audio.muteChanges());
    auto s3 = defaults.subscribe(audio.defaultOutputDeviceChanges());

    audio.setVolume(1, 0.2f); // our own write: no notice
    audio.changeVolumeElsewhere(1, 0.7f);
    audio.changeVolumeElsewhere(1, 0.1f, AudioScope::input);
    audio.changeMuteElsewhere(1, true);
    audio.setDefaultOutputDevice(std::nullopt);

    // Two notices for three volume changes, in the order made.
    EXPECT_EQ(volumes.values, (std::vector<AudioPropertyChange>{{1, AudioScope::output}, {1, AudioScope::input}}));
    EXPECT_EQ(audio.volume(1), 0.7f); // the input level is not the output's
    EXPECT_EQ(mutes.values, (std::vector<AudioPropertyChange>{{1, AudioScope::output}}));
    EXPECT_EQ(defaults.values, (std::vector<std::optional<AudioDeviceID>>{std::nullopt}));
}
