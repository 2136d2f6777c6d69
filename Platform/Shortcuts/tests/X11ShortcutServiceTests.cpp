/*
 * Runs the shortcut service against a live X server. A test keyboard types, a recorder collects
 * the service's events, and a focused window shows which keys got through ungrabbed. Every test
 * starts with Control+Shift+K stored for raiseName. Events arrive asynchronously, so the tests
 * wait for them before comparing.
 */
#include "Platform/Shortcuts/X11ShortcutService.h"

#include "Platform/KeySource/tests/X11TestKeyboard.h"

#include "Loggable/tests/MemoryLogSink.h"
#include "TestSupport/StreamRecorder.h"
#include "TestSupport/TestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {
constexpr quint32 letterK = 'k', letterJ = 'j';
const QString raiseName = "increaseKeyboardBrightness";
using Events = std::vector<ShortcutEvent>;
constexpr auto down = ShortcutEvent::keyDown, up = ShortcutEvent::keyUp;
} // namespace

class X11ShortcutsOnServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping here keeps the test body from running, but TearDown() still runs, so it must
        // cope with a half-finished set-up.
        if (!keyboard.isConnected())
            GTEST_SKIP() << "no X server: DISPLAY is unset or unreachable";
        ASSERT_TRUE(keyboard.openFocusedWindow());
        Logger::setSink(log);
        // Control+Shift+K.
        shortcutKey(raiseName).set(Shortcut{0x28, CarbonModifier::control | CarbonModifier::shift});
    }
    void TearDown() override
    {
        Logger::setSink(nullptr);
        // The repeat rate belongs to the server and would outlast the test.
        if (changedRate)
            setRepeatRate(660, 25); // the server's defaults
    }

    bool setRepeatRate(int delayMs, int perSecond)
    {
        // Set before xset runs, so the rate is restored even if the call fails or a later
        // assertion ends the test.
        changedRate = true;
        return QProcess::execute("xset", {"r", "rate", QString::number(delayMs), QString::number(perSecond)}) == 0;
    }

    void typeShortcut(quint32 letter)
    {
        // The modifiers go down before the letter, since a grab is matched against the modifier
        // state at the moment the key is pressed.
        keyboard.press(Keysym::controlL);
        keyboard.press(Keysym::shiftL);
        keyboard.tap(letter);
        keyboard.release(Keysym::shiftL);
        keyboard.release(Keysym::controlL);
    }
    bool windowGot(quint32 keysym)
    {
        // The window records keycodes, so the keysym is translated first. The match then ignores
        // which modifiers were down.
        const quint8 code = keyboard.keycode(keysym);
        for (const auto &k : keyboard.windowKeys())
            if (k.keycode == code)
                return true;
        return false;
    }

    TempConfigHome home;
    bool changedRate = false;
    X11TestKeyboard keyboard;
    std::shared_ptr<MemoryLogSink> log = std::make_shared<MemoryLogSink>();
};

TEST_F(X11ShortcutsOnServer, AGrabbedShortcutGivesOneDownAndOneUpWhateverTheLocks)
{
    X11ShortcutService service;
    Recorder<ShortcutEvent> events;
    auto sub = events.subscribe(service.events(raiseName));
    // Checked without waiting: the grab has to be in place once the subscription returns.
    ASSERT_TRUE(service.isGrabbed(raiseName));

    typeShortcut(letterK);
    ASSERT_TRUE(waitUntil([&] { return events.values.size() == 2; }, 3000));
    EXPECT_EQ(events.values, (Events{down, up}));

    // Num Lock on, and the key held while the server repeats it.
    ASSERT_TRUE(setRepeatRate(20, 100));
    keyboard.tap(Keysym::numLock);
    keyboard.press(Keysym::controlL);
    keyboard.press(Keysym::shiftL);
    keyboard.press(letterK);
    // The condition never holds, so the full 150 ms pass: a 20 ms delay, then one repeat every 10
    // ms for the remaining 130 ms.
    waitUntil([] { return false; }, 150); // some 13 repeats of the server's own
    keyboard.release(letterK);
    keyboard.release(Keysym::shiftL);
    keyboard.release(Keysym::controlL);
    // The lock is server state too, so a second tap turns it off again for what follows.
    keyboard.tap(Keysym::numLock);
    ASSERT_TRUE(waitUntil([&] { return events.values.size() >= 4; }, 3000));
    // Any surplus events from the repeats are let in before the exact comparison, which would then
    // fail.
    drainEvents();
    EXPECT_EQ(events.values, (Events{down, up, down, up}));
    EXPECT_FALSE(windowGot(letterK));

    // K alone is not the shortcut: it reaches the window.
    keyboard.tap(letterK);
    EXPECT_TRUE(waitUntil([&] { return windowGot(letterK); }, 3000));
}

TEST_F(X11ShortcutsOnServer, ARecordedChangeMovesTheGrabAndTheLastListenerGivesItBack)
{
    X11ShortcutService service;
    Recorder<ShortcutEvent> events;
    auto sub = events.subscribe(service.events(raiseName));
    shortcutKey(raiseName).set(Shortcut{0x26, CarbonModifier::control | CarbonModifier::shift}); // J
    // K is typed first: with its old grab still in place, its own two events could satisfy the
    // count below. K reaching the window is what proves that the grab moved.
    typeShortcut(letterK);
    typeShortcut(letterJ);
    ASSERT_TRUE(waitUntil([&] { return events.values.size() == 2; }, 3000));
    EXPECT_TRUE(waitUntil([&] { return windowGot(letterK); }, 3000));

    sub.cancel();
    // Again checked at once, since cancelling the only subscription has to release the key before
    // it returns.
    EXPECT_FALSE(service.isGrabbed(raiseName));
    typeShortcut(letterJ);
    EXPECT_TRUE(waitUntil([&] { return windowGot(letterJ); }, 3000));
    // The J typed after the cancel added nothing to the two events from before.
    EXPECT_EQ(events.values, (Events{down, up}));
}

TEST_F(X11ShortcutsOnServer, AShortcutHeldByAnotherProgramIsLoggedAndLeftAlone)
{
    // This grab must come before the subscription, because X refuses a key combination that
    // another client already holds.
    ASSERT_TRUE(keyboard.grabElsewhere(letterK));
    X11ShortcutService service;
    Recorder<ShortcutEvent> events;
    auto sub = events.subscribe(service.events(raiseName));
    EXPECT_FALSE(service.isGrabbed(raiseName));
    bool logged = false;
    for (const auto &e : log->entries())
        logged |= e.message.contains("Another program holds the shortcut");
    EXPECT_TRUE(logged);
}

TEST_F(X11ShortcutsOnServer, KeyRepeatIsTheServersRate)
{
    X11ShortcutService service;
    // The rate changes after the service was made, so keyRepeat() has to give the current one. The
    // server counts repeats per second: 40 of them make an interval of 1000 / 40 = 25 ms.
    ASSERT_TRUE(setRepeatRate(300, 40));
    EXPECT_EQ(service.keyRepeat(), (KeyRepeat{std::chrono::milliseconds(300), std::chrono::milliseconds(25)}));
    ASSERT_TRUE(setRepeatRate(660, 25));
    EXPECT_EQ(service.keyRepeat(), (KeyRepeat{std::chrono::milliseconds(660), std::chrono::milliseconds(40)}));
}
