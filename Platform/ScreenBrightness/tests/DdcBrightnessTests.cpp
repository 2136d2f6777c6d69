/*
 * Checks DdcBrightness against a fake bus, and LibddcutilBus against the machine it runs on. The
 * fixture shares one state object with the fake bus: a test sets monitors or failures there, makes
 * a DdcBrightness, and reads back the writes and threads that were recorded. Scans and writes
 * finish on their own time, so tests wait for a count before they check them, while a change's
 * level and announcement are checked at once.
 */
#include "Platform/ScreenBrightness/DdcBrightness.h"
#include "Platform/ScreenBrightness/LibddcutilBus.h"
#include "Platform/ScreenBrightness/tests/FakeDdcBus.h"

#include "Platform/Screens/tests/FakeScreenProvider.h"

#include "Loggable/tests/MemoryLogSink.h"
#include "TestSupport/StreamRecorder.h"
#include "TestSupport/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <limits>

using namespace orvane;
using namespace orvane::test;

namespace {
constexpr DisplayID panelScreen = 10, hdmi = 11, displayPort = 12;
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

// The name is set because it is the key under which edids holds the screen's EDID.
ScreenInfo screen(DisplayID id, const QString &output, bool builtIn = false)
{
    ScreenInfo s = FakeScreenProvider::makeScreen(id, {}, builtIn);
    s.name = output;
    return s;
}
} // namespace

class DdcBrightnessWithMonitors : public ::testing::Test {
protected:
    // Monitor 0 belongs to DP-2 and stands at 30 of 100; monitor 1 belongs to HDMI-1 and stands at
    // 70. Writes to hdmi are therefore expected with index 1.
    void SetUp() override
    {
        screens.setScreens({screen(panelScreen, "eDP-1", true), screen(hdmi, "HDMI-1"), screen(displayPort, "DP-2")});
        // Listed in another order than the screens.
        state->monitors = {{fakeEdid("Dell DP"), {30, 100}}, {fakeEdid("LG HDMI"), {70, 100}}};
        Logger::setSink(log);
    }
    void TearDown() override { Logger::setSink(nullptr); }

    // Returns after the first scan, so that tests can check levels straight away. The lambda reads
    // edids through this, so the result must not outlive the fixture. EXPECT is used because
    // ASSERT can't leave a function that returns a value.
    std::unique_ptr<DdcBrightness> make()
    {
        auto ddc = std::make_unique<DdcBrightness>(screens, FakeDdcState::factory(state), [this] { return edids; });
        EXPECT_TRUE(waitUntil([&] { return ddc->scansDone() == 1; }, 3000));
        return ddc;
    }
    int logged(const QString &part) const
    {
        int n = 0;
        for (const auto &e : log->entries())
            n += e.message.contains(part);
        return n;
    }

    FakeScreenProvider screens;
    std::shared_ptr<FakeDdcState> state = std::make_shared<FakeDdcState>();
    QHash<QString, QByteArray> edids{
        {"eDP-1", fakeEdid("Panel")}, {"HDMI-1", fakeEdid("LG HDMI")}, {"DP-2", fakeEdid("Dell DP")}};
    std::shared_ptr<MemoryLogSink> log = std::make_shared<MemoryLogSink>();
};

TEST_F(DdcBrightnessWithMonitors, ScreensMeetTheirMonitorsByEdid)
{
    auto ddc = make();
    // Matching by position would swap these two levels.
    EXPECT_EQ(ddc->brightness(hdmi), 0.7f);
    EXPECT_EQ(ddc->brightness(displayPort), 0.3f);
    EXPECT_FALSE(ddc->canChange(panelScreen)); // the panel's, never asked over DDC
    for (const QString &thread : state->threadsSoFar())
        EXPECT_EQ(thread, "DDC/CI");
}

