#pragma once

#include "Async/tests/ManualClock.h"
#include "Audio/AudioModel.h"
#include "Audio/AudioSettings.h"
#include "BetterDisplaySupport/BetterDisplayLevelSource.h"
#include "LunarSupport/LunarLevelSource.h"
#include "OrvaneCore/CoreSettings.h"
#include "OrvaneCore/NotificationNames.h"
#include "Platform/Accessibility/tests/FakeAccessibilityTrust.h"
#include "Platform/AudioSystem/InMemoryAudioSystem.h"
#include "Platform/KeySource/tests/FakeKeySource.h"
#include "Platform/NotificationCenter/NotificationCenter.h"
#include "Platform/Screens/tests/FakeScreenProvider.h"
#include "Platform/SettingsOpener/tests/FakeSettingsOpener.h"
#include "Platform/SoundPlayer/tests/RecordingSoundPlayer.h"
#include "TestSupport/StreamRecorder.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace orvane::test {

// Two screens (1 the active one, 2 beside it), one output device (7) at
// half volume with a balance of 0.3, a fake keyboard behind a key manager,
// Lunar and BetterDisplay as channels, sounds recorded, time on a manual
// clock, and "volumeDidChange" counted.
class AudioModelTest : public ::testing::Test {
protected:
    static constexpr AudioDeviceID speakers = 7;
    static constexpr MediaKey soundUp = MediaKey::volumeUp, soundDown = MediaKey::volumeDown, muteKey = MediaKey::mute;

    AudioModelTest()
    {
        screens.setScreens({FakeScreenProvider::makeScreen(1, QRectF(0, 0, 1920, 1080), true),
                            FakeScreenProvider::makeScreen(2, QRectF(1920, 0, 1920, 1080))});
        screens.setMain(1);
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
    ~AudioModelTest() override { SoundPlayer::setShared(nullptr); }

    AudioModel::Services services()
    {
        AudioModel::Services s;
        s.audio = &audio;
        s.keys = &keyManager;
        s.settingsOpener = &opener;
        s.outsideApps = &outsideApps;
        s.pairedDevices = [] { return std::vector<Device>{}; };
        s.clock = &clock.clock;
        return s;
    }
    std::unique_ptr<AudioModel> makeModel(DisplayID screen = 1)
    {
        return std::make_unique<AudioModel>(screen, false, services());
    }

    static KeyManager::MediaKeyEvent down(MediaKey key, std::optional<quint8> modifiers = std::nullopt)
    {
        return {key, true, modifiers ? std::optional<KeyModifiers>(KeyModifiers{*modifiers}) : std::nullopt};
    }
    static KeyManager::MediaKeyEvent up(MediaKey key) { return {key, false, std::nullopt}; }

    TempConfigHome home;
    ManualClockScope clock;
    FakeScreenProvider screens;
    ScreenProviderScope screenScope{screens};
    InMemoryAudioSystem audio;
    RecordingSoundPlayer sounds;
    FakeSettingsOpener opener;
    FakeAccessibilityTrust trust{true};
    PermissionsManager permissions{trust, opener, clock.clock};
    FakeKeyDesk desk;
    KeyManager keyManager{permissions, desk.factory(), clock.clock};
    Channel<LunarCommand> lunar;
    Channel<BetterDisplaySupport::DisplayCommand> betterDisplay;
    LunarLevelSource lunarApp{[this] { return lunar.stream(); }};
    BetterDisplayLevelSource betterDisplayApp{[this] { return betterDisplay.stream(); }};
    ExternalLevelSources outsideApps{&lunarApp, &betterDisplayApp};
    int volumeDidChangeCount = 0;
    Subscription changes;
};

} // namespace orvane::test
