/*
 * Checks the keyboard light at three depths. The step arithmetic runs on the in-memory light, the
 * UPower client talks to a python-dbusmock service on a private bus, and the sysfs client works on
 * a made-up leds device with logind calls recorded. The two real clients write without waiting, so
 * their tests wait for writesInFlight() to reach 0 before they look at the other side.
 */
#include "Platform/KeyboardBacklight/SysfsKeyboardBacklight.h"
#include "Platform/KeyboardBacklight/UPowerKeyboardBacklight.h"
#include "Platform/KeyboardBacklight/tests/InMemoryKeyboardBacklight.h"

#include "Platform/Backlight/tests/SysfsWithLogind.h"

#include "TestSupport/StreamRecorder.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace orvane;
using namespace orvane::test;

namespace {
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
} // namespace

TEST(KeyboardBacklight, EveryPressMovesTheFewStepsAKeyboardHas)
{
    // With 2 steps, 1/16 is only 0.125 of a step and would round to nothing, so the press is
    // raised to one whole step, giving 0.5. With 255 steps it is 15.94, so 100 becomes 116. At
    // either end there is no room and the level stays.
    struct Case {
        int max, start;
        float delta;
        std::optional<float> level;
        int raw;
    } cases[] = {
        {2, 0, 1 / 16.0f, 0.5f, 1},
        {2, 1, 1 / 64.0f, 1.0f, 2},
        {3, 3, -1 / 16.0f, 2 / 3.0f, 2},
        {3, 3, 1 / 16.0f, 1.0f, 3},
        {3, 0, -1 / 16.0f, 0.0f, 0},
        {3, 1, inf, 1.0f, 3},
        {4, 3, -inf, 0.0f, 0},
        {255, 100, 1 / 16.0f, 116 / 255.0f, 116},
        {3, 1, notANumber, std::nullopt, 1},
    };
    for (const auto &c : cases) {
        InMemoryKeyboardBacklight light(c.max, c.start);
        EXPECT_EQ(light.step(c.delta), c.level) << c.start << "/" << c.max << " by " << c.delta;
        EXPECT_EQ(light.rawLevel(), c.raw) << c.start << "/" << c.max << " by " << c.delta;
    }
    InMemoryKeyboardBacklight light(3, 1);
    EXPECT_FALSE(light.setBrightness(notANumber));
    // 0.9 of 3 is 2.7, and the nearest step is 3.
    EXPECT_TRUE(light.setBrightness(0.9f));
    EXPECT_EQ(light.rawLevel(), 3);
}

class UPowerKeyboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!DBusMock::isAvailable())
            GTEST_SKIP() << "python3-dbusmock is not installed";
        upower = std::make_unique<DBusMock>(
            bus, "org.freedesktop.UPower", "/org/freedesktop/UPower",
            QStringList{"--template", KBD_TEMPLATE, "-p", R"({"max_brightness": 3, "brightness": 1})"});
        ASSERT_TRUE(upower->isRunning());
    }
    // Asks the mock directly, past the client under test. A failed call reads as 0, which differs
    // from the 3 expected below.
    int mockLevel() const { return upower->call(path, interface, "GetBrightness", {}).arguments().value(0).toInt(); }

    const QString path = "/org/freedesktop/UPower/KbdBacklight";
    const QString interface = "org.freedesktop.UPower.KbdBacklight";
    // Declared before the mock, so the mock is destroyed first, while its bus is still there.
    PrivateBus bus;
    std::unique_ptr<DBusMock> upower;
};

TEST_F(UPowerKeyboard, StepsAreWrittenAndReadBack)
{
    auto light = UPowerKeyboardBacklight::connect(bus.connection());
    ASSERT_TRUE(light);
    EXPECT_EQ(light->maxLevel(), 3);
    EXPECT_EQ(light->brightness(), 1 / 3.0f);
    Recorder<float> changes;
    auto sub = changes.subscribe(light->changes());
    EXPECT_EQ(light->step(1 / 16.0f), 2 / 3.0f);
    // Sent without waiting for the first write, so it also shows that the client steps from its
    // own copy of the level.
    EXPECT_EQ(light->step(inf), 1.0f);
    ASSERT_TRUE(waitUntil([&] { return light->writesInFlight() == 0; }, 3000));
    drainEvents(); // UPower's own reports of both writes
    EXPECT_EQ(mockLevel(), 3);
    EXPECT_EQ(light->rawLevel(), 3);
    // Exactly two values: UPower's reports of the same writes must add none.
    EXPECT_EQ(changes.values, (std::vector<float>{2 / 3.0f, 1.0f}));
}

TEST_F(UPowerKeyboard, BrightnessChangedFromTheFirmwareArrives)
{
    auto light = UPowerKeyboardBacklight::connect(bus.connection());
    ASSERT_TRUE(light);
    Recorder<float> changes;
    auto sub = changes.subscribe(light->changes());
    // The firmware's own key: upowerd reports it.
    upower->emitSignal(path, interface, "BrightnessChanged", "i", {0});
    // No write is under way, so the report is taken. It must differ from the starting step 1,
    // since an equal one is never announced.
    ASSERT_TRUE(waitUntil([&] { return !changes.values.empty(); }, 3000));
    EXPECT_EQ(changes.values, std::vector<float>{0.0f});
    EXPECT_EQ(light->rawLevel(), 0);
}

TEST(UPowerKeyboardAbsent, NoUPowerNoClient)
{
    PrivateBus bus;
    // A bus that failed to start would give no client either, so it is ruled out first.
    ASSERT_TRUE(bus.isRunning());
    EXPECT_EQ(UPowerKeyboardBacklight::connect(bus.connection()), nullptr);
}

using SysfsKeyboard = SysfsWithLogind;

TEST_F(SysfsKeyboard, TheLedIsSteppedThroughLogindAndUdevReportsOthers)
{
    const QString led = bed->addDevice("leds", "tpacpi::kbd_backlight", {{"brightness", "0"}, {"max_brightness", "2"}});
    auto light = SysfsKeyboardBacklight::find(bus.connection());
    ASSERT_TRUE(light);
    Recorder<float> changes;
    auto sub = changes.subscribe(light->changes());
    // One of the LED's two steps, though 1/16 asks for far less.
    EXPECT_EQ(light->step(1 / 16.0f), 0.5f);
    ASSERT_TRUE(waitUntil([&] { return light->writesInFlight() == 0; }, 5000));
    EXPECT_EQ(bed->attribute(led, "brightness"), "1");
    EXPECT_EQ(logind.brightnessCalls(), QStringList{"leds tpacpi::kbd_backlight 1"});
    // The file is changed before the event, so a reader woken by the event finds 2.
    bed->setAttribute(led, "brightness", "2");
    bed->changeEvent(led);
    ASSERT_TRUE(waitUntil([&] { return changes.values.size() == 2; }, 3000));
    EXPECT_EQ(changes.values, (std::vector<float>{0.5f, 1.0f}));
}

TEST_F(SysfsKeyboard, NoKeyboardLightNoClient)
{
    // An LED that is not a keyboard backlight must not be picked up.
    bed->addDevice("leds", "input3::capslock", {{"brightness", "0"}, {"max_brightness", "1"}});
    EXPECT_EQ(SysfsKeyboardBacklight::find(bus.connection()), nullptr);
}
