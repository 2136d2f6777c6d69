// The now-playing model on fake players, shortcuts, keys and screens, with
// time on the manual clock.
#include "Async/tests/ManualClock.h"
#include "Loggable/tests/MemoryLogSink.h"
#include "NowPlaying/Model/NowPlayingModel.h"
#include "NowPlaying/Views/MediaProgressView.h"
#include "NowPlaying/tests/FakePlayers.h"
#include "OrvaneCore/CoreSettings.h"
#include "OrvaneCore/NotificationNames.h"
#include "Platform/Accessibility/tests/FakeAccessibilityTrust.h"
#include "Platform/KeySource/tests/FakeKeySource.h"
#include "Platform/NotificationCenter/NotificationCenter.h"
#include "Platform/Screens/tests/FakeScreenProvider.h"
#include "Platform/SettingsOpener/tests/FakeSettingsOpener.h"
#include "Platform/Shortcuts/tests/FakeShortcutService.h"
#include "Platform/Workspace/tests/InMemoryWorkspace.h"
#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace orvane;
using std::chrono::milliseconds;

namespace {
constexpr MediaKey playKey = MediaKey::playPause, nextKey = MediaKey::next, previousKey = MediaKey::previous;

// Both the items' timestamps and the model's wall clock count from this instant, so an item's age
// equals the time on the manual clock.
const QDateTime start = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

// The timestamp is `start` however far the clock has moved by the time the item is sent. A test
// that checks positions after advancing the clock has to move the timestamp itself.
NowPlayingItem item(qint64 id, bool playing, double elapsed = 0, double duration = 100,
                    std::optional<QString> client = std::nullopt)
{
    NowPlayingItem i = NowPlayingItem::make(id, playing);
    i.title = QStringLiteral("Track %1").arg(id);
    i.elapsedTime = elapsed;
    i.duration = duration;
    i.timestamp = start;
    if (client)
        i.client = NowPlayingClient(*client);
    return i;
}

// Two screens (1 the active one), one player of each source that a test
// picks, the four shortcuts, a fake keyboard, a workspace with no frontmost
// app, the wall clock at `start` plus the manual clock's time, and every
// "nowPlayingIsShown" kept.
class NowPlayingModelTest : public ::testing::Test {
protected:
    NowPlayingModelTest()
    {
        // The screens lie side by side, and screen 1 is both active and main. Models made for
        // screen 2 therefore serve as the ones that must stay hidden.
        screens.setScreens({FakeScreenProvider::makeScreen(1, QRectF(0, 0, 1920, 1080), true),
                            FakeScreenProvider::makeScreen(2, QRectF(1920, 0, 1920, 1080))});
        screens.setMain(1);
        shown
            = NotificationCenter::defaultCenter().notifications(nowPlayingIsShown).subscribe([this](const Notification &n) {
                  // A missing or unreadable duration is kept as -1, which no test expects, so a
                  // malformed notification fails the comparison instead of being lost.
                  posted.push_back(durationFromUserInfo(n.userInfo.value("duration")).value_or(Duration(-1)));
              });
        // Scriptable players are on and the frontmost app doesn't matter, unless a test says
        // otherwise. Tests of the system source or of the frontmost rule change these settings
        // themselves.
        Keys::nowPlayingUseScriptingBridge().set(true);
        Keys::nowPlayingShowWhenKeyWindowActive().set(true);
    }

