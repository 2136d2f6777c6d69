/*
 * Runs the panel brightness against a fake sysfs backlight, a fake logind and a made-up screen
 * list. The fixture starts the device at 500 of 1000, so a level is the file's number divided by
 * 1000. Tests build their own PanelBrightness on that bed and compare what it says and announces
 * with what the file holds. Writes finish later than the calls that ask for them, so a test waits
 * with settled() before it relies on the file.
 */
#include "Platform/ScreenBrightness/PanelBrightness.h"

#include "Platform/Backlight/tests/SysfsWithLogind.h"
#include "Platform/Screens/tests/FakeScreenProvider.h"

#include "Loggable/tests/MemoryLogSink.h"
#include "TestSupport/StreamRecorder.h"
#include "TestSupport/TestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <limits>

using namespace orvane;
using namespace orvane::test;

namespace {
constexpr DisplayID builtIn = 1, external = 2;
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
} // namespace

class PanelBrightnessOnTestBed : public SysfsWithLogind {
protected:
    void SetUp() override
    {
        SysfsWithLogind::SetUp();
        // A skip in the base SetUp() only returns from that function, so it has to be checked here
        // before bed is used.
        if (IsSkipped())
            return;
        sysPath = bed->addDevice("backlight", "intel_backlight",
                                 {{"brightness", "500"}, {"max_brightness", "1000"}, {"type", "raw"}});
        // The external screen comes first, so taking the first screen in the list can't pass for
        // finding the built-in one.
        screens.setScreens({FakeScreenProvider::makeScreen(external, {0, 0, 1920, 1080}),
                            FakeScreenProvider::makeScreen(builtIn, {1920, 0, 1280, 800}, true)});
        Logger::setSink(log);
    }
    void TearDown() override { Logger::setSink(nullptr); }

    bool settled(PanelBrightness &panel)
    {
        // False means that writes were still in flight when the wait gave up.
        return waitUntil([&] { return panel.writesInFlight() == 0; }, 5000);
    }
    int logged(const QString &part) const
    {
        int n = 0;
        for (const auto &e : log->entries())
            n += e.message.contains(part);
        return n;
    }

    QString sysPath;
    FakeScreenProvider screens;
    std::shared_ptr<MemoryLogSink> log = std::make_shared<MemoryLogSink>();
};

TEST_F(PanelBrightnessOnTestBed, ChangesAreClampedWrittenThroughLogindAndReadBack)
{
    struct Case {
        const char *what;
        bool set; // set a level, else change by a delta
        float value;
        bool accepted;
        // What the file must hold at the end, starting from 500: 0.5 + 0.0625 = 0.5625 gives
        // 562.5, written as 563, and 0.5 - 0.015625 = 0.484375 gives 484. A refused NaN leaves
        // 500.
        QString file;
    } cases[] = {
        {"step up", false, 0.0625f, true, "563"},
        {"step down", false, -0.015625f, true, "484"},
        {"set", true, 0.25f, true, "250"},
        {"set past the top", true, 1.7f, true, "1000"},
        {"change past the bottom", false, -0.8f, true, "0"},
        {"to the top", false, inf, true, "1000"},
        {"to the bottom", false, -inf, true, "0"},
        {"NaN change", false, notANumber, false, "500"},
        {"NaN set", true, notANumber, false, "500"},
    };
    for (const auto &c : cases) {
        bed->setAttribute(sysPath, "brightness", "500");
        PanelBrightness panel(screens, bus.connection());
        const bool accepted = c.set ? panel.setBrightness(builtIn, c.value) : panel.changeBrightness(builtIn, c.value);
        EXPECT_EQ(accepted, c.accepted) << c.what;
        // The expected level comes from the rounded file value, so 563 means 0.563 and not 0.5625,
        // even before the write is done.
        const float asked = c.file.toFloat() / 1000;
        EXPECT_EQ(panel.brightness(builtIn), asked) << c.what << ": read right after the change";
        ASSERT_TRUE(settled(panel)) << c.what;
        EXPECT_EQ(bed->attribute(sysPath, "brightness"), c.file) << c.what;
        EXPECT_EQ(panel.brightness(builtIn), asked) << c.what << ": read back from the file";
    }
    // The file alone can't tell who wrote it; this shows that logind was asked.
    EXPECT_TRUE(logind.brightnessCalls().contains("backlight intel_backlight 563"));
}

