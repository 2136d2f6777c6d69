/*
 * Runs the handler against desktop settings held in memory and checks both the writes it makes and
 * the values left behind. The first test takes one handler per desktop through repeated hide() and
 * unhide(). The second uses a new handler for each step, so that only the stored record links
 * them.
 */
#include "Platform/NativeOSD/DesktopOSDHandler.h"

#include "Loggable/tests/MemoryLogSink.h"
#include "Platform/DesktopSettings/tests/MemoryDesktopSettings.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {
class DesktopOSDHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Logger::setSink(logs);
        // Keys are store, group and key joined by spaces. MATE and Xfce start with their pop-ups
        // on; KDE's keys are left out on purpose, to cover settings that were never stored.
        desktop.values["gsettings org.mate.SettingsDaemon.plugins.media-keys enable-osd"] = "true";
        desktop.values["xfconf xfce4-panel /plugins/plugin-4"] = "pulseaudio";
        desktop.values["xfconf xfce4-panel /plugins/plugin-4/show-notifications"] = "true";
    }
    void TearDown() override { Logger::setSink(nullptr); }

    test::TempConfigHome home;
    MemoryDesktopSettings desktop;
    std::shared_ptr<MemoryLogSink> logs = std::make_shared<MemoryLogSink>();
};
} // namespace

// hide() turns the desktop's pop-up off, unhide() gives it back as it was;
// either may come again and again.
TEST_F(DesktopOSDHandlerTest, EachDesktopsPopUpGoesOffAndComesBack)
{
    const struct {
        Desktop desktop;
        QStringList writes;
    } cases[] = {
        {Desktop::mate, {"gsettings org.mate.SettingsDaemon.plugins.media-keys enable-osd = false"}},
        {Desktop::kde, {"kconfig plasmaparc/General VolumeOsd = false", "kconfig plasmaparc/General MuteOsd = false"}},
        {Desktop::xfce, {"xfconf xfce4-panel /plugins/plugin-4/show-notifications = false"}},
        {Desktop::gnome, {}},
        {Desktop::none, {}},
    };
    for (const auto &c : cases) {
        // The whole map is kept for comparison, so a key left behind fails the test as much as a
        // wrong value does.
        const auto before = desktop.values;
        desktop.writes.clear();
        DesktopOSDHandler handler(c.desktop, desktop);
        handler.hide();
        // Adds no write: the expected lists hold each setting once, for KDE VolumeOsd and then
        // MuteOsd.
        handler.hide();
        EXPECT_EQ(desktop.writes, c.writes) << desktopName(c.desktop).toStdString();
        handler.unhide();
        handler.unhide();
        EXPECT_EQ(desktop.values, before) << desktopName(c.desktop).toStdString();
        EXPECT_TRUE(DesktopOSDHandler::record().get().isEmpty());
    }
    EXPECT_TRUE(logs->contains("GNOME Shell's own OSD can't be turned off without a shell extension"));
}

// A run that ended with the pop-up off: the next run's first unhide() gives
// it back; a pop-up the user turned off themselves meanwhile stays off.
TEST_F(DesktopOSDHandlerTest, TheNextRunGivesThePopUpBack)
{
    // The temporary handler is gone at the end of the statement, standing in for a run that ended
    // without unhide().
    DesktopOSDHandler(Desktop::mate, desktop).hide();
    EXPECT_EQ(desktop.read({DesktopSetting::Store::gsettings, "org.mate.SettingsDaemon.plugins.media-keys", "enable-osd"}),
              "false");
    DesktopOSDHandler(Desktop::mate, desktop).unhide();
    EXPECT_EQ(desktop.values["gsettings org.mate.SettingsDaemon.plugins.media-keys enable-osd"], "true");

    DesktopOSDHandler(Desktop::kde, desktop).hide();
    // No longer the "false" that hide() wrote, so unhide() has to leave this value alone while it
    // still takes back MuteOsd.
    desktop.values["kconfig plasmaparc/General VolumeOsd"] = "true"; // the user's own choice since
    DesktopOSDHandler(Desktop::kde, desktop).unhide();
    EXPECT_EQ(desktop.values["kconfig plasmaparc/General VolumeOsd"], "true");
    EXPECT_FALSE(desktop.values.contains("kconfig plasmaparc/General MuteOsd")) << "never stored: removed again";
}
