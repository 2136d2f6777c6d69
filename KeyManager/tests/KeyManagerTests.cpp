/*
 * Checks the key manager with a fake key desk, a fake permission and a clock moved by hand, so
 * that timing and refusals can be set exactly. Tests subscribe, send keys through the desk or
 * straight into handle(), let the posted events run, then compare what subscribers heard with what
 * the desk swallowed or passed to the desktop. The desk also counts starts, stops and changes,
 * which shows whether a running tap was altered in place or rebuilt. Every test gets its own
 * manager, and its log messages are collected in memory.
 */
#include "KeyManager/KeyManager.h"

#include "Async/tests/ManualClock.h"
#include "Loggable/tests/MemoryLogSink.h"
#include "OrvaneCore/CoreSettings.h"
#include "Platform/Accessibility/tests/FakeAccessibilityTrust.h"
#include "Platform/KeySource/tests/FakeKeySource.h"
#include "Platform/SettingsOpener/tests/FakeSettingsOpener.h"
#include "TestSupport/TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace orvane;
using Event = KeyManager::MediaKeyEvent;
using Outcome = FakeKeyDesk::Outcome;

namespace {

constexpr MediaKey soundUp = MediaKey::volumeUp, brightnessUp = MediaKey::brightnessUp, play = MediaKey::playPause;
const MediaKey volumeKeys = MediaKey::volumeUp | MediaKey::volumeDown | MediaKey::mute;
const MediaKey playerKeys
    = MediaKey::playPause | MediaKey::next | MediaKey::previous | MediaKey::rewind | MediaKey::fastForward;
const MediaKey brightnessKeys = MediaKey::brightnessUp | MediaKey::brightnessDown;
const MediaKey backlightKeys = MediaKey::keyboardBrightnessUp | MediaKey::keyboardBrightnessDown;

// The callback holds this object's address, so a Subscriber must stay where it was made; tests
// that end one early keep it in a unique_ptr. The subscription is declared after the events and so
// is dropped before them.
struct Subscriber {
    std::vector<Event> events;
    Subscription subscription;
    Subscriber(KeyManager &manager, MediaKey keys, bool coalesced = false)
    {
        auto stream = coalesced ? manager.coalescedEvents(keys) : manager.events(keys);
        subscription = stream.subscribe([this](const Event &e) { events.push_back(e); });
    }
};

Event pressed(MediaKey key, int presses = 1, quint8 modifiers = 0)
{
    Event e{key, true, KeyModifiers{modifiers}};
    // Set separately because the braces above stop at the modifiers, which leaves presses at its
    // default of 1.
    e.presses = presses;
    return e;
}
Event released(MediaKey key, quint8 modifiers = 0)
{
    return {key, false, KeyModifiers{modifiers}};
}

class KeyManagerTest : public ::testing::Test {
protected:
    KeyManagerTest()
    {
        // The sink and the setting are shared by the whole process, so each test sets both anew to
        // keep an earlier one from showing through.
        Logger::setSink(log);
        Keys::extendedKeyboardSupport().reset();
    }
    ~KeyManagerTest() override { Logger::setSink(nullptr); }

    // Presses and releases a media key, lets the hand-overs arrive.
    Outcome type(MediaKey key, quint8 modifiers = 0)
    {
        // Only the outcome of the press is returned; what became of the release has to be read
        // from the subscriber's events.
        const Outcome down = desk.sendMediaKey(key, true, false, KeyModifiers{modifiers});
        desk.sendMediaKey(key, false, false, KeyModifiers{modifiers});
        test::drainEvents();
        return down;
    }
    std::vector<QString> messages() const
    {
        std::vector<QString> out;
        for (const auto &e : log->entries())
            out.push_back(e.message);
        return out;
    }

    test::TempConfigHome home;
    std::shared_ptr<MemoryLogSink> log = std::make_shared<MemoryLogSink>();
    ManualClock clock;
    // Trusted from the start, so the first subscription can start the tap without moving the
    // clock.
    FakeAccessibilityTrust trust{true};
    FakeSettingsOpener opener;
    PermissionsManager permissions{trust, opener, clock};
    FakeKeyDesk desk;
    // Declared last because it refers to the permissions, the desk and the clock, and so is
    // destroyed before them.
    KeyManager manager{permissions, desk.factory(), clock};
};

} // namespace

