#include "Presslane/Presslane.h"

#include "Async/MainThread.h"
#include "Platform/KeySource/tests/FakeKeySource.h"
#include "TestSupport/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace orvane;
using Outcome = FakeKeyDesk::Outcome;

namespace {

struct Report {
    MediaKey key;
    std::optional<KeyEvent> event;
    std::optional<ModifierFlags> modifiers;
    bool operator==(const Report &) const = default;
};

class RecordingDelegate : public PresslaneDelegate {
public:
    void handle(MediaKey key, std::optional<KeyEvent> event, std::optional<ModifierFlags> modifiers) override
    {
        EXPECT_TRUE(isMainThread());
        reports.push_back({key, event, modifiers});
    }
    void tapDidFail(EventTapError error) override { failures.push_back(error); }
    void handingOver() override { runs.push_back(-int(reports.size())); }
    void handedOverAll() override { runs.back() += int(reports.size()); }
    std::vector<Report> reports;
    // How many events each hand-over brought; -n while one is under way.
    std::vector<int> runs;
    std::vector<EventTapError> failures;
};

// Key types of the system key table.
constexpr int soundUp = 0, soundDown = 1, play = 16;

class PresslaneTest : public ::testing::Test {
protected:
    std::unique_ptr<Presslane> started(MediaKey keys, KeyPressMode mode = KeyPressMode::keyDownAndUp, bool extended = false)
    {
        auto p = std::make_unique<Presslane>(&delegate, mode, keys, extended, desk.factory());
        p->start();
        return p;
    }
    std::vector<Report> reports()
    {
        test::drainEvents();
        return delegate.reports;
    }
    FakeKeyDesk desk;
    RecordingDelegate delegate;
};

} // namespace

TEST(MediaKey, TextFormNamesMembersInBitOrder)
{
    EXPECT_EQ(MediaKey{}.description(), "[]");
    EXPECT_EQ((MediaKey::mute | MediaKey::volumeUp | MediaKey::volumeDown).description(), "[volumeUp, volumeDown, mute]");
    EXPECT_EQ((MediaKey{4096} | MediaKey::playPause).description(), "[playPause]"); // unnamed bits are left out
    MediaKey all;
    for (const auto &[key, name] : MediaKey::members())
        all |= key;
    EXPECT_EQ(all.rawValue, 4095);
    EXPECT_EQ(all.description(),
              "[playPause, previous, next, rewind, fastForward, brightnessUp, brightnessDown, "
              "volumeUp, volumeDown, mute, keyboardBrightnessUp, keyboardBrightnessDown]");
}

