#include "LunarSupport/LunarStatusView.h"
#include "LunarSupport/LunarSupport.h"
#include "LunarSupport/tests/LunarTestSupport.h"

using namespace orvane;
using namespace orvane::test;

namespace {
const QString lunarID = QStringLiteral("fyi.lunar.Lunar");
}

using LunarWatcherTest = LunarFixture;

TEST_F(LunarWatcherTest, HideOSDWhileAnyoneListensAndAtQuit)
{
    auto lunar = makeLunar();
    const Key<bool> hideOSD = LunarSupport::hideOSD();
    EXPECT_EQ(hideOSD.domain().name(), lunarID);
    EXPECT_FALSE(hideOSD.get());
    std::vector<bool> writes;
    auto sub = hideOSD.changes().subscribe([&](const bool &v) { writes.push_back(v); });

    auto first = std::make_unique<CommandRecorder>(lunar->commands());
    EXPECT_TRUE(hideOSD.get());
    EXPECT_TRUE(LunarSupport::hidOSDRecord().get()) << "a run cut short from here on leaves the record";
    EXPECT_TRUE(lunar->isWatching());
    auto second = std::make_unique<CommandRecorder>(lunar->commands());
    EXPECT_EQ(writes, std::vector<bool>{true});
    EXPECT_EQ(logged("Hiding lunar OSD"), 1);

    first.reset();
    EXPECT_TRUE(hideOSD.get());
    second.reset();
    EXPECT_FALSE(hideOSD.get());
    EXPECT_FALSE(LunarSupport::hidOSDRecord().get());
    EXPECT_FALSE(lunar->isWatching());
    EXPECT_EQ(writes, (std::vector<bool>{true, false}));
    EXPECT_EQ(logged("Re-enabling lunar OSD"), 1);
    EXPECT_EQ(logged("Stop watching Lunar running state."), 1);

    // At quit, used or not, through a logger of its own.
    hideOSD.set(true);
    LunarSupport::restoreLunarOSD();
    EXPECT_FALSE(hideOSD.get());
    const auto entries = logs->entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().subsystem, "LunarSupport");
    EXPECT_EQ(entries.back().category, "OSD");
    EXPECT_EQ(entries.back().message, "Re-enabling lunar OSD");
}

