/*
 * Tests device discovery, level reads and udev events against a umockdev test bed that each test
 * fills itself. The fixture makes a new bed per test and skips the test where umockdev is not
 * preloaded. The name test at the end looks only at strings and needs no bed.
 */
#include "Platform/Backlight/BacklightDevice.h"
#include "Platform/Backlight/UdevMonitor.h"
#include "Platform/Backlight/tests/SysfsTestBed.h"

#include "TestSupport/StreamRecorder.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

class BacklightDeviceOnTestBed : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp() keeps the test body from running, so the bodies can use bed without
        // checking it.
        if (QString why = SysfsTestBed::unavailableReason(); !why.isEmpty())
            GTEST_SKIP() << qPrintable(why);
        bed = std::make_unique<SysfsTestBed>();
    }
    // The brightness is fixed at 500, so the default maximum gives a level of 0.5. Returns the
    // device's sysfs path, which setAttribute() and changeEvent() take.
    QString addPanel(const QString &name, const QString &type, int max = 1000)
    {
        return bed->addDevice("backlight", name,
                              {{"brightness", "500"}, {"max_brightness", QString::number(max)}, {"type", type}});
    }
    std::unique_ptr<SysfsTestBed> bed;
};

// The devices are added in an order other than the expected one, so taking the first added would
// fail. In the third case both are raw and the name decides: "amdgpu_bl0" comes before
// "nv_backlight". The last case has no device, and an empty name stands for no panel.
TEST_F(BacklightDeviceOnTestBed, PanelIsChosenByInterfaceKindThenName)
{
    struct Case {
        QList<QPair<QString, QString>> devices; // name, type
        QString chosen;
    } cases[] = {
        {{{"intel_backlight", "raw"}, {"acpi_video0", "firmware"}, {"thinkpad_screen", "platform"}}, "acpi_video0"},
        {{{"intel_backlight", "raw"}, {"thinkpad_screen", "platform"}}, "thinkpad_screen"},
        {{{"nv_backlight", "raw"}, {"amdgpu_bl0", "raw"}}, "amdgpu_bl0"},
        {{}, ""},
    };
    for (const auto &c : cases) {
        bed.reset(); // a bed going away takes umockdev's folder setting with it
        // Assigning without the reset above would build the new bed while the old one still
        // exists.
        bed = std::make_unique<SysfsTestBed>();
        for (const auto &[name, type] : c.devices)
            addPanel(name, type);
        const auto panel = BacklightDevice::panel();
        EXPECT_EQ(panel ? panel->name.toStdString() : "", c.chosen.toStdString());
    }
}

TEST_F(BacklightDeviceOnTestBed, ReadsLevelsAndSkipsDevicesWithoutSteps)
{
    // By kind this firmware device would win over the raw one; its maximum of 0 rules it out.
    addPanel("acpi_video0", "firmware", 0);
    const QString path = addPanel("intel_backlight", "raw", 1000);
    const auto panel = BacklightDevice::panel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->name, "intel_backlight");
    EXPECT_EQ(panel->brightness(), 500);
    EXPECT_EQ(panel->level(), 0.5);
    // The same panel object sees the new text because each call reads the file again. Text that is
    // no number gives no brightness, and so no level either.
    bed->setAttribute(path, "brightness", "garbage");
    EXPECT_EQ(panel->brightness(), std::nullopt);
    EXPECT_EQ(panel->level(), std::nullopt);
}

TEST_F(BacklightDeviceOnTestBed, KeyboardIsTheLedNamedKbdBacklight)
{
    // This LED has a step to use but the wrong name ending, so only the name can rule it out.
    bed->addDevice("leds", "input3::capslock", {{"brightness", "0"}, {"max_brightness", "1"}});
    EXPECT_EQ(BacklightDevice::keyboard(), std::nullopt);
    bed->addDevice("leds", "tpacpi::kbd_backlight", {{"brightness", "1"}, {"max_brightness", "2"}});
    const auto keyboard = BacklightDevice::keyboard();
    ASSERT_TRUE(keyboard);
    EXPECT_EQ(keyboard->path(), "/sys/class/leds/tpacpi::kbd_backlight");
    EXPECT_EQ(keyboard->level(), 0.5);
}

TEST_F(BacklightDeviceOnTestBed, UdevChangeEventsOfTheSubsystemArrive)
{
    const QString panel = addPanel("intel_backlight", "raw");
    const QString led = bed->addDevice("leds", "tpacpi::kbd_backlight", {{"brightness", "1"}, {"max_brightness", "2"}});
    UdevMonitor monitor("backlight");
    ASSERT_TRUE(monitor.isActive());
    Recorder<QString> changed;
    auto sub = changed.subscribe(monitor.changes());
    // The LED's event goes first: once the panel's has arrived, an LED event let through by the
    // filter would be in the list as well.
    bed->changeEvent(led);
    bed->changeEvent(panel);
    ASSERT_TRUE(waitUntil([&] { return !changed.values.empty(); }, 3000));
    // Gives any further event a chance to come in before the list is compared as a whole.
    drainEvents();
    EXPECT_EQ(changed.values, std::vector<QString>{"intel_backlight"});
}

// The refused names would make path() point at something other than an entry directly in the
// subsystem's folder.
TEST(BacklightDevice, NamesFromSysfsAreSingleComponents)
{
    EXPECT_TRUE(BacklightDevice::isValidName("tpacpi::kbd_backlight"));
    for (const char *bad : {"", ".", "..", "../intel_backlight", "a/b"})
        EXPECT_FALSE(BacklightDevice::isValidName(bad)) << bad;
}
