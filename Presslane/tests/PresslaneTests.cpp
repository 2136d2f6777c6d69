/*
 * Drives the tap through a fake key desk that supplies its source and tells, for each key sent,
 * whether it was swallowed or reached the desktop. That outcome is known at once, while the
 * reports wait for the main thread, so the tests fetch them with reports(), which drains the event
 * loop first. The fixture owns the desk and the delegate, and each test makes its own tap on them.
 */
#include "Presslane/Presslane.h"

#include "Async/MainThread.h"
#include "Platform/KeySource/tests/FakeKeySource.h"
#include "TestSupport/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace orvane;
using Outcome = FakeKeyDesk::Outcome;

namespace {

using Report = MediaKeySource::Event;

class RecordingDelegate : public PresslaneDelegate {
public:
    void handle(const MediaKeySource::Event &event) override
    {
        EXPECT_TRUE(isMainThread());
        reports.push_back(event);
    }
    void tapDidFail() override { ++failures; }
    // Stores minus the count so far, and handedOverAll() adds the count after the run, which
    // leaves the difference. With 3 reports already in, a run of one stores -3 and then adds 4,
    // giving 1.
    void handingOver() override { runs.push_back(-int(reports.size())); }
    // Relies on handingOver() having pushed an entry first, as back() on an empty vector is
    // undefined.
    void handedOverAll() override { runs.back() += int(reports.size()); }
    std::vector<Report> reports;
    // How many events each hand-over brought; -n while one is under way.
    std::vector<int> runs;
    int failures = 0;
};

constexpr MediaKey soundUp = MediaKey::volumeUp, soundDown = MediaKey::volumeDown, play = MediaKey::playPause;

class PresslaneTest : public ::testing::Test {
protected:
    // The tap gets its source from the desk's factory, so the desk can be asked afterwards what
    // the tap did to that source.
    std::unique_ptr<Presslane> started(MediaKey keys, KeyPressMode mode = KeyPressMode::keyDownAndUp, bool extended = false)
    {
        auto p = std::make_unique<Presslane>(&delegate, mode, keys, extended, desk.factory());
        p->start();
        return p;
    }
    // The list is cumulative: a second call returns the earlier reports too, unless the test
    // clears them in between.
    std::vector<Report> reports()
    {
        test::drainEvents();
        return delegate.reports;
    }
    FakeKeyDesk desk;
    RecordingDelegate delegate;
};

} // namespace

TEST_F(PresslaneTest, BothTransitionsAreSwallowedAndTheModeChoosesWhatIsReported)
{
    struct Case {
        KeyPressMode mode;
        // The pressed flags expected, in the order of sending: true for the press, false for the
        // release.
        std::vector<bool> reported;
    } cases[] = {
        {KeyPressMode::keyDownAndUp, {true, false}},
        {KeyPressMode::keyDown, {true}},
        {KeyPressMode::keyUp, {false}},
    };
    for (const auto &c : cases) {
        // The delegate is shared by the cases, so the reports of the one before must go first.
        delegate.reports.clear();
        auto tap = started(MediaKey::volumeUp, c.mode);
        EXPECT_EQ(desk.sendMediaKey(soundUp, true), Outcome::swallowed);
        EXPECT_EQ(desk.sendMediaKey(soundUp, false), Outcome::swallowed);
        std::vector<bool> pressed;
        for (const auto &r : reports()) {
            EXPECT_EQ(r.key, MediaKey::volumeUp);
            pressed.push_back(r.pressed);
        }
        EXPECT_EQ(pressed, c.reported);
    }
}

TEST_F(PresslaneTest, AHeldKeyReportsEveryRepeatAsAPress)
{
    auto tap = started(MediaKey::volumeDown);
    desk.sendMediaKey(soundDown, true);
    // The third argument marks a repeat. A press, two repeats and a release make four reports,
    // compared below as (pressed, repeat) pairs.
    desk.sendMediaKey(soundDown, true, true);
    desk.sendMediaKey(soundDown, true, true);
    desk.sendMediaKey(soundDown, false);
    std::vector<std::pair<bool, bool>> seen;
    for (const auto &r : reports())
        seen.emplace_back(r.pressed, r.repeat);
    EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{true, false}, {true, true}, {true, true}, {false, false}}));
}

