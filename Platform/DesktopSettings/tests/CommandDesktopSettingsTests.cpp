// The real tools: gsettings on GLib's keyfile backend in a folder of the
// test's own, with MATE's media-keys schema as installed by
// mate-settings-daemon; and tools that aren't there.
#include "Platform/DesktopSettings/CommandDesktopSettings.h"

#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;

namespace {
// The schema's default for this key is the value the first test expects before it writes and again
// after the reset.
const DesktopSetting volumeUp{DesktopSetting::Store::gsettings, "org.mate.SettingsDaemon.plugins.media-keys", "volume-up"};

// Sets an environment variable for the length of a scope. Tools started meanwhile inherit it
// through QProcess. The name is kept as a bare pointer, so it has to outlive the object, as a
// string literal does.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const QByteArray &value)
        : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    // A variable that wasn't set before is removed, not left empty: for many programs the two
    // differ.
    ~ScopedEnv() { m_had ? qputenv(m_name, m_old) : qunsetenv(m_name); }

private:
    const char *m_name;
    QByteArray m_old;
    bool m_had;
};
} // namespace

TEST(CommandDesktopSettings, GSettingsReadWriteAndReset)
{
    if (!QFile::exists("/usr/share/glib-2.0/schemas/org.mate.SettingsDaemon.plugins.media-keys.gschema.xml"))
        GTEST_SKIP() << "MATE's media-keys schema is not installed (mate-settings-daemon)";
    // Declared before the variables that point into it, so they are put back before the folder is
    // deleted.
    QTemporaryDir config;
    ScopedEnv backend("GSETTINGS_BACKEND", "keyfile");
    ScopedEnv home("XDG_CONFIG_HOME", config.path().toUtf8());
    CommandDesktopSettings settings;
    EXPECT_EQ(settings.read(volumeUp), "'XF86AudioRaiseVolume'");
    // GVariant text for an empty string: the two quotes are part of the value and come back in the
    // read.
    EXPECT_TRUE(settings.write(volumeUp, "''"));
    EXPECT_EQ(settings.read(volumeUp), "''");
    EXPECT_TRUE(settings.write(volumeUp, std::nullopt));
    EXPECT_EQ(settings.read(volumeUp), "'XF86AudioRaiseVolume'");
    const DesktopSetting missing{DesktopSetting::Store::gsettings, "org.example.NoSuchSchema", "volume-up"};
    EXPECT_EQ(settings.read(missing), std::nullopt);
    EXPECT_FALSE(settings.write(missing, "''"));
}

// No xfconf daemon and no KDE tools: nothing is read, nothing taken.
TEST(CommandDesktopSettings, AToolThatIsMissingReadsAsNothing)
{
    // Programs are looked up by bare name, so with this PATH none of the tools is found, not even
    // an installed gsettings.
    ScopedEnv path("PATH", QByteArray("/nonexistent"));
    CommandDesktopSettings settings;
    const DesktopSetting xfconf{DesktopSetting::Store::xfconf, "xfce4-panel", "/plugins/plugin-1/show-notifications"};
    const DesktopSetting kconfig{DesktopSetting::Store::kconfig, "plasmaparc/General", "VolumeOsd"};
    for (const auto &s : {xfconf, kconfig, volumeUp}) {
        EXPECT_EQ(settings.read(s), std::nullopt);
        EXPECT_FALSE(settings.write(s, "false"));
    }
    EXPECT_TRUE(settings.list({DesktopSetting::Store::xfconf, "xfce4-panel", "/plugins"}).isEmpty());
}