    NowPlayingServices services()
    {
        // The services point into the fixture, so a model must not outlive it. Models held in
        // local variables of a test body meet this.
        NowPlayingServices s;
        s.clock = &clock.clock;
        s.keys = &keyManager;
        s.shortcuts = &shortcuts;
        s.workspace = &workspace;
        // The model calls this for its first list and again when a player setting changes;
        // `listsBuilt` counts the calls. Music comes before Spotify, and that order matters: the
        // last player in the list starts out as the active one.
        s.players = [this](bool useScriptablePlayers, ScriptablePlayerApp apps) {
            ++listsBuilt;
            std::vector<PlayerApp> list;
            if (!useScriptablePlayers)
                return std::vector<PlayerApp>{system.app()};
            if (apps.contains(ScriptablePlayerApp::appleMusic))
                list.push_back(music.app());
            if (apps.contains(ScriptablePlayerApp::spotify))
                list.push_back(spotify.app());
            return list;
        };
        // Derived from the same manual clock as the timers, so one advance moves hide delays and
        // playback positions together. Fractions of a millisecond are cut off.
        s.now = [this] { return start.addMSecs(std::chrono::duration_cast<milliseconds>(clock.clock.now()).count()); };
        return s;
    }
    std::unique_ptr<NowPlayingModel> makeModel(DisplayID screen = 1)
    {
        return std::make_unique<NowPlayingModel>(screen, false, services());
    }
    static Duration ms(qint64 count) { return milliseconds(count); }
    // A media key through the key manager, once it has set up its tap.
    FakeKeyDesk::Outcome key(MediaKey mediaKey, bool down)
    {
        clock.clock.runDue();
        // The outcome says whether the key was swallowed or went on to the desktop, and is known
        // before the model has acted on it. A player's commands can be checked only after the
        // events below are processed.
        const auto outcome = desk.sendMediaKey(mediaKey, down);
        QCoreApplication::processEvents(); // the tap hands keys over on the main thread
        return outcome;
    }

    // Declaration order matters: the permissions need `trust`, `opener` and the clock, and the key
    // manager needs the permissions and `desk`. `shown` comes last so that it is destroyed first,
    // before the `posted` list that its callback fills.
    test::TempConfigHome home;
    ManualClockScope clock;
    FakeScreenProvider screens;
    ScreenProviderScope screenScope{screens};
    FakeShortcutService shortcuts;
    InMemoryWorkspace workspace;
    FakeSettingsOpener opener;
    FakeAccessibilityTrust trust{true};
    PermissionsManager permissions{trust, opener, clock.clock};
    FakeKeyDesk desk;
    KeyManager keyManager{permissions, desk.factory(), clock.clock};
    FakePlayer system{PlayerApp::Source::system}, music{PlayerApp::Source::music}, spotify{PlayerApp::Source::spotify};
    int listsBuilt = 0;
    std::vector<Duration> posted;
    Subscription shown;
};
} // namespace

// ---- The item loops: merging and the reveal rules ----

struct RevealCase {
    const char *what;
    MediaChangeBehavior onChange;
    bool onPlay, onPause;
    // What the player reports first; std::nullopt means that it reports nothing playing. The same
    // holds for `after`.
    std::optional<NowPlayingItem> before;
    double playedSeconds; // after `before` arrived, before `after` does
    std::optional<NowPlayingItem> after;
    int reveals; // "nowPlayingIsShown" with the hide delay
};

TEST_F(NowPlayingModelTest, AnItemRevealsTheHUDByTheRules)
{
    using M = MediaChangeBehavior;
    // The tracks last 100 s, so a new track after 30 s counts as a skip by the user and one after
    // 99 s as the old track ending. A change means another id: the same id at a new position
    // reveals nothing. A stop can match both the pause rule and the change rule, and then posts
    // twice.
    const std::vector<RevealCase> cases = {
        {"manual skip at 30 %", M::manually, false, false, item(1, true), 30, item(2, true), 1},
        {"track ended by itself", M::manually, false, false, item(1, true), 99, item(2, true), 0},
        {"always, at the end", M::always, false, false, item(1, true), 99, item(2, true), 1},
        {"disabled", M::disabled, false, false, item(1, true), 30, item(2, true), 0},
        {"same track, new position", M::always, false, false, item(1, true), 10, item(1, true, 50), 0},
        {"stop counts as a change", M::always, false, false, item(1, true), 10, std::nullopt, 1},
        {"stop counts as a pause", M::disabled, false, true, item(1, true), 10, std::nullopt, 1},
        {"stop as pause and change: twice", M::always, false, true, item(1, true), 10, std::nullopt, 2},
        {"pause", M::disabled, false, true, item(1, true), 10, item(1, false, 10), 1},
        {"pause, show on play only", M::disabled, true, false, item(1, true), 10, item(1, false, 10), 0},
        {"play", M::disabled, true, false, item(1, false), 10, item(1, true), 1},
        {"nothing to something", M::always, false, false, std::nullopt, 0, item(1, false), 1},
        {"nothing stays nothing", M::always, true, true, std::nullopt, 0, std::nullopt, 0},
    };
    for (const RevealCase &c : cases) {
        SCOPED_TRACE(c.what);
        Keys::nowPlayingShowOnChange().set(c.onChange);
        Keys::nowPlayingShowOnPlay().set(c.onPlay);
        Keys::nowPlayingShowOnPause().set(c.onPause);
        Keys::nowPlayingHideDelay().set(2.5);
        // Each case gets a new model because the first item after a model starts is silent.
        // Reusing one would make the `before` item a change of its own.
        auto model = makeModel();
        spotify.send(c.before);
        EXPECT_EQ(model->nowPlaying(), c.before);
        EXPECT_TRUE(posted.empty()) << "the first item is silent";
        clock.clock.advance(c.playedSeconds);
        spotify.send(c.after);
        EXPECT_EQ(model->nowPlaying(), c.after);
        EXPECT_EQ(model->isPlaying(), c.after && c.after->isPlaying);
        // Builds a list of `c.reveals` equal entries, so this checks the number of posts and their
        // duration at once: 2.5 s is 2500 ms, and a count of 0 expects an empty list.
        EXPECT_EQ(posted, std::vector<Duration>(size_t(c.reveals), ms(2500)));
        EXPECT_EQ(model->visible(), c.reveals > 0);
        // The model goes before the clock moves, so its pending hide can't reach the next case.
        // Clearing `posted` afterwards drops what this case recorded.
        model.reset();
        clock.clock.advance(10.0);
        posted.clear();
    }
}