TEST_F(DdcBrightnessWithMonitors, ChangesAreClampedAnnouncedAtOnceAndWrittenOnTheDdcThread)
{
    // All start from 70 of 100. +0.0625 aims at 76.25 and writes 76. -0.001 aims at 69.9, which
    // would round back to 70, so the one-step minimum gives 69. 3.0 is clamped to 100, minus
    // infinity goes to 0, and NaN is refused both ways.
    struct Case {
        const char *what;
        bool set;
        float value;
        bool accepted;
        int written; // -1: nothing
    } cases[] = {
        {"step up", false, 0.0625f, true, 76},    {"small step down", false, -0.001f, true, 69},
        {"set", true, 0.25f, true, 25},           {"set past the top", true, 3.0f, true, 100},
        {"to the bottom", false, -inf, true, 0},  {"NaN change", false, notANumber, false, -1},
        {"NaN set", true, notANumber, false, -1},
    };
    for (const auto &c : cases) {
        // Each case gets the level 70, an empty write list and a new object, so none builds on the
        // one before.
        state->monitors[1].level = {70, 100};
        state->writes.clear();
        auto ddc = make();
        Recorder<BrightnessChange> changes;
        auto sub = changes.subscribe(ddc->changes());
        const bool accepted = c.set ? ddc->setBrightness(hdmi, c.value) : ddc->changeBrightness(hdmi, c.value);
        EXPECT_EQ(accepted, c.accepted) << c.what;
        const float level = c.written < 0 ? 0.7f : c.written / 100.0f;
        EXPECT_EQ(ddc->brightness(hdmi), level) << c.what;
        if (c.written < 0) {
            EXPECT_TRUE(changes.values.empty()) << c.what;
            continue;
        }
        // No waiting here: the change must have been announced by the time the call returned,
        // while the write below may come later.
        EXPECT_EQ(changes.values, (std::vector<BrightnessChange>{{hdmi, level}})) << c.what;
        ASSERT_TRUE(waitUntil([&] { return !state->writesSoFar().empty(); }, 3000)) << c.what;
        EXPECT_EQ(state->writesSoFar(), (std::vector<std::pair<int, int>>{{1, c.written}})) << c.what;
    }
    EXPECT_TRUE(state->threadsSoFar().size() > 0);
    for (const QString &thread : state->threadsSoFar())
        EXPECT_EQ(thread, "DDC/CI");
}

TEST_F(DdcBrightnessWithMonitors, ABurstWritesOnlyTheNewestLevelStillWaiting)
{
    auto ddc = make();
    // Holding the gate keeps the first write from finishing, so the later levels have to wait
    // behind it.
    std::unique_lock gate(state->writeGate);
    ddc->setBrightness(hdmi, 0.5f);
    // The first write is under way (held at the gate); the next two wait.
    ASSERT_TRUE(waitUntil([&] { return state->writesStartedSoFar() == 1; }, 3000));
    // 0.6 is replaced by 0.8 while it waits and never reaches the monitor, so the writes are 50
    // and 80. Without the wait above, 0.5 could have been replaced too.
    ddc->setBrightness(hdmi, 0.6f);
    ddc->setBrightness(hdmi, 0.8f);
    gate.unlock();
    ASSERT_TRUE(waitUntil([&] { return state->writesSoFar().size() >= 2; }, 3000));
    drainEvents();
    EXPECT_EQ(state->writesSoFar(), (std::vector<std::pair<int, int>>{{1, 50}, {1, 80}}));
    EXPECT_EQ(ddc->brightness(hdmi), 0.8f);
}

TEST_F(DdcBrightnessWithMonitors, AnUnusableBusOrASilentMonitorCannotChangeAndIsLoggedOnce)
{
    state->monitors[0].answers = false; // the one on DP-2
    auto ddc = make();
    EXPECT_FALSE(ddc->canChange(displayPort));
    EXPECT_EQ(ddc->brightness(displayPort), std::nullopt);
    EXPECT_FALSE(ddc->setBrightness(displayPort, 0.5f));
    EXPECT_TRUE(ddc->canChange(hdmi));
    // The second scan meets the same silent monitor and must not log it again.
    ddc->rescan();
    ASSERT_TRUE(waitUntil([&] { return ddc->scansDone() == 2; }, 3000));
    EXPECT_EQ(logged("No DDC/CI answer from the monitor on DP-2"), 1);
    EXPECT_EQ(logged("eDP-1"), 0);

    state->problem = "libddcutil.so.4 is not installed";
    auto without = make();
    without->rescan();
    ASSERT_TRUE(waitUntil([&] { return without->scansDone() == 2; }, 3000));
    EXPECT_FALSE(without->canChange(hdmi));
    EXPECT_EQ(logged("cannot change: libddcutil.so.4 is not installed"), 1);
}

TEST_F(DdcBrightnessWithMonitors, AScreenThatComesIsMatchedThen)
{
    screens.setScreens({screen(panelScreen, "eDP-1", true)});
    auto ddc = make();
    EXPECT_FALSE(ddc->canChange(hdmi));
    // The list is updated before the change is sent, so that the scan it sets off finds the new
    // screen.
    screens.setScreens({screen(panelScreen, "eDP-1", true), screen(hdmi, "HDMI-1")});
    screens.sendChange({hdmi, DisplayChange::add});
    ASSERT_TRUE(waitUntil([&] { return ddc->scansDone() == 2; }, 3000));
    EXPECT_EQ(ddc->brightness(hdmi), 0.7f);
}

