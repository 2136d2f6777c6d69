/*
 * Tests X11KeySource at two levels: its static maps from state bits and keysyms need no server,
 * while the fixture's tests send fake key events to a running X server and are skipped when none
 * can be reached. Two observers tell where a key went: Received records what the source's callback
 * was given, and the keyboard's focused window records what the source left alone. Events come in
 * on the source's own thread, so the tests wait for a count or a state before they compare.
 */
#include "Platform/DesktopSettings/tests/MemoryDesktopSettings.h"
#include "Platform/KeySource/X11KeySource.h"
#include "Platform/KeySource/tests/X11TestKeyboard.h"

#include "Loggable/tests/MemoryLogSink.h"
#include "TestSupport/TestSupport.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

using namespace orvane;
using namespace orvane::test;

TEST(X11KeySource, ModifierStateMapsOntoOurModifiers)
{
    // The keymap decides which Mod bit carries Alt or Super, so modifiers() is given those two
    // masks; this table uses Mod1 for Alt and Mod4 for Super.
    constexpr quint16 shift = 1, lock = 2, control = 4, mod1 = 8, mod2 = 16, mod4 = 64;
    struct Case {
        quint16 state;
        quint8 modifiers;
    } cases[] = {
        {0, 0},
        {shift, KeyModifiers::shift},
        {control, KeyModifiers::control},
        {mod1, KeyModifiers::alt},
        {mod4, KeyModifiers::super},
        {lock, 0}, // Caps Lock and Num Lock are locks, not modifiers
        {mod2, 0},
        {quint16(shift | control | mod1 | mod4 | mod2 | lock),
         KeyModifiers::shift | KeyModifiers::control | KeyModifiers::alt | KeyModifiers::super},
    };
    // The last row's state is 1 + 4 + 8 + 64 + 16 + 2 = 95, and the lock bits 2 and 16 must drop
    // out of it.
    for (const auto &c : cases)
        EXPECT_EQ(X11KeySource::modifiers(c.state, mod1, mod4), KeyModifiers{c.modifiers}) << "state " << c.state;
}

TEST(X11KeySource, EveryMediaKeyHasAKeysymAndOnlyTheDisplayBrightnessKeysAFunctionKey)
{
    for (const auto &[key, name] : MediaKey::members())
        EXPECT_FALSE(X11KeySource::keysymsOf(key).empty()) << name;
    // One media key may answer to several keysyms; comparing vectors fixes their order as well.
    EXPECT_EQ(X11KeySource::keysymsOf(MediaKey::playPause), (std::vector<quint32>{0x1008FF14, 0x1008FF31}));
    EXPECT_EQ(X11KeySource::functionKeysymsOf(MediaKey::brightnessDown), std::vector<quint32>{0xFFCB}); // F14
    EXPECT_EQ(X11KeySource::functionKeysymsOf(MediaKey::brightnessUp), std::vector<quint32>{0xFFCC}); // F15
    EXPECT_TRUE(X11KeySource::functionKeysymsOf(MediaKey::volumeUp).empty());
}

namespace {
// Collects events on the source's thread while the test's thread polls for them. Each access holds
// the mutex, and the getters return copies, so a test can go through a list while more events
// arrive.
class Received {
public:
    MediaKeySource::Callback callback()
    {
        // The callback keeps a pointer to this object, so it must outlive the source. The tests
        // declare it before the source, which makes it the later of the two to be destroyed.
        return [this](const MediaKeySource::Event &e) {
            std::lock_guard lock(m_mutex);
            m_events.push_back(e);
            m_threads.push_back(QThread::currentThread()->objectName());
            // Pointers tell apart two threads that share a name, which the names alone would not.
            m_threadObjects.insert(QThread::currentThread());
        };
    }
    std::vector<MediaKeySource::Event> events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    QStringList threads() const
    {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }
    // How many threads the events came on.
    size_t threadCount() const
    {
        std::lock_guard lock(m_mutex);
        return m_threadObjects.size();
    }
    bool waitFor(size_t n)
    {
        // At least n: auto-repeat can add more events than a test asked for. After 3 seconds
        // without them the answer is false.
        return waitUntil([&] { return events().size() >= n; }, 3000);
    }

private:
    mutable std::mutex m_mutex;
    std::vector<MediaKeySource::Event> m_events;
    QStringList m_threads;
    std::set<QThread *> m_threadObjects;
};

MediaKeyWatch mediaWatch(MediaKey keys)
{
    // The second field is the switch for function keys. It is off here, so F14 does not count as
    // brightness down.
    return {keys, false};
}
} // namespace