TEST(TapDecoding, DataWordAndTables)
{
    struct Case {
        qint64 data1;
        KeyEvent event;
    } cases[] = {
        {0x00000A00, {0, 0x0A00, true, false}},  {0x00010B00, {1, 0x0B00, false, false}},
        {0x00010A01, {1, 0x0A01, true, true}},   {0x00100A00, {16, 0x0A00, true, false}},
        {0x000A0A00, {10, 0x0A00, true, false}}, {0x00070C00, {7, 0x0C00, false, false}}, // only state 0x0A is a press
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TapDecoding::decode(c.data1), c.event) << std::hex << c.data1;
        // A key a source reports reads as its data word would.
        const auto &e = c.event;
        if ((c.data1 & 0xFF00) != 0x0A00 && (c.data1 & 0xFF00) != 0x0B00)
            continue;
        EXPECT_EQ(TapDecoding::dataWord(e.keycode, e.keyPressed, e.keyRepeat), c.data1) << std::hex << c.data1;
        EXPECT_EQ(TapDecoding::mediaKeyEvent(e.keycode, e.keyPressed, e.keyRepeat), e) << std::hex << c.data1;
    }
    EXPECT_EQ(TapDecoding::extendedKeyEvent(144, true), (KeyEvent{144, 0, true, false}));

    const std::pair<int, std::optional<MediaKey>> system[] = {
        {0, MediaKey::volumeUp},
        {1, MediaKey::volumeDown},
        {2, MediaKey::brightnessUp},
        {3, MediaKey::brightnessDown},
        {7, MediaKey::mute},
        {16, MediaKey::playPause},
        {17, MediaKey::next},
        {18, MediaKey::previous},
        {19, MediaKey::fastForward},
        {20, MediaKey::rewind},
        {21, MediaKey::keyboardBrightnessUp},
        {22, MediaKey::keyboardBrightnessDown},
        {4, std::nullopt},
        {10, std::nullopt},
        {15, std::nullopt},
        {23, std::nullopt},
    };
    for (const auto &[type, key] : system)
        EXPECT_EQ(TapDecoding::systemKey(type), key) << "key type " << type;
    EXPECT_EQ(TapDecoding::extendedKey(144), MediaKey::brightnessUp);
    EXPECT_EQ(TapDecoding::extendedKey(145), MediaKey::brightnessDown);
    EXPECT_EQ(TapDecoding::extendedKey(107), MediaKey::brightnessDown);
    EXPECT_EQ(TapDecoding::extendedKey(113), MediaKey::brightnessUp);
    EXPECT_EQ(TapDecoding::extendedKey(0), std::nullopt);
    EXPECT_EQ(TapDecoding::eventMask(false), 0x4000u);
    EXPECT_EQ(TapDecoding::eventMask(true), 0x4C00u);
}

TEST_F(PresslaneTest, BothTransitionsAreSwallowedAndTheModeChoosesWhatIsReported)
{
    struct Case {
        KeyPressMode mode;
        std::vector<bool> reported;
    } cases[] = {
        {KeyPressMode::keyDownAndUp, {true, false}},
        {KeyPressMode::keyDown, {true}},
        {KeyPressMode::keyUp, {false}},
    };
    for (const auto &c : cases) {
        delegate.reports.clear();
        auto tap = started(MediaKey::volumeUp, c.mode);
        EXPECT_EQ(desk.sendMediaKey(soundUp, true), Outcome::swallowed);
        EXPECT_EQ(desk.sendMediaKey(soundUp, false), Outcome::swallowed);
        std::vector<bool> pressed;
        for (const auto &r : reports()) {
            EXPECT_EQ(r.key, MediaKey::volumeUp);
            pressed.push_back(r.event->keyPressed);
        }
        EXPECT_EQ(pressed, c.reported);
    }
}

TEST_F(PresslaneTest, AHeldKeyReportsEveryRepeatAsAPress)
{
    auto tap = started(MediaKey::volumeDown);
    desk.sendMediaKey(soundDown, true);
    desk.sendMediaKey(soundDown, true, true);
    desk.sendMediaKey(soundDown, true, true);
    desk.sendMediaKey(soundDown, false);
    std::vector<std::pair<bool, bool>> seen;
    for (const auto &r : reports())
        seen.emplace_back(r.event->keyPressed, r.event->keyRepeat);
    EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{true, false}, {true, true}, {true, true}, {false, false}}));
}

TEST_F(PresslaneTest, EventsItCannotUseReachTheDesktopUnchanged)
{
    auto tap = started(MediaKey::volumeUp | MediaKey::volumeDown | MediaKey::mute);
    EXPECT_EQ(desk.sendMediaKey(play, true), Outcome::reachedDesktop); // not watched
    EXPECT_EQ(desk.sendMediaKey(10, true), Outcome::reachedDesktop); // not a media key
    EXPECT_EQ(desk.sendMediaKey(soundUp, true, false, std::nullopt), Outcome::reachedDesktop); // unreadable
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(desk.reachedDesktop().size(), 3u);
}