TEST_F(KeyManagerTest, TheFirstSubscriberStartsTheTapAtOnce)
{
    // Without subscribers the wanted key set is empty, and an empty set starts no tap, even with
    // the permission granted.
    EXPECT_FALSE(desk.isRunning());
    Subscriber volume(manager, volumeKeys);
    EXPECT_TRUE(desk.isRunning());
    // Exactly one message also shows that the tap was started only once.
    EXPECT_EQ(messages(), std::vector<QString>{"Listening to keyboard keys [volumeUp, volumeDown, mute]"});
    EXPECT_EQ(log->entries()[0].category, "KeyManagerSubSystem");
    EXPECT_EQ(log->entries()[0].level, LogLevel::Notice);
}

TEST_F(KeyManagerTest, OneTapWatchesTheUnionAndEachKeyReachesOnlyItsSubscribers)
{
    Subscriber volume(manager, volumeKeys);
    Subscriber player(manager, playerKeys);
    // The second subscriber widens the running tap, so the desk holds one watch with both groups
    // in it.
    EXPECT_EQ(desk.watch()->keys, volumeKeys | playerKeys);
    EXPECT_EQ(type(soundUp), Outcome::swallowed);
    EXPECT_EQ(
        volume.events,
        (std::vector<Event>{{MediaKey::volumeUp, true, KeyModifiers{}}, {MediaKey::volumeUp, false, KeyModifiers{}}}));
    EXPECT_TRUE(player.events.empty());
    EXPECT_EQ(type(play), Outcome::swallowed);
    EXPECT_EQ(player.events.size(), 2u);
    // Still the two from the volume key: the player key added nothing here.
    EXPECT_EQ(volume.events.size(), 2u);
}

// Key events that queued up while the main thread was busy (a held key's
// repeats) reach a coalescing subscriber as one press per run of the same
// key and modifiers; a plain subscriber still hears each.
TEST_F(KeyManagerTest, QueuedPressesOfOneKeyComeAsOneToACoalescingSubscriber)
{
    Subscriber plain(manager, volumeKeys);
    Subscriber coalesced(manager, volumeKeys, true);
    constexpr MediaKey soundDown = MediaKey::volumeDown;
    const quint8 shift = KeyModifiers::shift;
    // The first is a fresh press and the other two are repeats, which together give the run of 3
    // expected below.
    for (int i = 0; i < 3; ++i)
        desk.sendMediaKey(soundUp, true, i > 0);
    desk.sendMediaKey(soundUp, true, true, KeyModifiers{shift}); // other modifiers: a run of its own
    // A release is not merged and also closes the run before it.
    desk.sendMediaKey(soundUp, false, false, KeyModifiers{shift});
    desk.sendMediaKey(soundDown, true, false);
    desk.sendMediaKey(soundDown, true, true);
    desk.sendMediaKey(soundUp, true, false); // after the other key: a new run
    test::drainEvents();
    EXPECT_EQ(coalesced.events,
              (std::vector<Event>{pressed(MediaKey::volumeUp, 3), pressed(MediaKey::volumeUp, 1, shift),
                                  released(MediaKey::volumeUp, shift), pressed(MediaKey::volumeDown, 2),
                                  pressed(MediaKey::volumeUp)}));
    // All that was sent, uncoalesced: 3 and 1 presses of volumeUp, its release, 2 presses of
    // volumeDown and 1 more of volumeUp make 8.
    EXPECT_EQ(plain.events.size(), 8u);

    // One at a time, each comes on its own.
    coalesced.events.clear();
    // Each call drains the event loop before it returns, so the queue is emptied between the two
    // strokes.
    type(soundUp);
    type(soundUp);
    EXPECT_EQ(coalesced.events,
              (std::vector<Event>{pressed(MediaKey::volumeUp), released(MediaKey::volumeUp),
                                  pressed(MediaKey::volumeUp), released(MediaKey::volumeUp)}));
}