TEST_F(NowPlayingModelTest, TwoPlayersMergeTheLastWinsAndKeysGoToItsPlayer)
{
    Keys::nowPlayingCaptureKeys().set(true);
    auto model = makeModel();
    ASSERT_EQ(model->players().size(), 2u);
    EXPECT_EQ(model->activePlayer()->source, PlayerApp::Source::spotify) << "the last loop that started";
    music.send(item(1, true));
    EXPECT_EQ(model->activePlayer()->source, PlayerApp::Source::music);
    key(playKey, true);
    EXPECT_EQ(music.handler->commands, QStringList{"playPause"});

    spotify.send(item(2, false)); // Spotify reports a pause while Music plays
    // The latest report wins whatever it says: a paused item replaces the playing one, and the
    // media keys change over to its player too.
    EXPECT_EQ(model->nowPlaying()->id, 2);
    EXPECT_FALSE(model->isPlaying());
    EXPECT_EQ(model->activePlayer()->source, PlayerApp::Source::spotify);
    // Play/pause on key-down, next and previous on key-up only.
    const std::vector<std::pair<MediaKey, bool>> presses
        = {{playKey, true},  {playKey, false},    {nextKey, true},
           {nextKey, false}, {previousKey, true}, {previousKey, false}};
    for (auto [mediaKey, down] : presses)
        key(mediaKey, down);
    // Six key events make three commands, because each key acts on just one of its two edges.
    EXPECT_EQ(spotify.handler->commands, (QStringList{"playPause", "nextTrack", "previousTrack"}));
    // The one command is from the press made while Music was active; none of the later keys
    // reached it.
    EXPECT_EQ(music.handler->commands.size(), 1);
}

TEST_F(NowPlayingModelTest, MediaKeysAreTakenOnlyWithCaptureAndScriptablePlayersAndOnlyTheFirstModelActs)
{
    // Both models hear every media key. The one made first is the one that acts, so a press isn't
    // sent twice when there are two screens.
    auto first = makeModel(1);
    auto second = makeModel(2);
    spotify.send(item(1, true));
    EXPECT_EQ(key(playKey, true), FakeKeyDesk::Outcome::reachedDesktop) << "capture is off";

    // The models already exist, so the setting has to take effect on live ones.
    Keys::nowPlayingCaptureKeys().set(true);
    EXPECT_EQ(key(playKey, true), FakeKeyDesk::Outcome::swallowed);
    EXPECT_EQ(spotify.handler->commands, QStringList{"playPause"}) << "one press, one command, two screens";

    first.reset();
    key(playKey, true);
    // The count includes the press before the reset, so 2 means one more command and not two for
    // this press.
    EXPECT_EQ(spotify.handler->commands.size(), 2) << "the next live model takes over";

    // The list now holds the system player only. Capture is still on, but the key passes to the
    // desktop and the system player gets no command from it.
    Keys::nowPlayingUseScriptingBridge().set(false);
    EXPECT_EQ(key(playKey, true), FakeKeyDesk::Outcome::reachedDesktop);
    EXPECT_EQ(system.handler->commands, QStringList());
}

