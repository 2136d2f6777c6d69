#include "KeyboardBrightness/tests/KeyboardBacklightFixture.h"

#include "Platform/Settings/SettingsDomain.h"

#include <thread>

using namespace orvane;
using test::KeyboardBacklightTest;

namespace {
constexpr quint8 shift = KeyModifiers::shift, alt = KeyModifiers::alt, super = KeyModifiers::super,
                 control = KeyModifiers::control;
const MediaKey upKey = MediaKey::keyboardBrightnessUp, downKey = MediaKey::keyboardBrightnessDown;
} // namespace

TEST_F(KeyboardBacklightTest, AKeyStepsTheBacklightByItsExactModifierSet)
{
    struct Case {
        const char *what;
        std::optional<quint8> modifiers;
        MediaKey key;
        int max, from;
        int written; // raw
        float value;
        bool overshoot;
    };
    const std::vector<Case> cases = {
        {"no flags at all", std::nullopt, upKey, 64, 32, 36, 0.5625f, false},
        {"no modifier (Control made a backlight key)", 0, downKey, 64, 32, 28, 0.4375f, false},
        {"Shift + Alt: fine", shift | alt, downKey, 64, 32, 31, 0.5f - 1.0f / 64, false},
        {"Shift + Super: to the top", shift | super, upKey, 64, 19, 64, 1.0f, false},
        {"Shift + Super: to the bottom", shift | super, downKey, 64, 40, 0, 0.0f, false},
        {"Shift alone", shift, upKey, 64, 32, 36, 0.5625f, false},
        {"Super alone", super, upKey, 64, 32, 36, 0.5625f, false},
        {"Alt + Super", alt | super, upKey, 64, 32, 36, 0.5625f, false},
        {"down at off", std::nullopt, downKey, 64, 0, 0, 0.0f, true},
        {"up at full", std::nullopt, upKey, 64, 64, 64, 1.0f, true},
        {"a reading past full is full", std::nullopt, upKey, 4, 6, 4, 1.0f, true},
        // Few levels: a small step still moves one.
        {"three levels, up", std::nullopt, upKey, 3, 1, 2, 2.0f / 3, false},
        {"three levels, fine down", shift | alt, downKey, 3, 3, 2, 2.0f / 3, false},
        {"two levels, up from off", std::nullopt, upKey, 2, 0, 1, 0.5f, false},
    };
    for (const auto &c : cases) {
        InMemoryKeyboardBacklight backlight(c.max, c.from);
        auto model = makeModel(1, &backlight);
        model->handleKey(down(c.key, c.modifiers));
        EXPECT_EQ(backlight.writes(), std::vector<int>{c.written}) << c.what;
        EXPECT_FLOAT_EQ(model->value(), c.value) << c.what;
        EXPECT_EQ(model->overshoot(), c.overshoot) << c.what;
        EXPECT_TRUE(model->visible()) << c.what;
        EXPECT_TRUE(opener.opened.empty()) << c.what;
    }
}

TEST_F(KeyboardBacklightTest, WithoutABacklightKeysStillShowAndHideTheHUD)
{
    auto model = makeModel(1, nullptr);
    EXPECT_EQ(model->value(), 0.5f);
    EXPECT_EQ(model->client(), nullptr);
    model->handleKey(down(upKey));
    EXPECT_TRUE(model->visible());
    EXPECT_EQ(model->value(), 0.5f);
    model->handleKey(up(upKey));
    clock.clock.advance(1.31);
    EXPECT_FALSE(model->visible());
}

TEST_F(KeyboardBacklightTest, TheModeChoosesKeysOrShortcutsAndAStoredNumberOtherThanZeroOrOneIsTheDefault)
{
    auto model = makeModel();
    EXPECT_TRUE(desk.isRunning());
    EXPECT_EQ(shortcuts.listeners(raise) + shortcuts.listeners(lower), 0);
    // Control with a display-brightness key reaches the model as a backlight
    // key, while (as in the app) someone takes the display-brightness keys:
    // only then does the tap watch them.
    Subscription displayKeys
        = keyManager.events(MediaKey::brightnessUp | MediaKey::brightnessDown).subscribe([](const auto &) {});
    test::drainEvents();
    desk.sendMediaKey(brightnessUpKey, true, false, KeyModifiers{control});
    test::drainEvents();
    EXPECT_EQ(light.writes(), std::vector<int>{36});
    displayKeys.cancel();

    Keys::keyboardBrightnessShortcut().set(KeyboardBrightnessShortcut::keyboardShortcut);
    EXPECT_FALSE(desk.isRunning());
    EXPECT_EQ(shortcuts.listeners(raise), 1);
    EXPECT_EQ(shortcuts.listeners(lower), 1);
    shortcuts.press(lower);
    shortcuts.release(lower);
    EXPECT_EQ(light.writes(), (std::vector<int>{36, 32}));

    SettingsStore::standard().setValue("keyboardBrightnessShortcut", QJsonValue(2));
    EXPECT_EQ(Keys::keyboardBrightnessShortcut().get(), KeyboardBrightnessShortcut::brightnessKeys);
    EXPECT_TRUE(desk.isRunning());
    EXPECT_EQ(shortcuts.listeners(raise) + shortcuts.listeners(lower), 0);
}