// The tap hands over what waited in one go and says when it is done, so a
// coalescing subscriber (the volume) hears of a key in the same turn of the
// event loop that brought it, not one turn later.
TEST_F(KeyManagerTest, ACoalescingSubscriberHearsOfAKeyInTheTurnThatBroughtIt)
{
    Subscriber coalesced(manager, volumeKeys, true);
    desk.sendMediaKey(soundUp, true);
    desk.sendMediaKey(soundUp, true, true);
    QCoreApplication::sendPostedEvents(); // one turn
    EXPECT_EQ(coalesced.events, std::vector<Event>{pressed(MediaKey::volumeUp, 2)});

    // Called other than by the tap, it still waits for the next turn.
    coalesced.events.clear();
    // No hand-over is under way, so the first event finds the queue empty and posts a delivery;
    // the second joins the queue, and one delivery serves both.
    manager.handle({MediaKey::volumeUp, true, false, KeyModifiers{}});
    manager.handle({MediaKey::volumeUp, true, true, KeyModifiers{}});
    EXPECT_TRUE(coalesced.events.empty());
    test::drainEvents();
    EXPECT_EQ(coalesced.events, std::vector<Event>{pressed(MediaKey::volumeUp, 2)});
}

TEST_F(KeyManagerTest, ControlTurnsABrightnessKeyIntoTheBacklightKey)
{
    Subscriber display(manager, brightnessKeys);
    Subscriber backlight(manager, backlightKeys);
    // The desk swallows the key because the display subscriber wants brightnessUp; the translation
    // to the backlight key comes only afterwards, in the manager.
    EXPECT_EQ(type(brightnessUp, KeyModifiers::control | KeyModifiers::shift), Outcome::swallowed);
    EXPECT_TRUE(display.events.empty());
    ASSERT_EQ(backlight.events.size(), 2u);
    // Only Control is taken out: Control with Shift goes in, Shift alone comes out.
    EXPECT_EQ(backlight.events[0], (Event{MediaKey::keyboardBrightnessUp, true, KeyModifiers{KeyModifiers::shift}}));
}