TEST_F(PresslaneTest, ExtendedKeysFollowTheSwitch)
{
    struct Case {
        bool extended;
        MediaKey watched;
        int keyCode;
        std::optional<MediaKey> reported; // none: reaches the desktop
    } cases[] = {
        {false, MediaKey::brightnessUp, 144, std::nullopt},
        {true, MediaKey::brightnessUp, 144, MediaKey::brightnessUp},
        {true, MediaKey::brightnessDown, 144, std::nullopt},
        {true, MediaKey::brightnessDown, 145, MediaKey::brightnessDown},
        {true, MediaKey::brightnessDown, 107, MediaKey::brightnessDown}, // F14
        {true, MediaKey::brightnessUp, 113, MediaKey::brightnessUp}, // F15
        {true, MediaKey::brightnessUp | MediaKey::brightnessDown, 50, std::nullopt},
    };
    for (const auto &c : cases) {
        delegate.reports.clear();
        auto tap = started(c.watched, KeyPressMode::keyDown, c.extended);
        EXPECT_EQ(desk.watch()->eventMask, c.extended ? 0x4C00u : 0x4000u);
        const auto outcome = desk.sendKey(c.keyCode, true, ModifierFlags::shift);
        EXPECT_EQ(outcome, c.reported ? Outcome::swallowed : Outcome::reachedDesktop) << c.keyCode;
        const auto got = reports();
        if (!c.reported) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0], (Report{*c.reported, KeyEvent{c.keyCode, 0, true, false}, ModifierFlags{ModifierFlags::shift}}));
    }
}

TEST_F(PresslaneTest, TheSourceTakesOnlyTheWatchedKeys)
{
    auto tap = started(MediaKey::volumeUp | MediaKey::volumeDown | MediaKey::mute | MediaKey::brightnessUp,
                       KeyPressMode::keyDownAndUp, true);
    const auto watch = desk.watch();
    ASSERT_TRUE(watch);
    EXPECT_EQ(watch->systemKeyTypes, (std::vector<int>{0, 1, 2, 7}));
    EXPECT_EQ(watch->extendedKeyCodes, (std::vector<int>{113, 144}));
}

TEST_F(PresslaneTest, AfterStopKeysReachTheDesktopButQueuedHandOversArrive)
{
    auto tap = started(MediaKey::volumeUp);
    EXPECT_EQ(desk.sendMediaKey(soundUp, true), Outcome::swallowed);
    tap->stop();
    tap.reset();
    EXPECT_EQ(desk.sendMediaKey(soundUp, false), Outcome::reachedDesktop);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_TRUE(delegate.reports[0].event->keyPressed);
}

// Events that wait for the main thread are handed over in one go, marked as
// such; one that comes alone is a run of one.
TEST_F(PresslaneTest, WaitingEventsAreHandedOverInOneGo)
{
    auto tap = started(MediaKey::volumeUp | MediaKey::volumeDown);
    desk.sendMediaKey(soundUp, true);
    desk.sendMediaKey(soundUp, true, true);
    desk.sendMediaKey(soundDown, false);
    EXPECT_EQ(reports().size(), 3u);
    desk.sendMediaKey(soundUp, false);
    EXPECT_EQ(reports().size(), 4u);
    EXPECT_EQ(delegate.runs, (std::vector<int>{3, 1}));
}

TEST_F(PresslaneTest, AHandOverForADelegateThatIsGoneIsDropped)
{
    auto gone = std::make_unique<RecordingDelegate>();
    Presslane tap(gone.get(), KeyPressMode::keyDownAndUp, MediaKey::volumeUp, false, desk.factory());
    tap.start();
    desk.sendMediaKey(soundUp, true);
    gone.reset();
    test::drainEvents(); // would crash if the hand-over reached it
    SUCCEED();
}

TEST_F(PresslaneTest, ATimeoutNoticeSwitchesTheTapBackOn)
{
    auto tap = started(MediaKey::volumeUp);
    KeySourceEvent timeout;
    timeout.kind = KeySourceEvent::Kind::disabledByTimeout;
    KeySourceEvent userInput;
    userInput.kind = KeySourceEvent::Kind::disabledByUserInput;
    EXPECT_EQ(desk.send(timeout), Outcome::reachedDesktop);
    EXPECT_EQ(desk.reenableCount(), 1);
    EXPECT_EQ(desk.send(userInput), Outcome::reachedDesktop);
    EXPECT_EQ(desk.reenableCount(), 1);
    EXPECT_EQ(desk.sendMediaKey(soundUp, true), Outcome::swallowed);
    EXPECT_EQ(reports().size(), 1u);
}