TEST_F(NowPlayingModelTest, TheAppListFiltersTheSystemSourceOnly)
{
    Keys::nowPlayingIsBlacklist().set(BlackWhiteList::allow); // an empty allow-list refuses every app
    Keys::nowPlayingUseScriptingBridge().set(false);
    auto model = makeModel();
    system.send(item(1, true, 0, 100, QString("org.example.Player")));
    EXPECT_EQ(model->nowPlaying(), std::nullopt) << "dropped, not turned into none";
    system.send(item(2, true));
    EXPECT_EQ(model->nowPlaying()->id, 2) << "an item without client passes";
    // The refused item leaves item 2 in place. The first refusal couldn't show this, since nothing
    // was playing before it.
    system.send(item(3, true, 0, 100, QString("org.example.Player")));
    EXPECT_EQ(model->nowPlaying()->id, 2);

    Keys::nowPlayingUseScriptingBridge().set(true);
    // This client isn't on the empty allow-list either, yet its item arrives, because the filter
    // doesn't apply to scriptable players.
    spotify.send(item(4, true, 0, 100, QString("com.spotify.client")));
    EXPECT_EQ(model->nowPlaying()->id, 4);
    EXPECT_EQ(system.listeners(), 0) << "the old player's stream ended with the list";
}

TEST_F(NowPlayingModelTest, ThePlayerListFollowsTheSettingsAndEmptyMeansNoItems)
{
    auto model = makeModel();
    EXPECT_EQ(listsBuilt, 1);
    // An empty set of apps gives an empty player list. The model then has no active player, so
    // callers must expect a null pointer.
    Keys::nowPlayingScriptingBridgeApp().set(ScriptablePlayerApp());
    EXPECT_TRUE(model->players().empty());
    EXPECT_EQ(model->activePlayer(), nullptr);
    // With no players listed the model listens to nobody, and this item is lost rather than kept
    // for the next list.
    spotify.send(item(1, true));
    EXPECT_EQ(model->nowPlaying(), std::nullopt);
    Keys::nowPlayingScriptingBridgeApp().set(ScriptablePlayerApp::spotify);
    spotify.send(item(2, true));
    EXPECT_EQ(model->nowPlaying()->id, 2);
    EXPECT_TRUE(posted.empty()) << "the first item after a new list is silent";
}

// ---- Showing and hiding ----

TEST_F(NowPlayingModelTest, ShowRestartsTheTimerAndPostsEveryChange)
{
    auto model = makeModel();
    model->show(seconds(2));
    clock.clock.advance(1.0);
    model->show(seconds(2));
    // The second call came at 1 s and moved the hide from 2 s to 3 s. The clock is now at 2.999 s,
    // so the HUD is still up, and the last millisecond hides it.
    clock.clock.advance(1.999);
    EXPECT_TRUE(model->visible());
    clock.clock.advance(0.001);
    EXPECT_FALSE(model->visible());
    // One entry for each show, and a zero for the hide that the timer made. A zero duration is how
    // a hide is announced.
    EXPECT_EQ(posted, (std::vector<Duration>{seconds(2), seconds(2), Duration::zero()}));

    posted.clear();
    model->show(Duration::zero());
    EXPECT_EQ(posted, std::vector<Duration>{Duration::zero()}) << "hiding a hidden HUD still says so";
}

struct FrontmostCase {
    const char *what;
    // std::nullopt stands for no active window, an empty string for a frontmost app without a
    // desktop entry. Neither may match the playing client.
    std::optional<QString> frontmost;
    std::optional<NowPlayingClient> client;
    bool force, showWhenKeyWindowActive;
    bool shows;
};

