/*
 * Runs the key manager against a real X server, with a focused window that records the keys the
 * tap let through. Each test sends key strokes from the test keyboard, waits for the events to
 * reach the subscribers, then checks that the window saw none of the taken keys. One test covers
 * the Control translation, the other a volume key typed from a second thread while the watched
 * keys keep changing. Both skip when no server can be reached.
 */
#include "KeyManager/KeyManager.h"
#include "Platform/KeySource/X11KeySource.h"

#include "Async/tests/ManualClock.h"
#include "Platform/KeySource/tests/X11TestKeyboard.h"
#include "TestSupport/TestSupport.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace orvane;
using namespace orvane::test;

namespace {
// The real key tap on the test's X server, with a focused window of the
// keyboard's own that shows which keys got through.
struct KeyManagerOnX11 : ::testing::Test {
    X11TestKeyboard keyboard;
    TempConfigHome home;
    ManualClock clock;
    // Kept in the fixture because the manager holds a reference to it: the manager is a local of
    // the test body and so goes first.
    std::unique_ptr<PermissionsManager> permissions;

    // None without an X server.
    std::unique_ptr<KeyManager> start()
    {
        if (!keyboard.isConnected())
            return nullptr;
        EXPECT_TRUE(keyboard.openFocusedWindow());
        permissions = std::make_unique<PermissionsManager>(AccessibilityTrust::system(), SettingsOpener::system(), clock);
        EXPECT_TRUE(permissions->accessiblityGranted().get());
        // The factory makes a new X11KeySource at each call, so a rebuilt tap does not share one
        // with its predecessor.
        return std::make_unique<KeyManager>(
            *permissions, [] { return std::make_unique<X11KeySource>(&DesktopKeyHandover::system()); }, clock);
    }
};
} // namespace

TEST_F(KeyManagerOnX11, ControlPlusBrightnessArrivesAsTheBacklightKey)
{
    const std::unique_ptr<KeyManager> made = start();
    if (!made)
        GTEST_SKIP() << "no X server: DISPLAY is unset or unreachable";
    // The EXPECTs in start() record a failure without ending the test, so it is ended here.
    ASSERT_FALSE(HasFailure()) << "a focused window and the key grabs";
    KeyManager &manager = *made;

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
    // Two events are one tap: the press and the release.
    ASSERT_TRUE(waitUntil([&] { return backlight.size() == 2; }));
    // The modifiers are empty although Control is down, because Control was used up in making the
    // backlight key.
    EXPECT_EQ(backlight[0], (KeyManager::MediaKeyEvent{MediaKey::keyboardBrightnessUp, true, KeyModifiers{}}));
    EXPECT_EQ(backlight[1], (KeyManager::MediaKeyEvent{MediaKey::keyboardBrightnessUp, false, KeyModifiers{}}));
    EXPECT_TRUE(display.empty());
    const quint8 brightness = keyboard.keycode(Keysym::brightnessUp);
    for (const auto &k : keyboard.windowKeys())
        EXPECT_NE(k.keycode, brightness);

    // Control is up by now, so the same kind of key goes to the display subscriber.
    keyboard.tap(Keysym::brightnessDown);
    ASSERT_TRUE(waitUntil([&] { return display.size() == 2; }));
    EXPECT_EQ(display[0].key, MediaKey::brightnessDown);
}

// Switching the keyboard HUD on and off over and over (its backlight keys
// coming and going) while another client presses and releases volume up:
// every press and release reaches the volume subscriber, none the window.
TEST_F(KeyManagerOnX11, AVolumeKeyIsDeliveredEveryTimeWhileOtherKeysComeAndGo)
{
    const std::unique_ptr<KeyManager> made = start();
    if (!made)
        GTEST_SKIP() << "no X server: DISPLAY is unset or unreachable";
    ASSERT_FALSE(HasFailure()) << "a focused window and the key grabs";
    KeyManager &manager = *made;

    std::vector<KeyManager::MediaKeyEvent> volume;
    auto a = manager.events(MediaKey::volumeUp | MediaKey::volumeDown | MediaKey::mute).subscribe([&](const auto &e) {
        volume.push_back(e);
    });
    Subscription backlight;

    // The keyboard types on a thread of its own while this one changes the
    // keys; each tap waits for two changes, so taps and changes interleave.
    constexpr int taps = 100;
    std::atomic<int> changes{0};
    std::atomic<bool> typed{false}, abandoned{false};
    std::thread typist([&] {
        for (int i = 0; i < taps && !abandoned; ++i) {
            // Waiting for two more changes means at least one arrival and one departure of the
            // backlight keys finished since the last tap: with seen at 10, typing waits for 12.
            const int seen = changes;
            while (changes < seen + 2 && !abandoned)
                std::this_thread::yield();
            keyboard.tap(Keysym::volumeUp);
        }
        typed = true;
    });
    QElapsedTimer timer;
    timer.start();
    while (!typed) {
        // Each pass flips the backlight subscription, while the volume keys stay wanted throughout
        // and should stay taken.
        if (backlight.isActive())
            backlight.cancel();
        else
            backlight = manager.events(MediaKey::keyboardBrightnessUp | MediaKey::keyboardBrightnessDown)
                            .subscribe([](const auto &) {});
        // Counted after the change is done, so the typist never counts one that is still under
        // way.
        ++changes;
        // After 30 seconds the flag ends both of the typist's loops, so typed gets set and the
        // join below returns.
        if (timer.elapsed() > 30000)
            abandoned = true;
    }
    typist.join();
    ASSERT_FALSE(abandoned);

    // The result is not checked here: a shortfall from the 200 events shows up in the comparison
    // of transitions.
    waitUntil([&] { return volume.size() >= 2 * taps; });
    // Lets surplus events arrive too, so that a key delivered twice would also fail the
    // comparison.
    test::drainEvents();
    std::vector<bool> transitions;
    for (const auto &e : volume) {
        EXPECT_EQ(e.key, MediaKey::volumeUp);
        transitions.push_back(e.pressed.value_or(false));
    }
    // Strict alternation of press and release, which catches lost, doubled and swapped events
    // alike.
    std::vector<bool> expected;
    for (int i = 0; i < taps; ++i)
        expected.insert(expected.end(), {true, false});
    EXPECT_EQ(transitions, expected);
    const quint8 volumeUp = keyboard.keycode(Keysym::volumeUp);
    int reachedWindow = 0;
    for (const auto &k : keyboard.windowKeys())
        reachedWindow += k.keycode == volumeUp;
    EXPECT_EQ(reachedWindow, 0);
}