TEST_F(PresslaneTest, KeysItDoesNotWatchReachTheDesktop)
{
    auto tap = started(MediaKey::volumeUp | MediaKey::volumeDown | MediaKey::mute);
    EXPECT_EQ(desk.sendMediaKey(play, true), Outcome::reachedDesktop);
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(desk.reachedDesktop().size(), 1u);
}

// A source that cannot tell the modifiers still reports the key.
TEST_F(PresslaneTest, ModifiersArePassedOnAsTheSourceSawThem)
{
    auto tap = started(MediaKey::volumeUp);
    desk.sendMediaKey(soundUp, true, false, KeyModifiers{KeyModifiers::shift | KeyModifiers::super});
    desk.sendMediaKey(soundUp, false, false, std::nullopt);
    EXPECT_EQ(reports(),
              (std::vector<Report>{{soundUp, true, false, KeyModifiers{KeyModifiers::shift | KeyModifiers::super}},
                                   {soundUp, false, false, std::nullopt}}));
}

TEST_F(PresslaneTest, FunctionKeysFollowTheSwitch)
{
    // The first row differs from the third only in the switch, and the last has the switch on but
    // watches the other brightness key. Together they show that a function key is taken only when
    // both the switch and the watched key agree.
    struct Case {
        bool extended;
        MediaKey watched;
        MediaKey functionKey; // the brightness key it stands for
        bool reported; // else it reaches the desktop
    } cases[] = {
        {false, MediaKey::brightnessUp, MediaKey::brightnessUp, false},
        {true, MediaKey::brightnessDown, MediaKey::brightnessDown, true}, // F14
        {true, MediaKey::brightnessUp, MediaKey::brightnessUp, true}, // F15
        {true, MediaKey::brightnessDown, MediaKey::brightnessUp, false},
    };
    for (const auto &c : cases) {
        delegate.reports.clear();
        auto tap = started(c.watched, KeyPressMode::keyDown, c.extended);
        // The source is given the keys and the switch as one watch, unchanged.
        EXPECT_EQ(desk.watch(), (MediaKeyWatch{c.watched, c.extended}));
        const auto outcome = desk.sendFunctionKey(c.functionKey, true, KeyModifiers{KeyModifiers::shift});
        EXPECT_EQ(outcome, c.reported ? Outcome::swallowed : Outcome::reachedDesktop)
            << c.functionKey.description().toStdString();
        const auto got = reports();
        if (!c.reported) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        EXPECT_EQ(got, (std::vector<Report>{{c.functionKey, true, false, KeyModifiers{KeyModifiers::shift}}}));
    }
}

TEST_F(PresslaneTest, AfterStopKeysReachTheDesktopButQueuedHandOversArrive)
{
    auto tap = started(MediaKey::volumeUp);
    EXPECT_EQ(desk.sendMediaKey(soundUp, true), Outcome::swallowed);
    tap->stop();
    // The tap is gone before the queue is drained, so the waiting hand-over must not need it. The
    // delegate belongs to the fixture and is still there.
    tap.reset();
    EXPECT_EQ(desk.sendMediaKey(soundUp, false), Outcome::reachedDesktop);
    // One report only: the press sent before the stop. The release came after it and went to the
    // desktop.
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_TRUE(delegate.reports[0].pressed);
}

// Events that wait for the main thread are handed over in one go, marked as
// such; one that comes alone is a run of one.
TEST_F(PresslaneTest, WaitingEventsAreHandedOverInOneGo)
{
    auto tap = started(MediaKey::volumeUp | MediaKey::volumeDown);
    desk.sendMediaKey(soundUp, true);
    desk.sendMediaKey(soundUp, true, true);
    desk.sendMediaKey(soundDown, false);
    // No turn of the event loop came between the three sends, so they wait together and form one
    // run. Draining here ends that run, and the release sent next starts another, hence {3, 1}.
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
    // The tap is still running and holds a plain pointer to the delegate. What tells the hand-over
    // that it is gone is the weak pointer from lifetime(), which expires here.
    gone.reset();
    test::drainEvents(); // would crash if the hand-over reached it
    SUCCEED();
}