TEST_F(NowPlayingModelTest, RevealSkipsThePlayingAppWhenItIsFrontmost)
{
    const NowPlayingClient tab("org.mozilla.firefox.tab", QString("org.mozilla.firefox"));
    const std::vector<FrontmostCase> cases = {
        {"the playing app's parent is frontmost", QString("org.mozilla.firefox"), tab, false, false, false},
        {"the playing app itself", QString("org.mozilla.firefox.tab"), tab, false, false, false},
        {"forced", QString("org.mozilla.firefox"), tab, true, false, true},
        {"the setting allows it", QString("org.mozilla.firefox"), tab, false, true, true},
        {"another app", QString("org.gnome.Terminal"), tab, false, false, true},
        {"an app without desktop entry", QString(""), tab, false, false, true},
        {"no active window", std::nullopt, tab, false, false, true},
        {"an item without client", QString("org.mozilla.firefox"), std::nullopt, false, false, true},
    };
    // The reveals below pass zero and post this delay instead: 2.3456 s becomes 2345 ms, cut off
    // and not rounded to 2346.
    Keys::nowPlayingHideDelay().set(2.3456);
    for (const FrontmostCase &c : cases) {
        SCOPED_TRACE(c.what);
        Keys::nowPlayingShowWhenKeyWindowActive().set(c.showWhenKeyWindowActive);
        workspace.setFrontmost(c.frontmost ? std::optional(RunningApplication{*c.frontmost, 4242, {}}) : std::nullopt);
        auto model = makeModel();
        NowPlayingItem i = item(1, true);
        i.client = c.client;
        // The first item is silent, so a post counted below can only come from the reveal() call.
        spotify.send(i);
        model->reveal(Duration::zero(), true, c.force);
        EXPECT_EQ(model->visible(), c.shows);
        EXPECT_EQ(posted, std::vector<Duration>(c.shows ? 1 : 0, ms(2345))) << "whole milliseconds";
        posted.clear();
        // Hides the HUD before the model goes away. That posts a zero of its own, which is why
        // `posted` is cleared again.
        model->show(Duration::zero());
        posted.clear();
    }
    auto elsewhere = makeModel(2);
    elsewhere->reveal(seconds(1), false, true);
    EXPECT_FALSE(elsewhere->visible()) << "not the preferred screen, even forced";
    EXPECT_TRUE(posted.empty());
}

TEST_F(NowPlayingModelTest, ANonFiniteHideDelayReadsAsTwoSeconds)
{
    auto model = makeModel();
    // 1e300 is finite but far too large for a 64-bit count of milliseconds, so it needs the same
    // fallback as NaN and infinity.
    for (double delay : {std::nan(""), std::numeric_limits<double>::infinity(), 1e300}) {
        Keys::nowPlayingHideDelay().set(delay);
        model->reveal(Duration::zero(), true, true);
        EXPECT_EQ(posted.back(), seconds(2)) << delay;
    }
}

struct HoldCase {
    const char *what;
    bool visibleBefore;
    double heldSeconds;
    bool visibleWhileHeld, visibleAfterRelease;
    double hiddenAfter; // seconds after the release; 0: it stays as it is
};

TEST_F(NowPlayingModelTest, TheRevealShortcutTogglesOnAShortPressAndShowsWhileHeld)
{
    Keys::nowPlayingHideDelay().set(2.0);
    // The hide delay of 2 s runs from the press: after a short press of 0.3 s the HUD has 1.7 s
    // left. A hold of 1 s or more ends with the release, even when part of the delay remains. At 3
    // s the hide came due at 2 s but was skipped because the key was still down. A press on a
    // visible HUD hides it at once.
    const std::vector<HoldCase> cases = {
        {"short press on a hidden HUD", false, 0.3, true, true, 1.7},
        {"held for 1 s", false, 1.0, true, false, 0},
        {"held past the hide delay", false, 3.0, true, false, 0},
        {"press on a visible HUD", true, 0.3, false, false, 0},
    };
    for (const HoldCase &c : cases) {
        SCOPED_TRACE(c.what);
        auto model = makeModel();
        if (c.visibleBefore)
            model->show(seconds(10));
        shortcuts.press(NowPlayingShortcut::show);
        clock.clock.advance(c.heldSeconds);
        EXPECT_EQ(model->visible(), c.visibleWhileHeld) << "a hide due while held is skipped";
        shortcuts.release(NowPlayingShortcut::show);
        EXPECT_EQ(model->visible(), c.visibleAfterRelease);
        if (c.hiddenAfter > 0) {
            // Stops one millisecond short of the hide, then crosses it, so a timer that is early
            // or late by that much fails.
            clock.clock.advance(c.hiddenAfter - 0.001);
            EXPECT_TRUE(model->visible());
            clock.clock.advance(0.001);
            EXPECT_FALSE(model->visible());
        }
        model.reset();
        // Longer than the 10 s show and the 2 s delay, so nothing left over from this case comes
        // due in the next.
        clock.clock.advance(20.0);
    }
    auto elsewhere = makeModel(2);
    shortcuts.press(NowPlayingShortcut::show);
    EXPECT_FALSE(elsewhere->visible());
}

