/*
 * Checks how changes to desktop settings are recorded, applied and given back, using a map in
 * place of the desktop and a settings file in a temporary config home. A run is built anew by each
 * call of run(), over the same desktop and the same settings key, so a test can let one run apply
 * and a later one restore. The last test stands apart and checks how XDG_CURRENT_DESKTOP is turned
 * into a desktop.
 */
#include "Platform/DesktopSettings/DesktopSettingsChanges.h"
#include "Platform/DesktopSettings/tests/MemoryDesktopSettings.h"

#include "TestSupport/TestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace orvane;

namespace {
const QString mateKeys = QStringLiteral("org.mate.SettingsDaemon.plugins.media-keys");
const DesktopSetting volumeUp{DesktopSetting::Store::gsettings, mateKeys, QStringLiteral("volume-up")};
const DesktopSetting volumeDown{DesktopSetting::Store::gsettings, mateKeys, QStringLiteral("volume-down")};
const DesktopSetting plugin{DesktopSetting::Store::xfconf, QStringLiteral("xfce4-panel"),
                            QStringLiteral("/plugins/plugin-5/show-notifications")};

class DesktopSettingsChangesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The values carry their own single quotes, and it is this quoted text that is written,
        // recorded and compared. The plugin setting is left out here; the test that needs it adds
        // it.
        desktop.values[MemoryDesktopSettings::address(volumeUp)] = "'XF86AudioRaiseVolume'";
        desktop.values[MemoryDesktopSettings::address(volumeDown)] = "'XF86AudioLowerVolume'";
    }
    // A run of the app: its record lives in the settings file.
    DesktopSettingsChanges run() { return DesktopSettingsChanges(desktop, Key<QString>("changedByOrvane", QString())); }
    // Reads the file itself instead of asking the key, so a record held only in memory would not
    // count. A missing file, invalid JSON and an absent entry all come back as an empty string.
    QString recordOnDisk() const
    {
        QFile file(home.settingsFile("com.plovix.Orvane"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object().value("changedByOrvane").toString();
    }
    QString value(const DesktopSetting &s) { return desktop.read(s).value_or("(unset)"); }

    test::TempConfigHome home;
    MemoryDesktopSettings desktop;
};
} // namespace

// The record is on disk before the desktop's setting changes, so a run cut
// short in between still knows what to give back.
TEST_F(DesktopSettingsChangesTest, TheRecordReachesTheDiskBeforeTheDesktopChanges)
{
    auto changes = run();
    QStringList recordsAtWrite;
    // The hook runs inside write(), before the map changes, so each entry is the record as it
    // stood on disk at the moment of that write.
    desktop.beforeWrite = [&] { recordsAtWrite << recordOnDisk(); };
    EXPECT_TRUE(changes.apply(Desktop::mate, {{volumeUp, "''"}, {volumeDown, "''"}}));
    // Stops the test here if the count is off, since the lines below index both entries.
    ASSERT_EQ(recordsAtWrite.size(), 2);
    // QJsonObject keeps its keys sorted, which is why the members can be matched as one run of
    // text: key, now, store, was.
    EXPECT_TRUE(recordsAtWrite[0].contains(R"("key":"volume-up","now":"''","store":"gsettings","was":"'XF86AudioRaiseVolume'")"))
        << recordsAtWrite[0].toStdString();
    // The record grows one setting at a time: volume-up recorded, volume-up written, volume-down
    // recorded, volume-down written.
    EXPECT_FALSE(recordsAtWrite[0].contains("volume-down"));
    EXPECT_TRUE(recordsAtWrite[1].contains("volume-down"));
    EXPECT_TRUE(recordOnDisk().startsWith(R"({"changes":[)"));
    EXPECT_TRUE(recordOnDisk().endsWith(R"("desktop":"MATE"})"));
    EXPECT_EQ(changes.changedDesktop(), Desktop::mate);
    EXPECT_EQ(value(volumeUp), "''");
}