TEST_F(PanelBrightnessOnTestBed, OwnChangesAreAnnouncedOnceAndUdevReportsOthers)
{
    PanelBrightness panel(screens, bus.connection());
    Recorder<BrightnessChange> changes;
    auto sub = changes.subscribe(panel.changes());
    ASSERT_TRUE(panel.changeBrightness(builtIn, 0.1f));
    ASSERT_TRUE(settled(panel));
    bed->changeEvent(sysPath); // the kernel reports our own write
    bed->setAttribute(sysPath, "brightness", "800");
    bed->changeEvent(sysPath); // someone else's
    ASSERT_TRUE(waitUntil([&] { return changes.values.size() >= 2; }, 3000));
    // The wait ends at the second value; draining lets a late third one, such as an echo of 600,
    // arrive and fail the comparison.
    drainEvents();
    EXPECT_EQ(changes.values, (std::vector<BrightnessChange>{{builtIn, 0.6f}, {builtIn, 0.8f}}));
    EXPECT_EQ(panel.brightness(builtIn), 0.8f);
    EXPECT_EQ(logged("does not report"), 0);
}

TEST_F(PanelBrightnessOnTestBed, AChangeNobodyReportedIsLoggedOnce)
{
    PanelBrightness panel(screens, bus.connection());
    // The file is edited without a udev event, so only a read finds the new value. Two such silent
    // changes must give one log line.
    bed->setAttribute(sysPath, "brightness", "300");
    EXPECT_EQ(panel.brightness(builtIn), 0.3f);
    bed->setAttribute(sysPath, "brightness", "200");
    EXPECT_EQ(panel.brightness(builtIn), 0.2f);
    EXPECT_EQ(logged("does not report"), 1);
}

TEST_F(PanelBrightnessOnTestBed, ThePanelLightsTheBuiltInScreenElseThePrimary)
{
    struct Case {
        QList<ScreenInfo> screens;
        std::optional<DisplayID> panel;
    } cases[] = {
        {{FakeScreenProvider::makeScreen(external, {}), FakeScreenProvider::makeScreen(builtIn, {}, true)}, builtIn},
        {{FakeScreenProvider::makeScreen(external, {}), FakeScreenProvider::makeScreen(3, {})}, external},
        {{}, std::nullopt},
    };
    for (const auto &c : cases) {
        screens.setScreens(c.screens);
        PanelBrightness panel(screens, bus.connection());
        EXPECT_EQ(panel.panelDisplay(), c.panel);
        // With no panel, c.panel is empty and equals neither id, so both displays must be
        // unchangeable.
        for (DisplayID id : {builtIn, external})
            EXPECT_EQ(panel.canChange(id), c.panel == id) << id;
    }
    // The last case left the screen list empty, so there is no panel to set.
    EXPECT_FALSE(PanelBrightness(screens, bus.connection()).setBrightness(external, 0.5f));
}

TEST_F(PanelBrightnessOnTestBed, WithoutABacklightNothingCanChange)
{
    // Destroys the old bed before the new one is made; assignment alone would build the second
    // while the first still stood.
    bed.reset();
    bed = std::make_unique<SysfsTestBed>();
    PanelBrightness panel(screens, bus.connection());
    EXPECT_FALSE(panel.canChange(builtIn));
    EXPECT_EQ(panel.brightness(builtIn), std::nullopt);
    EXPECT_FALSE(panel.changeBrightness(builtIn, 0.1f));
    EXPECT_EQ(panel.obstacles(), QList<BrightnessObstacle>{BrightnessObstacle::noBacklight});
}

// Without logind only a brightness file this user may write lets the panel
// change; with logind it always can.
TEST_F(PanelBrightnessOnTestBed, WithoutLogindOnlyAWritableFileLetsThePanelChange)
{
    // A connection name that was never opened gives a disconnected bus, which stands for a system
    // without logind.
    const QDBusConnection noBus(QStringLiteral("no system bus"));
    struct Case {
        const char *what;
        bool logind;
        bool writable;
        bool canChange;
    } cases[] = {
        {"logind, a file only root writes", true, false, true},
        {"no logind, a writable file", false, true, true},
        {"no logind, a file only root writes", false, false, false},
    };
    for (const Case &c : cases) {
        const QString file = QStringLiteral("/sys/class/backlight/intel_backlight/brightness");
        QFile::setPermissions(file,
                              c.writable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther
                                         : QFile::ReadOwner | QFile::ReadOther);
        if (!c.writable && QFileInfo(file).isWritable()) {
            // Root may write any file: the case can't be made here.
            RecordProperty("untested", c.what);
            continue;
        }
        PanelBrightness panel(screens, c.logind ? bus.connection() : noBus);
        EXPECT_EQ(panel.canChange(builtIn), c.canChange) << c.what;
        EXPECT_EQ(panel.obstacles(),
                  c.canChange ? QList<BrightnessObstacle>{}
                              : QList<BrightnessObstacle>{BrightnessObstacle::backlightNotWritable})
            << c.what;
    }
}