TEST_F(NowPlayingModelTest, TheExpandedShortcutShowsEvenOverThePlayingAppAndFlipsAtEveryPress)
{
    // With this setting off and the playing app frontmost, an ordinary reveal would be skipped.
    // The shortcut has to show the HUD all the same.
    Keys::nowPlayingShowWhenKeyWindowActive().set(false);
    workspace.setFrontmost(RunningApplication{"com.spotify.client", 4242, {}});
    auto model = makeModel();
    auto elsewhere = makeModel(2);
    spotify.send(item(1, true, 0, 100, QString("com.spotify.client")));
    // Visible and expanded change together: on, off, on. Each round also releases the key, and the
    // release must not undo what the press did.
    const std::vector<std::pair<bool, bool>> expected = {{true, true}, {false, false}, {true, true}};
    for (auto [visible, expanded] : expected) {
        shortcuts.press(NowPlayingShortcut::showExpanded);
        shortcuts.release(NowPlayingShortcut::showExpanded);
        EXPECT_EQ(model->visible(), visible);
        EXPECT_EQ(model->showNowPlayingExpanded(), expanded);
    }
    EXPECT_FALSE(elsewhere->visible() || elsewhere->showNowPlayingExpanded()) << "another screen does nothing";
}

TEST_F(NowPlayingModelTest, ClicksToggleTheHUDForTheirDurationOrTheHideDelay)
{
    Keys::nowPlayingHideDelay().set(2.0);
    auto model = makeModel();
    auto elsewhere = makeModel(2);
    auto &center = NotificationCenter::defaultCenter();
    center.post(userClickedMenubarIcon);
    EXPECT_TRUE(model->visible());
    EXPECT_FALSE(elsewhere->visible());
    center.post(userClickedMenubarIcon);
    EXPECT_FALSE(model->visible()) << "a second click hides";
    // The HUD is hidden at this point, so the click shows it, with the duration from the
    // notification in place of the hide delay.
    center.post(userClickedMenubarIcon, {{"duration", durationUserInfo(seconds(5))}});
    EXPECT_EQ(posted.back(), seconds(5));
    // Hides the HUD again, so that the next click is a show and posts a duration to check.
    center.post(userClickedMenubarIcon);
    center.post(userClickedMenubarIcon, {{"duration", 5.0}}); // no time span: the hide delay
    EXPECT_EQ(posted.back(), seconds(2));

    posted.clear();
    // The last click left the HUD visible. It has to be hidden first, or the volume check below
    // would prove nothing.
    model->show(Duration::zero());
    center.post(volumeDidChange);
    EXPECT_FALSE(model->visible()) << "volume changes reveal only when asked to";
    Keys::nowPlayingShowOnVolumeChange().set(true);
    center.post(volumeDidChange);
    EXPECT_TRUE(model->visible());
    EXPECT_FALSE(elsewhere->visible());
}

// ---- Position, progress and seeking ----