// The keyboard is an X client apart from the source, so it can send keys and also see those the
// source does not take.
class X11KeySourceOnServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!keyboard.isConnected())
            GTEST_SKIP() << "no X server: DISPLAY is unset or unreachable";
        // Without a focused window an ungrabbed key would go unseen, and the checks on
        // windowKeys() would mean nothing. A failure here keeps the test's body from running.
        ASSERT_TRUE(keyboard.openFocusedWindow());
    }
    X11TestKeyboard keyboard;
};

TEST_F(X11KeySourceOnServer, HeldKeyIsPressRepeatsAndOneReleaseOnTheRunloopThread)
{
    Received got;
    X11KeySource source;
    ASSERT_TRUE(source.start(mediaWatch(MediaKey::volumeDown), got.callback()));
    keyboard.press(Keysym::volumeDown);
    // The server's own auto-repeat, while the key stays down.
    ASSERT_TRUE(got.waitFor(3));
    keyboard.release(Keysym::volumeDown);
    // Repeats may still come in after the release was sent, so the wait is for the last event to
    // be a release, not for a count.
    ASSERT_TRUE(waitUntil([&] { return !got.events().back().pressed; }, 3000));
    const auto events = got.events();
    // With four events the pattern is press, repeat, repeat, release: all but the last are
    // pressed, and only the middle ones are repeats.
    for (size_t i = 0; i < events.size(); ++i) {
        const bool first = i == 0, last = i + 1 == events.size();
        EXPECT_EQ(events[i].key, MediaKey::volumeDown);
        EXPECT_EQ(events[i].pressed, !last) << i;
        EXPECT_EQ(events[i].repeat, !first && !last) << i;
    }
    EXPECT_EQ(got.threads().front(), "Presslane Runloop");
    EXPECT_TRUE(keyboard.windowKeys().empty());
}

TEST_F(X11KeySourceOnServer, WatchedKeyIsTakenWhateverTheModifiersAndLocks)
{
    Received got;
    X11KeySource source;
    ASSERT_TRUE(source.start(mediaWatch(MediaKey::volumeUp), got.callback()));
    // An X grab matches an exact set of modifiers, locks included, so a key grabbed without Num
    // Lock's bit would be missed while the lock is on.
    keyboard.tap(Keysym::numLock); // Num Lock on
    keyboard.press(Keysym::shiftL);
    keyboard.press(Keysym::altL);
    keyboard.tap(Keysym::volumeUp);
    keyboard.release(Keysym::altL);
    keyboard.release(Keysym::shiftL);
    // The lock belongs to the server and would stay on for later tests.
    keyboard.tap(Keysym::numLock); // and off again
    ASSERT_TRUE(got.waitFor(2));
    const auto events = got.events();
    // Num Lock is on at this moment but must not show up among the modifiers.
    EXPECT_EQ(*events[0].modifiers, KeyModifiers{KeyModifiers::shift | KeyModifiers::alt});
    const auto windowKeys = keyboard.windowKeys();
    // The window rightly gets Num Lock, Shift and Alt, so only the volume key's code is looked
    // for, not an empty list.
    const quint8 volumeUp = keyboard.keycode(Keysym::volumeUp);
    for (const auto &k : windowKeys)
        EXPECT_NE(k.keycode, volumeUp);
}

TEST_F(X11KeySourceOnServer, AFunctionKeyIsTakenOnlyWithItsSwitchAndArrivesAsTheBrightnessKey)
{
    // A keymap may have no key for F14, so a spare keycode is given its keysym.
    if (!keyboard.keycode(0xFFCB)) {
        ASSERT_TRUE(keyboard.borrowKeycode(0xFFCB)) << "no spare keycode for F14";
    }
    Received got;
    X11KeySource source;
    ASSERT_TRUE(source.start({MediaKey::brightnessDown, false}, got.callback()));
    keyboard.tap(0xFFCB);
    const quint8 f14 = keyboard.keycode(0xFFCB);
    // With the switch off, both the press and the release go to the window.
    ASSERT_TRUE(waitUntil([&] { return keyboard.windowKeys().size() == 2; }, 3000));
    EXPECT_EQ(keyboard.windowKeys().front(), (X11TestKeyboard::WindowKey{true, f14}));

    ASSERT_TRUE(source.changeWatch({MediaKey::brightnessDown, true}));
    keyboard.tap(0xFFCB);
    ASSERT_TRUE(got.waitFor(2));
    const auto events = got.events();
    EXPECT_EQ(events[0], (MediaKeySource::Event{MediaKey::brightnessDown, true, false, KeyModifiers{}}));
    EXPECT_EQ(events[1], (MediaKeySource::Event{MediaKey::brightnessDown, false, false, KeyModifiers{}}));
    // Still the two from the first tap: the second tap went to the source alone.
    EXPECT_EQ(keyboard.windowKeys().size(), 2u);
}