// A run that ended without its quit path (killed, or gone with its X
// server) leaves our record behind; the next start gives Lunar its OSD back,
// and only then: an OSD the user hid in Lunar stays hidden.
TEST_F(LunarWatcherTest, AtStartTheOSDComesBackOnlyWhenTheLastRunLeftItHidden)
{
    struct Row {
        const char *name;
        bool record, hidden;
        bool hiddenAfter;
    };
    const Row rows[] = {
        {"the last run hid it and was cut short", true, true, false},
        {"the user hid it in Lunar", false, true, true},
        {"cut short after showing it again", true, false, false},
        {"nothing hidden", false, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        LunarSupport::hidOSDRecord().set(row.record);
        LunarSupport::hideOSD().set(row.hidden);
        logs->clear();
        LunarSupport::restoreAfterUncleanExit();
        EXPECT_EQ(LunarSupport::hideOSD().get(), row.hiddenAfter);
        EXPECT_FALSE(LunarSupport::hidOSDRecord().get());
        EXPECT_EQ(logged("Re-enabling lunar OSD"), row.record ? 1 : 0);
    }
}

// A workspace whose running-application changes end when the test says so.
struct EndingWorkspace : InMemoryWorkspace {
    Stream<RunningApplicationsChange> runningApplicationChanges() const override { return changes.stream(); }
    Channel<RunningApplicationsChange> changes;
};

// Both of the watcher's inputs can end (the session bus going away, say);
// the last subscriber leaving still hands Lunar its OSD back.
TEST_F(LunarWatcherTest, TheLastSubscriberRestoresTheOSDAfterTheWatcherEnded)
{
    EndingWorkspace endingWorkspace;
    Lunar lunar(displays.stream(), endingWorkspace, clock,
                LunarOptions{{"127.0.0.1", peer.port()}, [] { return testSerial; }});
    auto commands = std::make_unique<CommandRecorder>(lunar.commands());
    ASSERT_TRUE(LunarSupport::hideOSD().get());

    displays.finish();
    endingWorkspace.changes.finish();
    EXPECT_EQ(logged("Stop watching Lunar running state."), 1);

    commands.reset();
    EXPECT_FALSE(LunarSupport::hideOSD().get());
    EXPECT_EQ(logged("Re-enabling lunar OSD"), 1);
    EXPECT_EQ(logged("Stop watching Lunar running state."), 1) << "the watcher ends once";
    EXPECT_FALSE(lunar.isWatching());
}

TEST_F(LunarWatcherTest, ConnectsOneSecondAfterLunarIsSeenRunning)
{
    workspace.start(lunarID);
    auto lunar = makeLunar();
    EXPECT_TRUE(lunar->lunarIsRunning.get());
    CommandRecorder commands(lunar->commands());
    EXPECT_EQ(logged("Lunar is running"), 1);
    clock.advance(0.99);
    drainEvents();
    EXPECT_EQ(peer.connectionCount(), 0);
    clock.advance(0.01);
    EXPECT_EQ(logged("Starting Lunar connection..."), 1);
    ASSERT_TRUE(waitUntil([&] { return peer.connectionCount() == 1 && peer.received(0).size() == 67; }));

    // Other apps coming and going change nothing.
    workspace.start("com.other.App");
    workspace.quit("com.other.App");
    clock.advance(5.0);
    drainEvents();
    EXPECT_EQ(peer.connectionCount(), 1);
    EXPECT_TRUE(peer.isConnected(0));

    // Lunar quits: the connection goes at once. It starts again: back 1 s later.
    workspace.quit(lunarID);
    EXPECT_FALSE(lunar->lunarIsRunning.get());
    EXPECT_EQ(logged("Lunar is not running"), 1);
    EXPECT_FALSE(lunar->hasConnection());
    ASSERT_TRUE(waitUntil([&] { return !peer.isConnected(0); }));
    workspace.start(lunarID);
    EXPECT_TRUE(lunar->lunarIsRunning.get());
    clock.advance(1.0);
    ASSERT_TRUE(waitUntil([&] { return peer.connectionCount() == 2; }));
}

TEST_F(LunarWatcherTest, DisplayChangesThatAddOrRemoveReconnectAfterOneSecond)
{
    auto lunar = makeLunar();
    CommandRecorder commands(lunar->commands());
    // Not running: nothing to connect to yet.
    clock.advance(5.0);
    drainEvents();
    EXPECT_EQ(peer.connectionCount(), 0);

    displays.send(0x2); // moved
    displays.send(0x8); // mode set
    displays.send(0x1); // begin configuration
    EXPECT_EQ(clock.pendingCount(), 0);

    displays.send(DisplayChangeFlags::add | 0x2);
    clock.advance(0.99);
    drainEvents();
    EXPECT_EQ(peer.connectionCount(), 0);
    clock.advance(0.01);
    EXPECT_EQ(logged("Display config changed, restarting Lunar connection."), 1);
    ASSERT_TRUE(waitUntil([&] { return peer.connectionCount() == 1 && peer.received(0).size() == 67; }));

    // Each display is reported on its own: one restart after the other.
    displays.send(DisplayChangeFlags::remove);
    displays.send(DisplayChangeFlags::disabled);
    clock.advance(1.0);
    ASSERT_TRUE(waitUntil([&] { return peer.connectionCount() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return !peer.isConnected(0); }));
    clock.advance(1.0);
    ASSERT_TRUE(waitUntil([&] { return peer.connectionCount() == 3; }));
    EXPECT_EQ(logged("Display config changed, restarting Lunar connection."), 3);

    // Once nobody listens, display changes are not followed.
    commands.subscription.cancel();
    displays.send(DisplayChangeFlags::enabled);
    clock.advance(2.0);
    drainEvents();
    EXPECT_EQ(peer.connectionCount(), 3);
}

TEST_F(LunarWatcherTest, StatusViewShowsWhetherLunarRuns)
{
    LunarStatusView view(nullptr, workspace);
    view.show();
    EXPECT_EQ(view.text(), "Lunar is not running");
    workspace.start(lunarID);
    EXPECT_EQ(view.text(), "Lunar is running");
    EXPECT_EQ(view.bundleID(), lunarID);
}