TEST_F(NowPlayingModelTest, ElapsedTimeAndProgress)
{
    auto model = makeModel();
    struct Case {
        const char *what;
        std::optional<NowPlayingItem> item;
        double later;
        // std::nullopt means the position is unknown, which differs from 0.0. The progress is a
        // plain number and reads 0 in that case.
        std::optional<double> elapsed;
        double progress;
    };
    NowPlayingItem noTimestamp = item(1, true, 10);
    noTimestamp.timestamp.reset();
    NowPlayingItem noDuration = item(1, false, 10);
    noDuration.duration.reset();
    // Progress is elapsed over duration, kept between 0 and 1: 15 of 100 gives 0.15, and 120 of
    // 100 gives 1 while the elapsed time stays at 120. With a duration of zero, 0 over 0 gives 0
    // rather than NaN, and 3 over 0 gives 1.
    const std::vector<Case> cases = {
        {"nothing plays", std::nullopt, 0, std::nullopt, 0},
        {"no timestamp", noTimestamp, 0, std::nullopt, 0},
        {"paused: as stored", item(1, false, 10), 5, 10.0, 0.1},
        {"playing: grows with the wall clock", item(1, true, 10), 5, 15.0, 0.15},
        {"past the end", item(1, false, 120), 0, 120.0, 1},
        {"no duration", noDuration, 0, 10.0, 0},
        {"zero over zero", item(1, false, 0, 0), 0, 0.0, 0},
        {"zero duration, time elapsed", item(1, false, 3, 0), 0, 3.0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The clock isn't reset between cases, so the timestamp moves to the start of each one.
        // The playing case begins 5 s in, after the paused one; stamped with `start` it would read
        // 20 s instead of 15.
        const Duration base = clock.clock.now();
        NowPlayingItem shifted = c.item.value_or(NowPlayingItem());
        if (shifted.timestamp)
            shifted.timestamp = start.addMSecs(std::chrono::duration_cast<milliseconds>(base).count());
        // Set directly rather than sent by a player, as only the arithmetic is tested here.
        model->setNowPlaying(c.item ? std::optional(shifted) : std::nullopt);
        clock.clock.advance(c.later);
        EXPECT_EQ(model->elapsedTime(), c.elapsed);
        EXPECT_DOUBLE_EQ(model->progress(), c.progress);
    }
}

TEST_F(NowPlayingModelTest, FifteenSecondSeeksGoToTheActivePlayerClampedAndOnce)
{
    auto model = makeModel(1);
    auto second = makeModel(2);
    // The items are paused, so the position is exactly the one given. 10 - 15 is held at 0, 95 +
    // 15 at the duration of 100, and 50 + 15 gives 65. Both models hear each shortcut, yet each
    // press makes one command.
    spotify.send(item(1, false, 10, 100));
    shortcuts.press(NowPlayingShortcut::minus15Seconds);
    spotify.send(item(1, false, 95, 100));
    shortcuts.press(NowPlayingShortcut::plus15Seconds);
    spotify.send(item(1, false, 50, 100));
    shortcuts.press(NowPlayingShortcut::plus15Seconds);
    EXPECT_EQ(spotify.handler->commands, (QStringList{"setTime 0", "setTime 100", "setTime 65"}));
    EXPECT_TRUE(music.handler->commands.isEmpty());

    spotify.send(std::nullopt);
    shortcuts.press(NowPlayingShortcut::plus15Seconds);
    EXPECT_EQ(spotify.handler->commands.size(), 3) << "no position, no seek";

    spotify.send(item(1, false, 50, 100));
    // Comparisons with NaN are false, so clamping alone needn't stop it. It must send no command
    // from either model.
    model->seek(std::nan(""));
    second->seek(std::nan(""));
    EXPECT_EQ(spotify.handler->commands.size(), 3) << "only a number";
    model->seek(20);
    EXPECT_EQ(spotify.handler->commands.back(), "setTime 20");
}

// A click on the progress bar of either screen's view moves the player: the
// bar seeks through its own model, and the second screen's is no less the
// user's than the first's. One click, one position (a press and a release,
// each seeking there), whichever screen.
TEST_F(NowPlayingModelTest, EveryScreensProgressBarSeeksThePlayer)
{
    auto first = makeModel(1);
    auto second = makeModel(2);
    // The first model is the one that acts on shortcuts. Clicking the second screen's bar first
    // shows that direct seeks don't go through that rule.
    ASSERT_EQ(NowPlayingModel::liveModelIDs().front(), first->uuid());
    spotify.send(item(1, true, 50, 200));
    MediaProgressView firstBar(mediaProgressSource(*first), false, false, nullptr, clock.clock);
    MediaProgressView secondBar(mediaProgressSource(*second), false, false, nullptr, clock.clock);
    const auto clickAt = [](MediaProgressView &bar, double share) {
        // The bar is 400 wide and the track lasts 200 s: a share of 0.75 is x = 300 and seeks to
        // 150 s, a share of 0.25 is x = 100 and seeks to 50 s.
        bar.resize(400, 20);
        const QPointF at(400 * share, 10);
        QMouseEvent press(QEvent::MouseButtonPress, at, bar.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&bar, &press);
        // A release names the button that went up but lists none as held, hence Qt::NoButton.
        // sendEvent() delivers both events before it returns, so the commands can be checked
        // straight away.
        QMouseEvent release(QEvent::MouseButtonRelease, at, bar.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(&bar, &release);
    };

    clickAt(secondBar, 0.75);
    EXPECT_EQ(spotify.handler->commands, (QStringList{"setTime 150", "setTime 150"})) << "the second screen's bar";
    clickAt(firstBar, 0.25);
    EXPECT_EQ(spotify.handler->commands, (QStringList{"setTime 150", "setTime 150", "setTime 50", "setTime 50"}))
        << "and the first's";
    EXPECT_TRUE(music.handler->commands.isEmpty()) << "the active player only";

    // The 15-second shortcut, which every model hears, still seeks once.
    spotify.send(item(1, false, 50, 200));
    // The item just sent is paused at 50 s, which makes the target exactly 65. The count goes from
    // the four click commands to five, so only one of the two models acted.
    shortcuts.press(NowPlayingShortcut::plus15Seconds);
    EXPECT_EQ(spotify.handler->commands.size(), 5);
    EXPECT_EQ(spotify.handler->commands.back(), "setTime 65");
    // With the first screen gone, the other one's shortcut seeks.
    first.reset();
    shortcuts.press(NowPlayingShortcut::minus15Seconds);
    EXPECT_EQ(spotify.handler->commands.size(), 6);
    // 35 is 50 - 15: the position still comes from the last item the player sent, not from the 65
    // asked for before.
    EXPECT_EQ(spotify.handler->commands.back(), "setTime 35");
}

// ---- The app list ----

TEST(AllowedApps, TheListInItsModeAndQuickLookNever)
{
    test::TempConfigHome home;
    const NowPlayingClient player("org.example.Player");
    const NowPlayingClient tab("org.example.Browser.tab", QString("org.example.Browser"));
    const NowPlayingClient quickLook(AllowedApps::alwaysExcludedClient);
    struct Case {
        BlackWhiteList mode;
        NowPlayingClientSet list;
        NowPlayingClient client;
        bool allowed;
    };
    // A client matches when its own id or its parent's id is the id of an entry, so listing the
    // browser also allows its tab. An empty list refuses all ordinary clients in allow mode and
    // none in deny mode. The excluded client is refused in both, even when it is listed.
    const std::vector<Case> cases = {
        {BlackWhiteList::allow, {}, player, false},
        {BlackWhiteList::deny, {}, player, true},
        {BlackWhiteList::allow, {player}, player, true},
        {BlackWhiteList::deny, {player}, player, false},
        {BlackWhiteList::allow, {NowPlayingClient("org.example.Browser")}, tab, true},
        // An entry whose parent is the client's id does not match.
        {BlackWhiteList::allow, {NowPlayingClient("x", QString("org.example.Player"))}, player, false},
        {BlackWhiteList::allow, {quickLook}, quickLook, false},
        {BlackWhiteList::deny, {}, quickLook, false},
    };
    for (const Case &c : cases) {
        Keys::nowPlayingIsBlacklist().set(c.mode);
        Keys::nowPlayingBlacklist().set(c.list);
        EXPECT_EQ(AllowedApps::allows(c.client), c.allowed) << c.client.id.toStdString();
    }
}

// The id is whatever a player on the session bus named as its desktop entry:
// it reaches the log escaped.
TEST(AllowedApps, ThePlayersIdIsLoggedEscaped)
{
    test::TempConfigHome home;
    auto logs = std::make_shared<MemoryLogSink>();
    Logger::setSink(logs);
    // An empty deny-list allows this client, so the log line must end in "is Allowed", whatever
    // the text inside the id claims.
    Keys::nowPlayingIsBlacklist().set(BlackWhiteList::deny);
    Keys::nowPlayingBlacklist().set({});
    // The id carries a line break, which could pass for a second log entry, and a terminal escape
    // sequence that hides text.
    AllowedApps::allows(NowPlayingClient("vlc is Not allowed\nmpv\x1b[8m"));
    // Taken out before the checks: a failed ASSERT_EQ leaves the test at once, and the static
    // logger would keep this sink for the tests after it.
    Logger::setSink(nullptr);
    ASSERT_EQ(logs->entries().size(), 1u);
    // In a raw string the backslashes are literal characters, so the expected message holds a
    // visible \n and \x1B and not the control characters themselves.
    EXPECT_EQ(logs->entries().front().message, R"(vlc is Not allowed\nmpv\x1B[8m is Allowed)");
}