// Applying again keeps what the desktop held first: the second time the
// desktop holds our own value, which must never become "was".
TEST_F(DesktopSettingsChangesTest, ApplyingAgainWritesNothingAndKeepsTheFirstValue)
{
    auto changes = run();
    changes.apply(Desktop::mate, {{volumeUp, "''"}});
    // Drops the first write from the log, so the check below counts only what the repeated calls
    // do.
    desktop.writes.clear();
    // False although nothing failed: the desktop already holds the wanted value. A refused write
    // gives false too, so the result alone does not tell the two apart.
    EXPECT_FALSE(changes.apply(Desktop::mate, {{volumeUp, "''"}}));
    EXPECT_FALSE(run().apply(Desktop::mate, {{volumeUp, "''"}})) << "the next run, after a crash";
    EXPECT_TRUE(desktop.writes.isEmpty());
    run().restoreAll();
    EXPECT_EQ(value(volumeUp), "'XF86AudioRaiseVolume'");
    EXPECT_TRUE(recordOnDisk().isEmpty());
    EXPECT_EQ(run().changedDesktop(), Desktop::none);
}

TEST_F(DesktopSettingsChangesTest, WhatIsGivenBackAndWhatIsLeftAlone)
{
    desktop.values[MemoryDesktopSettings::address(plugin)] = "true";
    auto changes = run();
    const DesktopSetting unset{DesktopSetting::Store::xfconf, "xfce4-panel", "/plugins/plugin-5/enable-keyboard-shortcuts"};
    // Both this key and unset read as nothing, yet only the xfconf one is written: an absent
    // xfconf property can be created, an absent gsettings key is passed over.
    const DesktopSetting missingKey{DesktopSetting::Store::gsettings, mateKeys, "no-such-key"};
    changes.apply(Desktop::xfce,
                  {{volumeUp, "''"}, {volumeDown, "''"}, {plugin, "false"}, {unset, "false"}, {missingKey, "''"}});
    EXPECT_FALSE(desktop.writes.join('\n').contains("no-such-key")) << "a key this desktop's version lacks";
    // The user binds the key anew meanwhile: theirs stays.
    desktop.values[MemoryDesktopSettings::address(volumeDown)] = "'<Super>Down'";
    // volume-up still holds the "now" of its record and gets its "was" back. volume-down holds
    // something else, so it keeps that value, but its entry leaves the record as well.
    changes.restore({volumeUp, volumeDown});
    EXPECT_EQ(value(volumeUp), "'XF86AudioRaiseVolume'");
    EXPECT_EQ(value(volumeDown), "'<Super>Down'");
    EXPECT_EQ(value(plugin), "false") << "not asked for yet";
    EXPECT_FALSE(recordOnDisk().contains("volume-")) << recordOnDisk().toStdString();
    changes.restoreAll();
    EXPECT_EQ(value(plugin), "true");
    EXPECT_EQ(value(unset), "(unset)") << "a property the plugin never stored is removed again";
    EXPECT_TRUE(recordOnDisk().isEmpty());
}

// A setting the desktop refused to take is not recorded as changed.
TEST_F(DesktopSettingsChangesTest, ARefusedWriteLeavesNoRecord)
{
    // The record precedes the write, so an empty record afterwards means the entry was taken out
    // again once the write failed.
    desktop.refuseWrites = true;
    EXPECT_FALSE(run().apply(Desktop::mate, {{volumeUp, "''"}}));
    EXPECT_TRUE(recordOnDisk().isEmpty());
    EXPECT_EQ(run().changedDesktop(), Desktop::none);
}

// The list is separated by colons: "ubuntu:GNOME" passes over ubuntu and gives gnome. Case does
// not matter ("mate"), and a list without a known name gives none.
TEST(CurrentDesktop, ReadsTheFirstDesktopItKnowsFromTheList)
{
    const struct {
        const char *xdg;
        Desktop desktop;
    } cases[] = {{"MATE", Desktop::mate},
                 {"ubuntu:GNOME", Desktop::gnome},
                 {"XFCE", Desktop::xfce},
                 {"KDE", Desktop::kde},
                 {"X-Cinnamon", Desktop::none},
                 {"", Desktop::none},
                 {"Unity:Unity7:ubuntu", Desktop::gnome},
                 {"mate", Desktop::mate}};
    for (const auto &c : cases) {
        QProcessEnvironment env;
        env.insert("XDG_CURRENT_DESKTOP", c.xdg);
        EXPECT_EQ(currentDesktop(env), c.desktop) << c.xdg;
    }
}