// Held: one step at key down, the next after the delay, then one per
// interval; the release stops it and starts the hide timer.
TEST_F(KeyboardBacklightTest, AHeldShortcutRepeatsAtTheDesktopsRateUntilItsRelease)
{
    Keys::keyboardBrightnessShortcut().set(KeyboardBrightnessShortcut::keyboardShortcut);
    auto model = makeModel();
    shortcuts.press(raise);
    EXPECT_EQ(light.writes(), std::vector<int>{36});
    clock.clock.advance(0.499);
    EXPECT_EQ(light.writes().size(), 1u);
    clock.clock.advance(0.001);
    EXPECT_EQ(light.writes().size(), 2u);
    shortcuts.setKeyRepeat({std::chrono::milliseconds(500), std::chrono::milliseconds(20)}); // read anew
    clock.clock.advance(0.030);
    EXPECT_EQ(light.writes().size(), 3u);
    clock.clock.advance(0.020);
    EXPECT_EQ(light.writes(), (std::vector<int>{36, 40, 44, 48}));
    EXPECT_TRUE(model->visible());

    clock.clock.advance(0.010);
    shortcuts.release(raise);
    clock.clock.advance(1.29);
    EXPECT_TRUE(model->visible());
    clock.clock.advance(0.02);
    EXPECT_FALSE(model->visible());
    EXPECT_EQ(light.writes().size(), 4u);
    EXPECT_EQ(clock.clock.pendingCount(), 0);
}

// The release that falls on the instant a repeat is due, or that crosses
// from the shortcut's own thread while one is due, leaves no step after it:
// such a step would cancel the release's hide timer and leave the HUD up.
TEST_F(KeyboardBacklightTest, NoRepeatedStepRunsAfterTheRelease)
{
    Keys::keyboardBrightnessShortcut().set(KeyboardBrightnessShortcut::keyboardShortcut);
    auto model = makeModel();

    // The release comes first at the instant of the first repeat.
    clock.clock.schedule(seconds(0.5), [&] { shortcuts.release(raise); });
    shortcuts.press(raise);
    clock.clock.advance(0.5);
    clock.clock.advance(1.31);
    EXPECT_FALSE(model->visible());
    EXPECT_EQ(light.writes().size(), 1u);

    // The repeat comes first at the instant of the release: one more step,
    // then the release's timer hides the HUD.
    shortcuts.press(raise);
    clock.clock.schedule(seconds(0.5), [&] { shortcuts.release(raise); });
    clock.clock.advance(0.5);
    EXPECT_EQ(light.writes().size(), 3u);
    clock.clock.advance(1.31);
    EXPECT_FALSE(model->visible());

    // The release queued from another thread while the repeat falls due.
    shortcuts.press(raise);
    std::thread keyThread([&] { runOnMain([&] { shortcuts.release(raise); }); });
    keyThread.join();
    clock.clock.advance(0.5); // the repeat, before the queued release is handled
    test::drainEvents(); // the release
    const size_t steps = light.writes().size();
    clock.clock.advance(0.5);
    EXPECT_EQ(light.writes().size(), steps);
    clock.clock.advance(1.31);
    EXPECT_FALSE(model->visible());
    EXPECT_EQ(clock.clock.pendingCount(), 0);
}

TEST_F(KeyboardBacklightTest, SwitchingTheModeWhileAShortcutIsHeldStopsItsRepeats)
{
    Keys::keyboardBrightnessShortcut().set(KeyboardBrightnessShortcut::keyboardShortcut);
    auto model = makeModel();
    shortcuts.press(lower);
    Keys::keyboardBrightnessShortcut().set(KeyboardBrightnessShortcut::brightnessKeys);
    clock.clock.advance(2.0);
    EXPECT_EQ(light.writes(), std::vector<int>{28});
    shortcuts.release(lower); // nobody listens any more
    EXPECT_EQ(shortcuts.listeners(lower), 0);
    EXPECT_TRUE(model->visible()) << "the HUD of the held key stays until the next key";
    desk.sendMediaKey(keyboardUpKey, true);
    desk.sendMediaKey(keyboardUpKey, false);
    test::drainEvents();
    EXPECT_EQ(light.writes(), (std::vector<int>{28, 32}));
    clock.clock.advance(1.31);
    EXPECT_FALSE(model->visible());

    // A model that goes while a shortcut is held leaves nothing running.
    Keys::keyboardBrightnessShortcut().set(KeyboardBrightnessShortcut::keyboardShortcut);
    shortcuts.press(raise);
    model.reset();
    EXPECT_EQ(clock.clock.pendingCount(), 0);
    EXPECT_EQ(shortcuts.listeners(raise), 0);
}
