/*
 * Builds models over an in-memory backlight and a fake shortcut service, so tests can press keys
 * and read back the raw levels written. The fakes belong to the fixture and are passed by pointer,
 * so a model must not outlive it.
 */
#pragma once

#include "BarHUD/tests/BarHUDFixture.h"
#include "KeyboardBrightness/KeyboardBacklightModel.h"
#include "KeyboardBrightness/KeyboardBrightnessSettings.h"
#include "Platform/KeyboardBacklight/tests/InMemoryKeyboardBacklight.h"
#include "Platform/Shortcuts/tests/FakeShortcutService.h"

namespace orvane::test {

// The shared stage with a keyboard light of 64 steps at half and shortcuts
// pressed by name (repeat delay 500 ms, interval 30 ms).
class KeyboardBacklightTest : public BarHUDTest {
protected:
    static constexpr MediaKey brightnessUpKey = MediaKey::brightnessUp, keyboardUpKey = MediaKey::keyboardBrightnessUp;
    const QString raise = QString::fromLatin1(ShortcutName::increaseKeyboardBrightness);
    const QString lower = QString::fromLatin1(ShortcutName::decreaseKeyboardBrightness);

    KeyboardBacklightTest() { shortcuts.setKeyRepeat({std::chrono::milliseconds(500), std::chrono::milliseconds(30)}); }

    KeyboardBacklightModel::Services services(KeyboardBacklight *backlight)
    {
        auto s = barServices<KeyboardBacklightModel::Services>();
        // Assigning nullptr still sets the optional, so the model gets no backlight instead of the
        // machine's own.
        s.backlight = backlight;
        s.shortcuts = &shortcuts;
        return s;
    }
    std::unique_ptr<KeyboardBacklightModel> makeModel(DisplayID screen = 1) { return makeModel(screen, &light); }
    std::unique_ptr<KeyboardBacklightModel> makeModel(DisplayID screen, KeyboardBacklight *backlight)
    {
        return std::make_unique<KeyboardBacklightModel>(screen, false, services(backlight));
    }

    // Raw 32 of 64 is 0.5; a regular step up writes 36, shown as 0.5625.
    InMemoryKeyboardBacklight light{64, 32};
    FakeShortcutService shortcuts;
};

} // namespace orvane::test
