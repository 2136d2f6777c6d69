/*
 * Supplies the audio model tests with fakes and hands them over as services. The services hold
 * plain pointers to the fixture's members, so a model or HUD made from them must be destroyed
 * before the fixture.
 */
#pragma once

#include "Audio/AudioModel.h"
#include "Audio/AudioSettings.h"
#include "BarHUD/tests/BarHUDFixture.h"
#include "BetterDisplaySupport/BetterDisplayLevelSource.h"
#include "LunarSupport/LunarLevelSource.h"
#include "OrvaneCore/NotificationNames.h"
#include "Platform/AudioSystem/InMemoryAudioSystem.h"
#include "Platform/NotificationCenter/NotificationCenter.h"
#include "Platform/SoundPlayer/tests/RecordingSoundPlayer.h"

namespace orvane::test {

// The shared stage with one output device (7) at half volume with a balance
// of 0.3, Lunar and BetterDisplay as channels, sounds recorded, and
// "volumeDidChange" counted.
class AudioModelTest : public BarHUDTest {
protected:
    static constexpr AudioDeviceID speakers = 7;
    static constexpr MediaKey soundUp = MediaKey::volumeUp, soundDown = MediaKey::volumeDown, muteKey = MediaKey::mute;

    // The device is added before any model exists, so a model finds its output at once.
    AudioModelTest()
    {
        InMemoryAudioSystem::Device d;
        d.volume = 0.5f;
        d.balance = 0.3f;
        d.transportType = TransportType::builtIn;
        audio.addDevice(speakers, d);
        SoundPlayer::setShared(&sounds);
        changes
            = NotificationCenter::defaultCenter().notifications(volumeDidChange).subscribe([this](const Notification &) {
                  ++volumeDidChangeCount;
              });
    }
    // The shared player points at a member, so it is cleared here, before that member is
    // destroyed.
    ~AudioModelTest() override { SoundPlayer::setShared(nullptr); }

    AudioModel::Services services()
    {
        auto s = barServices<AudioModel::Services>();
        s.audio = &audio;
        s.outsideApps = &outsideApps;
        // An empty list of its own keeps the tests independent of the paired devices set for the
        // whole process.
        s.pairedDevices = [] { return std::vector<Device>{}; };
        return s;
    }
    std::unique_ptr<AudioModel> makeModel(DisplayID screen = 1)
    {
        return std::make_unique<AudioModel>(screen, false, services());
    }

    InMemoryAudioSystem audio;
    RecordingSoundPlayer sounds;
    Channel<LunarCommand> lunar;
    Channel<BetterDisplaySupport::DisplayCommand> betterDisplay;
    // The channels are declared above the sources that stream from them, and the sources above
    // outsideApps, which takes their addresses; destruction then runs in the reverse order.
    LunarLevelSource lunarApp{[this] { return lunar.stream(); }};
    BetterDisplayLevelSource betterDisplayApp{[this] { return betterDisplay.stream(); }};
    ExternalLevelSources outsideApps{&lunarApp, &betterDisplayApp};
    int volumeDidChangeCount = 0;
    // Declared last and so destroyed first: its callback uses this fixture's counter.
    Subscription changes;
};

} // namespace orvane::test