TEST_F(PresslaneTest, AFailedStartIsPrintedAndToldToTheDelegate)
{
    // Has to be set before started(), which makes the tap and starts it in one step. The output
    // capture must be open by then for the same reason.
    desk.failNextStart();
    testing::internal::CaptureStdout();
    auto tap = started(MediaKey::volumeUp);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Event tap creation failed: is your application sandboxed?\n");
    EXPECT_FALSE(desk.isRunning());
    EXPECT_FALSE(tap->isRunning());
    EXPECT_EQ(desk.sendMediaKey(soundUp, true), Outcome::reachedDesktop);
    // Read without draining the event loop in this test, so the delegate has to be told without
    // waiting for a later turn.
    EXPECT_EQ(delegate.failures, 1);
}

TEST_F(PresslaneTest, ChangingTheKeysOfARunningTapKeepsItsSource)
{
    constexpr MediaKey mute = MediaKey::mute;
    auto tap = started(MediaKey::volumeUp | MediaKey::volumeDown);
    tap->changeKeysToWatch(MediaKey::volumeUp | MediaKey::mute);
    EXPECT_EQ(tap->keysToWatch(), MediaKey::volumeUp | MediaKey::mute);
    EXPECT_EQ(desk.watch()->keys, soundUp | mute);
    // Only the key that left is given back. volumeUp is in both sets, so it must not be listed.
    EXPECT_EQ(desk.givenBack(), std::vector<MediaKey>{soundDown});
    EXPECT_EQ(desk.sendMediaKey(mute, true), Outcome::swallowed);
    EXPECT_EQ(desk.sendMediaKey(soundUp, true), Outcome::swallowed);
    EXPECT_EQ(desk.sendMediaKey(soundDown, true), Outcome::reachedDesktop);
    ASSERT_EQ(reports().size(), 2u);
    EXPECT_EQ(delegate.reports[0].key, MediaKey::mute);

    tap->changeKeysToWatch(MediaKey::volumeUp | MediaKey::mute); // the same keys
    // Still 1 from the first change: asking for the keys already watched must not trouble the
    // source.
    EXPECT_EQ(desk.changeCount(), 1);
    EXPECT_EQ(desk.startCount(), 1);
    EXPECT_EQ(desk.stopCount(), 0);
    EXPECT_TRUE(tap->isRunning());

    tap->stop();
    EXPECT_FALSE(tap->isRunning());
    tap->changeKeysToWatch(MediaKey::volumeUp);
    // A stopped tap passes no change on to its source, so the count stays at 1, and this is not
    // told as a failure either.
    EXPECT_EQ(desk.changeCount(), 1);
    EXPECT_EQ(delegate.failures, 0);
}

TEST_F(PresslaneTest, ARefusedChangeIsToldToTheDelegateAndTheTapKeepsItsKeys)
{
    auto tap = started(MediaKey::volumeUp);
    // Set after the tap has started, so that the start succeeds and only the change is refused.
    desk.failNextChange();
    testing::internal::CaptureStdout();
    tap->changeKeysToWatch(MediaKey::volumeDown);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Event tap creation failed: is your application sandboxed?\n");
    EXPECT_EQ(delegate.failures, 1);
    // The refused set must not be remembered. Otherwise the tap would name volumeDown while its
    // source still takes volumeUp, which the two sends below check from the desktop's side.
    EXPECT_EQ(tap->keysToWatch(), MediaKey::volumeUp);
    EXPECT_TRUE(tap->isRunning());
    EXPECT_EQ(desk.sendMediaKey(soundUp, true), Outcome::swallowed);
    EXPECT_EQ(desk.sendMediaKey(soundDown, true), Outcome::reachedDesktop);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(delegate.reports[0].key, MediaKey::volumeUp);
}
