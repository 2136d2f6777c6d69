/*
 * Sends real key events through an X server and checks what KeyManager publishes to two
 * subscribers, one for display brightness and one for keyboard backlight. It is skipped when no X
 * server can be reached. Control turns a brightness key into the backlight key, so the order of
 * press, tap and release decides which subscriber hears it.
 */
#include "OrvaneCore/KeyManager.h"

#include "Async/tests/ManualClock.h"
#include "Platform/KeySource/tests/X11TestKeyboard.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

TEST(KeyManagerOnX11, ControlPlusBrightnessArrivesAsTheBacklightKey)
{
    X11TestKeyboard keyboard;
    if (!keyboard.isConnected())
        GTEST_SKIP() << "no X server: DISPLAY is unset or unreachable";
    ASSERT_TRUE(keyboard.openFocusedWindow());
    TempConfigHome home;
    ManualClock clock;
    PermissionsManager permissions(AccessibilityTrust::system(), SettingsOpener::system(), clock);
    ASSERT_TRUE(permissions.accessiblityGranted().get());
    KeyManager manager(permissions, KeySource::systemFactory(), clock);

    std::vector<KeyManager::MediaKeyEvent> display, backlight;
    auto a = manager.events(MediaKey::brightnessUp | MediaKey::brightnessDown).subscribe([&](const auto &e) {
        display.push_back(e);
    });
    auto b
        = manager.events(MediaKey::keyboardBrightnessUp | MediaKey::keyboardBrightnessDown).subscribe([&](const auto &e) {
              backlight.push_back(e);
          });

    keyboard.press(Keysym::controlL);
    keyboard.tap(Keysym::brightnessUp);
    keyboard.release(Keysym::controlL);
    // One tap yields two events, key down and then key up.
    ASSERT_TRUE(waitUntil([&] { return backlight.size() == 2; }));
    // The modifiers are empty although Control is held, because it was used up in choosing the
    // key.
    EXPECT_EQ(backlight[0], (KeyManager::MediaKeyEvent{MediaKey::keyboardBrightnessUp, true, ModifierFlags{}}));
    EXPECT_EQ(backlight[1], (KeyManager::MediaKeyEvent{MediaKey::keyboardBrightnessUp, false, ModifierFlags{}}));
    EXPECT_TRUE(display.empty());
    const quint8 brightness = keyboard.keycode(Keysym::brightnessUp);
    // The focused window must not receive the brightness key as well.
    for (const auto &k : keyboard.windowKeys())
        EXPECT_NE(k.keycode, brightness);

    keyboard.tap(Keysym::brightnessDown);
    ASSERT_TRUE(waitUntil([&] { return display.size() == 2; }));
    EXPECT_EQ(display[0].key, MediaKey::brightnessDown);
}
