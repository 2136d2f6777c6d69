#pragma once

#include "Async/tests/ManualClock.h"
#include "KeyboardBrightness/KeyboardBacklightModel.h"
#include "KeyboardBrightness/KeyboardBrightnessSettings.h"
#include "OrvaneCore/CoreSettings.h"
#include "Platform/Accessibility/tests/FakeAccessibilityTrust.h"
#include "Platform/KeySource/tests/FakeKeySource.h"
#include "Platform/KeyboardBacklight/tests/InMemoryKeyboardBacklight.h"
#include "Platform/Screens/tests/FakeScreenProvider.h"
#include "Platform/SettingsOpener/tests/FakeSettingsOpener.h"
#include "Platform/Shortcuts/tests/FakeShortcutService.h"
#include "TestSupport/StreamRecorder.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace orvane::test {

// Two screens (1 the active one, 2 beside it), a keyboard light of 64 steps
// at half, a fake keyboard behind a key manager, shortcuts pressed by name
// (repeat delay 500 ms, interval 30 ms) and time on a manual clock.
class KeyboardBacklightTest : public ::testing::Test {
protected:
    static constexpr MediaKey brightnessUpKey = MediaKey::brightnessUp, keyboardUpKey = MediaKey::keyboardBrightnessUp;
    const QString raise = QString::fromLatin1(ShortcutName::increaseKeyboardBrightness);
    const QString lower = QString::fromLatin1(ShortcutName::decreaseKeyboardBrightness);

    KeyboardBacklightTest()
    {
        screens.setScreens({FakeScreenProvider::makeScreen(1, QRectF(0, 0, 1920, 1080), true),
                            FakeScreenProvider::makeScreen(2, QRectF(1920, 0, 1920, 1080))});
        screens.setMain(1);
        shortcuts.setKeyRepeat({std::chrono::milliseconds(500), std::chrono::milliseconds(30)});
    }

    KeyboardBacklightModel::Services services(KeyboardBacklight *backlight)
    {
        KeyboardBacklightModel::Services s;
        s.backlight = backlight;
        s.keys = &keyManager;
        s.shortcuts = &shortcuts;
        s.settingsOpener = &opener;
        s.clock = &clock.clock;
        return s;
    }
    std::unique_ptr<KeyboardBacklightModel> makeModel(DisplayID screen = 1) { return makeModel(screen, &light); }
    std::unique_ptr<KeyboardBacklightModel> makeModel(DisplayID screen, KeyboardBacklight *backlight)
    {
        return std::make_unique<KeyboardBacklightModel>(screen, false, services(backlight));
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
    InMemoryKeyboardBacklight light{64, 32};
    FakeSettingsOpener opener;
    FakeShortcutService shortcuts;
    FakeAccessibilityTrust trust{true};
    PermissionsManager permissions{trust, opener, clock.clock};
    FakeKeyDesk desk;
    KeyManager keyManager{permissions, desk.factory(), clock.clock};
};

} // namespace orvane::test