// A held key stays what it was pressed as: Control let go before the key
// (as xdotool's chords do) or pressed while it is held changes nothing
// until the next press.
TEST_F(KeyManagerTest, ABrightnessKeyIsReleasedAsTheKeyItWasPressedAs)
{
    Subscriber display(manager, brightnessKeys);
    Subscriber backlight(manager, backlightKeys);
    struct Step {
        bool pressed, repeat;
        quint8 modifiers;
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;
        // Decided by the modifiers of the first step alone, whatever the later steps carry.
        bool backlightHears; // else the display
    } cases[] = {
        {"Control let go first", {{true, false, KeyModifiers::control}, {false, false, 0}}, true},
        {"Control let go while repeating", {{true, false, KeyModifiers::control}, {true, true, 0}, {false, false, 0}}, true},
        {"Control pressed while held",
         {{true, false, 0}, {true, true, KeyModifiers::control}, {false, false, KeyModifiers::control}},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        display.events.clear();
        backlight.events.clear();
        // Plain subscribers are served inside handle(), so no events need draining before the
        // checks.
        for (const Step &step : c.steps)
            manager.handle({MediaKey::brightnessUp, step.pressed, step.repeat, KeyModifiers{step.modifiers}});
        // All steps must reach the one subscriber: 2 events in the first case, 3 in each of the
        // others.
        EXPECT_EQ((c.backlightHears ? backlight : display).events.size(), c.steps.size());
        EXPECT_TRUE((c.backlightHears ? display : backlight).events.empty());
    }
    // The next press is read afresh.
    backlight.events.clear();
    display.events.clear();
    // The release that ended the last case removed the remembered key, so this press without
    // Control is the display's.
    manager.handle({MediaKey::brightnessUp, true, false, KeyModifiers{}});
    EXPECT_EQ(display.events.size(), 1u);
    EXPECT_TRUE(backlight.events.empty());
}

TEST_F(KeyManagerTest, ControlBrightnessGoesToTheDesktopWhenNobodyTakesBrightness)
{
    Subscriber backlight(manager, backlightKeys);
    // The tap watches the keys as the keyboard sends them. Only the backlight keys are wanted
    // here, so brightnessUp is not taken and never gets to the manager to be translated.
    EXPECT_EQ(type(brightnessUp, KeyModifiers::control), Outcome::reachedDesktop);
    EXPECT_TRUE(backlight.events.empty());
}

TEST_F(KeyManagerTest, ModifiersPassAsTheyCameButForControlOnABrightnessKey)
{
    Subscriber volume(manager, volumeKeys);
    struct Case {
        std::optional<KeyModifiers> in, out;
    } cases[] = {
        {KeyModifiers{KeyModifiers::shift | KeyModifiers::alt}, KeyModifiers{KeyModifiers::shift | KeyModifiers::alt}},
        {KeyModifiers{KeyModifiers::control}, KeyModifiers{KeyModifiers::control}}, // Control stays on other keys
        {KeyModifiers{KeyModifiers::super}, KeyModifiers{KeyModifiers::super}},
        {std::nullopt, std::nullopt}, // a source that could not tell
    };
    for (const auto &c : cases) {
        volume.events.clear();
        // Only presses are sent: each fresh press overwrites what was remembered for the key, so
        // the missing releases do not carry over to the next case.
        desk.sendMediaKey(soundUp, true, false, c.in);
        test::drainEvents();
        ASSERT_FALSE(volume.events.empty());
        EXPECT_EQ(volume.events[0], (Event{MediaKey::volumeUp, true, c.out}));
    }
}

TEST_F(KeyManagerTest, WhenTheLastSubscriberLeavesTheKeysGoBackToTheDesktop)
{
    auto volume = std::make_unique<Subscriber>(manager, volumeKeys);
    auto player = std::make_unique<Subscriber>(manager, playerKeys);
    player.reset();
    EXPECT_EQ(desk.watch()->keys, volumeKeys);
    const int starts = desk.startCount();
    // With the last keys gone the tap is stopped and no new one is built, which is why the start
    // count stays as it was.
    volume.reset();
    EXPECT_FALSE(desk.isRunning());
    EXPECT_EQ(desk.startCount(), starts);
    EXPECT_EQ(type(soundUp), Outcome::reachedDesktop);
}

TEST_F(KeyManagerTest, LosingThePermissionStopsTheTapHalfASecondAfterTheRecheck)
{
    Subscriber volume(manager, volumeKeys);
    clock.advance(1.0); // past the first follow-up of the permission, at 0.5 s
    EXPECT_TRUE(desk.isRunning());
    trust.setTrusted(false);
    clock.advance(0.1); // the re-check
    EXPECT_FALSE(permissions.accessiblityGranted().get());
    EXPECT_TRUE(desk.isRunning());
    // The delay runs from the re-check: 0.49 s later the tap still runs, and another 0.01 s
    // completes the half second.
    clock.advance(0.49);
    EXPECT_TRUE(desk.isRunning());
    clock.advance(0.01);
    EXPECT_FALSE(desk.isRunning());
    EXPECT_EQ(type(soundUp), Outcome::reachedDesktop);

    trust.setTrusted(true);
    // Enough for a re-check within 0.1 s and the half second after it, with 0.1 s to spare.
    clock.advance(0.7);
    EXPECT_TRUE(desk.isRunning());
    EXPECT_EQ(type(soundUp), Outcome::swallowed);
    // Just the press and release typed last; the stroke made while the tap was stopped went to the
    // desktop and is not made up for.
    EXPECT_EQ(volume.events.size(), 2u); // the same subscriber, served again
}

TEST_F(KeyManagerTest, TogglingExtendedSupportRebuildsTheTapWithOrWithoutTheFunctionKeys)
{
    Subscriber display(manager, brightnessKeys);
    EXPECT_TRUE(desk.watch()->functionKeys);
    // Counted from here because the subscription above has already started the tap once.
    const int starts = desk.startCount();
    Keys::extendedKeyboardSupport().set(false);
    test::drainEvents();
    // The function-key choice is passed in when the tap is built, so a change shows as one more
    // start, not as a change in place.
    EXPECT_EQ(desk.startCount(), starts + 1);
    EXPECT_FALSE(desk.watch()->functionKeys);
    Keys::extendedKeyboardSupport().set(true);
    test::drainEvents();
    EXPECT_EQ(desk.startCount(), starts + 2);
    EXPECT_TRUE(desk.watch()->functionKeys);
}

TEST_F(KeyManagerTest, ARefusedTapIsLoggedAndTakesThePermissionAway)
{
    // Has to come before the subscription, which starts the tap from within the Subscriber's
    // constructor.
    desk.failNextStart();
    // The failure text goes to standard output as well as to the log, and both are checked.
    testing::internal::CaptureStdout();
    Subscriber volume(manager, volumeKeys);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Event tap creation failed: is your application sandboxed?\n");
    EXPECT_EQ(messages().back(),
              "Media keys stay with the desktop: Event tap creation failed: is your application sandboxed?");
    EXPECT_EQ(log->entries().back().level, LogLevel::Error);
    EXPECT_EQ(trust.interceptFailures(), 1);
    // The failure is reported at once, but the permission falls only at its next check.
    clock.advance(0.1);
    EXPECT_FALSE(permissions.accessiblityGranted().get());
}

// A HUD switched on and off (its subscriber coming and going) changes the
// running tap by its own keys: the tap is never restarted and the keys of
// the others are never let go, so none of their presses is lost.
TEST_F(KeyManagerTest, ASubscriberComingAndGoingChangesTheRunningTapByItsKeys)
{
    constexpr MediaKey backlightUp = MediaKey::keyboardBrightnessUp;
    Subscriber volume(manager, volumeKeys);
    std::vector<MediaKey> givenBack;
    for (int i = 0; i < 3; ++i) {
        auto backlight = std::make_unique<Subscriber>(manager, backlightKeys);
        EXPECT_EQ(desk.watch()->keys, volumeKeys | backlightKeys);
        // The backlight key is typed as itself here, not as Control with a brightness key, so the
        // desk can take it directly.
        EXPECT_EQ(type(backlightUp), Outcome::swallowed);
        EXPECT_EQ(backlight->events.size(), 2u);
        EXPECT_EQ(type(soundUp), Outcome::swallowed);
        backlight.reset();
        EXPECT_EQ(desk.watch()->keys, volumeKeys);
        EXPECT_EQ(type(soundUp), Outcome::swallowed);
        // Shows that the departed subscriber's keys are really given back, while the volume key
        // typed just before is still taken.
        EXPECT_EQ(type(backlightUp), Outcome::reachedDesktop);
        givenBack.push_back(backlightKeys);
    }
    // Two volume strokes a round, each a press and a release, over three rounds: 2 x 2 x 3 = 12.
    EXPECT_EQ(volume.events.size(), 12u);
    EXPECT_EQ(desk.startCount(), 1);
    EXPECT_EQ(desk.stopCount(), 0);
    // One change when the backlight keys are added and one when they are removed, in each of three
    // rounds.
    EXPECT_EQ(desk.changeCount(), 6);
    EXPECT_EQ(desk.givenBack(), givenBack);
    EXPECT_EQ(messages().back(), "Listening to keyboard keys [volumeUp, volumeDown, mute]");
}

TEST_F(KeyManagerTest, ASubscriberToKeysAlreadyWatchedChangesNothing)
{
    Subscriber volume(manager, volumeKeys);
    // One set is part of the watched keys and the other equals them, so the union stays the same
    // whether the newcomer arrives or leaves, for either kind of stream.
    for (MediaKey keys : {MediaKey::volumeUp, volumeKeys}) {
        for (bool coalesced : {false, true}) {
            auto another = std::make_unique<Subscriber>(manager, keys, coalesced);
            another.reset();
        }
    }
    EXPECT_EQ(desk.startCount(), 1);
    EXPECT_EQ(desk.stopCount(), 0);
    EXPECT_EQ(desk.changeCount(), 0);
    // The listening message is written only after the comparison of key sets, so an unchanged set
    // adds no second one.
    EXPECT_EQ(messages().size(), 1u);
}

TEST_F(KeyManagerTest, ARefusedChangeTakesThePermissionAwayAndTheTapKeepsItsKeys)
{
    Subscriber volume(manager, volumeKeys);
    clock.advance(1.0); // past the first follow-up of the permission
    // Refuses a change to the running tap, not a start: the volume subscriber has already started
    // it.
    desk.failNextChange();
    testing::internal::CaptureStdout();
    Subscriber player(manager, playerKeys);
    // Captured only to keep the expected failure text out of the test output.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(messages().back(),
              "Media keys stay with the desktop: Event tap creation failed: is your application sandboxed?");
    EXPECT_EQ(trust.interceptFailures(), 1);
    // The refused change leaves the earlier key set in force: volume keys are still taken, while
    // the player keys that were to be added go to the desktop.
    EXPECT_EQ(type(soundUp), Outcome::swallowed);
    EXPECT_EQ(type(play), Outcome::reachedDesktop);
    EXPECT_EQ(volume.events.size(), 2u);

    // Without the permission the tap stops, as after a refused start.
    clock.advance(0.1);
    EXPECT_FALSE(permissions.accessiblityGranted().get());
    // The permission is gone, yet the tap runs on until the manager follows half a second later.
    EXPECT_TRUE(desk.isRunning());
    clock.advance(0.5);
    EXPECT_FALSE(desk.isRunning());
}