// What stands in the way is known, and when a monitor comes or goes the
// model hears that the displays that can change are others now.
TEST_F(DdcBrightnessWithMonitors, ObstaclesAndReachFollowTheScans)
{
    state->monitors[0].answers = false; // the one on DP-2
    auto ddc = make();
    EXPECT_EQ(ddc->obstacles(), QList<BrightnessObstacle>{BrightnessObstacle::monitorsSilent});

    // A built-in screen alone needs no external monitor, so the silent one in the fake no longer
    // counts.
    screens.setScreens({screen(panelScreen, "eDP-1", true)});
    auto alone = make();
    EXPECT_TRUE(alone->obstacles().isEmpty()) << "no external monitor, nothing in the way";
    Recorder<std::monostate> reach;
    Subscription following = reach.subscribe(alone->reachChanges());
    screens.setScreens({screen(panelScreen, "eDP-1", true), screen(hdmi, "HDMI-1")});
    screens.sendChange({hdmi, DisplayChange::add});
    ASSERT_TRUE(waitUntil([&] { return alone->scansDone() == 2; }, 3000));
    EXPECT_TRUE(alone->canChange(hdmi));
    // One notice for each change in reach: the first when the monitor comes, the second when it
    // goes.
    EXPECT_EQ(reach.values.size(), 1u);
    screens.setScreens({screen(panelScreen, "eDP-1", true)});
    screens.sendChange({hdmi, DisplayChange::remove});
    ASSERT_TRUE(waitUntil([&] { return alone->scansDone() == 3; }, 3000));
    EXPECT_EQ(reach.values.size(), 2u);

    state->problem = "no I2C devices";
    screens.setScreens({screen(hdmi, "HDMI-1")});
    auto closed = make();
    // Only the count is checked, as which obstacle it is depends on this machine's /dev.
    EXPECT_EQ(closed->obstacles().size(), 1) << "the bus would not open: why, by the I2C devices there are";
}

TEST(DdcBrightness, ABusThatWouldNotOpenIsBlamedOnTheI2cDevicesThereAre)
{
    // In the last case one device is usable, so the devices are not to blame and the library is
    // the reason left.
    struct Case {
        I2cDevices devices;
        BrightnessObstacle obstacle;
    } cases[] = {
        {{}, BrightnessObstacle::noI2cDevices},
        {{{"/dev/i2c-3", "/dev/i2c-4"}, {}}, BrightnessObstacle::i2cNotPermitted},
        {{{"/dev/i2c-3", "/dev/i2c-4"}, {"/dev/i2c-4"}}, BrightnessObstacle::noDdcLibrary},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DdcBrightness::busObstacle(c.devices), c.obstacle) << c.devices.present.join(",").toStdString();
}

TEST(LibddcutilBus, I2cDevicesMustExistAndBeUsable)
{
    EXPECT_TRUE(LibddcutilBus::i2cProblem({}, {}).contains("i2c-dev"));
    EXPECT_TRUE(
        LibddcutilBus::i2cProblem({"/dev/i2c-3", "/dev/i2c-4"}, {}).contains("no permission to use /dev/i2c-3, /dev/i2c-4"));
    EXPECT_TRUE(LibddcutilBus::i2cProblem({"/dev/i2c-3", "/dev/i2c-4"}, {"/dev/i2c-4"}).isEmpty());
}

// The libddcutil this system has (Debian 12: libddcutil.so.4, the setup
// script installs it) loads whatever major version it is, and asking it
// for monitors where there are none gives none without an error.
TEST(LibddcutilBus, TheInstalledLibraryLoadsAndListsTheMonitorsThereAre)
{
    LibddcutilBus bus;
    // Not open(), which would return early on a machine without usable I2C devices and never reach
    // the library.
    ASSERT_EQ(bus.loadLibrary(), QString()) << "scripts/setup.sh installs libddcutil";
    EXPECT_TRUE(bus.libraryName() == "libddcutil.so.4" || bus.libraryName() == "libddcutil.so.5")
        << bus.libraryName().toStdString();
    EXPECT_EQ(bus.loadLibrary(), QString()) << "loaded once";
    const std::vector<DdcMonitor> monitors = bus.monitors();
    // Where device nodes exist, the number of monitors is up to the hardware, so only their
    // numbering is checked.
    if (QDir(QStringLiteral("/dev")).entryList({QStringLiteral("i2c-*")}, QDir::System).isEmpty()) {
        EXPECT_TRUE(monitors.empty());
    }
    // Reads and writes take this index as the position in the bus's own list, so the two must
    // agree.
    for (size_t i = 0; i < monitors.size(); ++i)
        EXPECT_EQ(monitors[i].index, int(i));
}
