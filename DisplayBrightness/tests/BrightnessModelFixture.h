#pragma once

#include "Async/tests/ManualClock.h"
#include "BetterDisplaySupport/BetterDisplayLevelSource.h"
#include "DisplayBrightness/BrightnessModel.h"
#include "DisplayBrightness/BrightnessSettings.h"
#include "LunarSupport/LunarLevelSource.h"
#include "LunarSupport/LunarSupport.h"
#include "OrvaneCore/CoreSettings.h"
#include "Platform/Accessibility/tests/FakeAccessibilityTrust.h"
#include "Platform/KeySource/tests/FakeKeySource.h"
#include "Platform/ScreenBrightness/tests/InMemoryScreenBrightness.h"
#include "Platform/Screens/tests/FakeScreenProvider.h"
#include "Platform/SettingsOpener/tests/FakeSettingsOpener.h"
#include "Platform/Workspace/tests/InMemoryWorkspace.h"
#include "TestSupport/StreamRecorder.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace orvane::test {

// Two screens: 1, the active one, whose display's brightness (0.5) can
// change, and 2 beside it, which can't. A fake keyboard behind a key
// manager, Lunar and BetterDisplay as channels whose running state a
// workspace in memory keeps, and time on a manual clock.
class BrightnessModelTest : public ::testing::Test {
protected:
    static constexpr MediaKey brightnessUpKey = MediaKey::brightnessUp, brightnessDownKey = MediaKey::brightnessDown;
    using Request = InMemoryScreenBrightness::Request;

    BrightnessModelTest()
    {
        screens.setScreens({FakeScreenProvider::makeScreen(1, QRectF(0, 0, 1920, 1080), true),
                            FakeScreenProvider::makeScreen(2, QRectF(1920, 0, 1920, 1080))});
        screens.setMain(1);
        brightness.addDisplay(1, 0.5f);
        brightness.addDisplay(2, 0.8f, false);
    }

    BrightnessModel::Services services()
    {
        BrightnessModel::Services s;
        s.brightness = &brightness;
        s.keys = &keyManager;
        s.settingsOpener = &opener;
        s.outsideApps = &outsideApps;
        s.clock = &clock.clock;
        return s;
    }
    std::unique_ptr<BrightnessModel> makeModel(DisplayID screen = 1)
    {
        return std::make_unique<BrightnessModel>(screen, false, services());
    }

    static KeyManager::MediaKeyEvent down(MediaKey key, std::optional<quint8> modifiers = std::nullopt)
    {
        return {key, true, modifiers ? std::optional<KeyModifiers>(KeyModifiers{*modifiers}) : std::nullopt};
    }
    static KeyManager::MediaKeyEvent up(MediaKey key) { return {key, false, std::nullopt}; }

    // The changes asked of the displays since the last call.
    std::vector<Request> takeRequests()
    {
        std::vector<Request> out(brightness.requests().begin() + qsizetype(m_seenRequests), brightness.requests().end());
        m_seenRequests = brightness.requests().size();
        return out;
    }

    TempConfigHome home;
    ManualClockScope clock;
    FakeScreenProvider screens;
    ScreenProviderScope screenScope{screens};
    InMemoryScreenBrightness brightness;
    FakeSettingsOpener opener;
    FakeAccessibilityTrust trust{true};
    PermissionsManager permissions{trust, opener, clock.clock};
    FakeKeyDesk desk;
    KeyManager keyManager{permissions, desk.factory(), clock.clock};
    InMemoryWorkspace workspace;
    Channel<LunarCommand> lunar;
    Channel<BetterDisplaySupport::DisplayCommand> betterDisplay;
    LunarLevelSource lunarApp{[this] { return lunar.stream(); }, &workspace};
    BetterDisplayLevelSource betterDisplayApp{[this] { return betterDisplay.stream(); }, &workspace};
    ExternalLevelSources outsideApps{&lunarApp, &betterDisplayApp};

private:
    size_t m_seenRequests = 0;
};

} // namespace orvane::test