TEST_F(X11KeySourceOnServer, AKeyHeldByAnotherClientIsRefusedAndNothingIsKept)
{
    ASSERT_TRUE(keyboard.grabElsewhere(Keysym::mute));
    Received got;
    X11KeySource source;
    // The watch is all or nothing: one refused key makes start fail and undoes the grabs that
    // worked.
    EXPECT_FALSE(source.start(mediaWatch(MediaKey::volumeUp | MediaKey::mute), got.callback()));
    // Volume up was not kept either: it reaches the window.
    keyboard.tap(Keysym::volumeUp);
    const quint8 volumeUp = keyboard.keycode(Keysym::volumeUp);
    ASSERT_TRUE(waitUntil([&] { return !keyboard.windowKeys().empty(); }, 3000));
    EXPECT_EQ(keyboard.windowKeys().front(), (X11TestKeyboard::WindowKey{true, volumeUp}));
    EXPECT_TRUE(got.events().empty());
}

TEST_F(X11KeySourceOnServer, ARefusedGrabIsLoggedWithItsKeyModifiersAndTheServersError)
{
    auto log = std::make_shared<MemoryLogSink>();
    Logger::setSink(log);
    ASSERT_TRUE(keyboard.grabElsewhere(Keysym::mute));
    Received got;
    X11KeySource source;
    EXPECT_FALSE(source.start(mediaWatch(MediaKey::volumeUp | MediaKey::mute), got.callback()));
    // Taken out before the checks below, so one that fails and returns early does not leave this
    // sink in place.
    Logger::setSink(nullptr);

    QStringList lines;
    for (const LogEntry &e : log->entries())
        if (e.category == "X11KeySourceSubSystem" && e.level == LogLevel::Error)
            lines << e.message;
    // Only the key held elsewhere, once, under every modifier set the source asked for.
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    // Keycodes depend on the server's keymap, so the number is looked up and not written out.
    const QString mute = QString::number(keyboard.keycode(Keysym::mute));
    EXPECT_TRUE(lines[0].startsWith("The X server refused to grab keycode " + mute + " (mute) with modifiers 0x0, "))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(": BadAccess")) << lines[0].toStdString();
    // The commas on both sides keep 0x10 or 0x11 from passing for 0x1.
    EXPECT_TRUE(lines[0].contains(", 0x1, ")) << "Shift: " << lines[0].toStdString();
}

TEST_F(X11KeySourceOnServer, StoppingGivesTheKeysBack)
{
    Received got;
    X11KeySource source;
    ASSERT_TRUE(source.start(mediaWatch(MediaKey::volumeUp), got.callback()));
    source.stop();
    keyboard.tap(Keysym::volumeUp);
    EXPECT_TRUE(waitUntil([&] { return keyboard.windowKeys().size() == 2; }, 3000));
    // Asked only after the window has both events, so the tap has already run its course.
    EXPECT_TRUE(got.events().empty());
}

// The connection and its thread stay: a key held across the change is
// released as it was pressed, one that left reaches the window, one that
// came is taken.
TEST_F(X11KeySourceOnServer, AChangeOfWatchTakesOnlyTheKeysThatCameAndGivesBackOnlyThoseThatLeft)
{
    Received got;
    X11KeySource source;
    ASSERT_TRUE(source.start(mediaWatch(MediaKey::volumeUp | MediaKey::volumeDown), got.callback()));
    keyboard.press(Keysym::volumeUp);
    // The press must have arrived before the watch changes, or the key would not be held across
    // the change.
    ASSERT_TRUE(got.waitFor(1));
    ASSERT_TRUE(source.changeWatch(mediaWatch(MediaKey::volumeUp | MediaKey::mute)));
    keyboard.release(Keysym::volumeUp);
    keyboard.tap(Keysym::mute);
    keyboard.tap(Keysym::volumeDown);
    ASSERT_TRUE(got.waitFor(4));
    const quint8 volumeDown = keyboard.keycode(Keysym::volumeDown);
    // Volume down left the watch, so its press and release are the only keys the window gets.
    ASSERT_TRUE(waitUntil([&] { return keyboard.windowKeys().size() == 2; }, 3000));
    EXPECT_EQ(keyboard.windowKeys(), (std::vector<X11TestKeyboard::WindowKey>{{true, volumeDown}, {false, volumeDown}}));

    std::vector<std::pair<MediaKey, bool>> seen;
    for (const auto &e : got.events())
        if (!e.repeat) // the server's auto-repeat, should the key stay down long
            seen.emplace_back(e.key, e.pressed);
    EXPECT_EQ(
        seen,
        (std::vector<std::pair<MediaKey, bool>>{
            {MediaKey::volumeUp, true}, {MediaKey::volumeUp, false}, {MediaKey::mute, true}, {MediaKey::mute, false}}));
    // One thread for all events shows that the change did not restart the source.
    EXPECT_EQ(got.threadCount(), 1u);
}