TEST_F(PresslaneTest, AFailedStartIsPrintedAndToldToTheDelegate)
{
    const std::pair<KeySourceFailure, const char *> cases[] = {
        {KeySourceFailure::refused, "Event tap creation failed: is your application sandboxed?\n"},
        {KeySourceFailure::noEventThread, "Runloop source creation failed\n"},
    };
    for (const auto &[failure, line] : cases) {
        desk.failNextStart(failure);
        testing::internal::CaptureStdout();
        auto tap = started(MediaKey::volumeUp);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), line);
        EXPECT_FALSE(desk.isRunning());
        EXPECT_EQ(desk.sendMediaKey(soundUp, true), Outcome::reachedDesktop);
    }
    EXPECT_EQ(delegate.failures,
              (std::vector<EventTapError>{EventTapError::eventTapCreationFailure,
                                          EventTapError::runLoopSourceCreationFailure}));
}

TEST_F(PresslaneTest, ChangingTheKeysOfARunningTapKeepsItsSource)
{
    constexpr int mute = 7;
    auto tap = started(MediaKey::volumeUp | MediaKey::volumeDown);
    tap->changeKeysToWatch(MediaKey::volumeUp | MediaKey::mute);
    EXPECT_EQ(tap->keysToWatch(), MediaKey::volumeUp | MediaKey::mute);
    EXPECT_EQ(desk.watch()->systemKeyTypes, (std::vector<int>{soundUp, mute}));
    EXPECT_EQ(desk.givenBackKeyTypes(), std::vector<int>{soundDown});
    EXPECT_EQ(desk.sendMediaKey(mute, true), Outcome::swallowed);
    EXPECT_EQ(desk.sendMediaKey(soundUp, true), Outcome::swallowed);
    EXPECT_EQ(desk.sendMediaKey(soundDown, true), Outcome::reachedDesktop);
    ASSERT_EQ(reports().size(), 2u);
    EXPECT_EQ(delegate.reports[0].key, MediaKey::mute);

    tap->changeKeysToWatch(MediaKey::volumeUp | MediaKey::mute); // the same keys
    EXPECT_EQ(desk.changeCount(), 1);
    EXPECT_EQ(desk.startCount(), 1);
    EXPECT_EQ(desk.stopCount(), 0);
    EXPECT_TRUE(tap->isRunning());

    tap->stop();
    EXPECT_FALSE(tap->isRunning());
    tap->changeKeysToWatch(MediaKey::volumeUp);
    EXPECT_EQ(desk.changeCount(), 1);
    EXPECT_TRUE(delegate.failures.empty());
}

TEST_F(PresslaneTest, ARefusedChangeIsToldToTheDelegateAndTheTapKeepsItsKeys)
{
    auto tap = started(MediaKey::volumeUp);
    desk.failNextChange(KeySourceFailure::refused);
    testing::internal::CaptureStdout();
    tap->changeKeysToWatch(MediaKey::volumeDown);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Event tap creation failed: is your application sandboxed?\n");
    EXPECT_EQ(delegate.failures, std::vector<EventTapError>{EventTapError::eventTapCreationFailure});
    EXPECT_EQ(tap->keysToWatch(), MediaKey::volumeUp);
    EXPECT_TRUE(tap->isRunning());
    EXPECT_EQ(desk.sendMediaKey(soundUp, true), Outcome::swallowed);
    EXPECT_EQ(desk.sendMediaKey(soundDown, true), Outcome::reachedDesktop);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(delegate.reports[0].key, MediaKey::volumeUp);
}