TEST_F(X11KeySourceOnServer, ARefusedChangeKeepsTheOldWatchAndNothingNew)
{
    ASSERT_TRUE(keyboard.grabElsewhere(Keysym::mute));
    Received got;
    X11KeySource source;
    ASSERT_TRUE(source.start(mediaWatch(MediaKey::volumeUp), got.callback()));
    // This would drop volume up and add volume down and mute; mute is held elsewhere, so none of
    // it may take effect.
    EXPECT_FALSE(source.changeWatch(mediaWatch(MediaKey::volumeDown | MediaKey::mute)));
    // Volume down came with the refused key and was given back with it;
    // volume up, which the change would have let go, is still taken.
    keyboard.tap(Keysym::volumeDown);
    keyboard.tap(Keysym::volumeUp);
    ASSERT_TRUE(got.waitFor(2));
    // Volume down was tapped first, so a grab left on it would make it event 0.
    EXPECT_EQ(got.events()[0].key, MediaKey::volumeUp);
    const quint8 volumeDown = keyboard.keycode(Keysym::volumeDown);
    ASSERT_TRUE(waitUntil([&] { return keyboard.windowKeys().size() == 2; }, 3000));
    EXPECT_EQ(keyboard.windowKeys(), (std::vector<X11TestKeyboard::WindowKey>{{true, volumeDown}, {false, volumeDown}}));
}

TEST_F(X11KeySourceOnServer, AStoppedSourceRefusesAChange)
{
    Received got;
    X11KeySource source;
    // A change is refused both before the first start and after a stop.
    EXPECT_FALSE(source.changeWatch(mediaWatch(MediaKey::volumeUp)));
    ASSERT_TRUE(source.start(mediaWatch(MediaKey::volumeUp), got.callback()));
    source.stop();
    EXPECT_FALSE(source.changeWatch(mediaWatch(MediaKey::volumeUp)));
    // Shows that the refused change grabbed nothing: the key reaches the window.
    keyboard.tap(Keysym::volumeUp);
    EXPECT_TRUE(waitUntil([&] { return keyboard.windowKeys().size() == 2; }, 3000));
}

// The desktop's daemon lets go of a key a moment after its settings say so:
// the source waits for that, and gives the binding back once it has let go
// of the key itself.
TEST_F(X11KeySourceOnServer, AKeyTheDesktopWasJustAskedForIsTakenOnceItsDaemonLetsGo)
{
    test::TempConfigHome home;
    MemoryDesktopSettings desktop;
    const QString volumeUpBinding = "gsettings org.mate.SettingsDaemon.plugins.media-keys volume-up";
    desktop.values[volumeUpBinding] = "'XF86AudioRaiseVolume'";
    // The daemon: another client holding volume up until 200 ms after its
    // binding was emptied.
    std::atomic<bool> told = false, holding = false;
    std::thread daemon([&] {
        // The grab belongs to this object's connection, and the server drops it when the
        // connection closes at the end of the thread's function.
        X11TestKeyboard other;
        holding = other.grabElsewhere(Keysym::volumeUp);
        while (!told)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    });
    // The source must meet a grab that is already there, or start would succeed without any
    // waiting.
    ASSERT_TRUE(waitUntil([&] { return bool(holding); }, 3000));
    desktop.beforeWrite = [&] { told = true; };
    // Declared before the source, which is given its address, so it is destroyed after it.
    DesktopKeyHandover handover(Desktop::mate, desktop);
    Received got;
    X11KeySource source(&handover);
    // Mute-style refusal is not the answer here: start has to outlast the 200 ms in which the key
    // is still held. EXPECT lets a failure go on to join(), since destroying a joinable
    // std::thread ends the program.
    EXPECT_TRUE(source.start(mediaWatch(MediaKey::volumeUp), got.callback()));
    daemon.join();
    EXPECT_EQ(desktop.values[volumeUpBinding], "''");
    keyboard.tap(Keysym::volumeUp);
    ASSERT_TRUE(got.waitFor(2));

    source.stop();
    test::drainEvents();
    EXPECT_EQ(desktop.values[volumeUpBinding], "'XF86AudioRaiseVolume'");
    // A grab succeeds only when no other client holds the key, so this shows that the source
    // released it.
    EXPECT_TRUE(keyboard.grabElsewhere(Keysym::volumeUp)) << "the key was let go of before the daemon got it back";
}
