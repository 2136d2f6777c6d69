/*
 * Runs the settings migrations against a temporary config folder and compares the resulting
 * settings file and the printed lines with what is expected. The fixture captures the migration
 * output and shares one standard settings domain with the code under test. Old values are seeded
 * through that domain, while results are mostly read back from the file itself or as persistent
 * values. The core migration must also be repeatable: a second run leaves the file as it was and
 * prints nothing.
 */
#include "OrvaneCore/CoreSettings.h"
#include "OrvaneCore/Migration.h"

#include "TestSupport/TestSupport.h"

#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace orvane;

namespace {
struct MigrationTest : ::testing::Test {
    // Declared before defaults, so the temporary home is in place before the standard store is
    // first asked for here.
    test::TempConfigHome home;
    SettingsDomain &defaults = SettingsStore::standard();
    QStringList lines;

    MigrationTest()
    {
        setMigrationOutput([this](const QString &line) { lines << line; });
    }
    // The output callback captures this fixture, so it has to be dropped before the fixture is
    // gone.
    ~MigrationTest() override { setMigrationOutput(nullptr); }

    void seed(const char *json)
    {
        const QJsonObject o = QJsonDocument::fromJson(json).object();
        for (auto it = o.begin(); it != o.end(); ++it)
            defaults.setValue(it.key(), it.value());
    }
    // Reads the file and not the domain, so a value that never reached the disk is noticed. A file
    // that cannot be opened counts as an empty object.
    QJsonObject stored() const
    {
        QFile f(home.settingsFile("com.plovix.Orvane"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }
};

// Sources are stored as a string that contains JSON text, not as a nested object, so the expected
// values compare against the exact text.
const char *orvaneSource = R"({"name":"Orvane"})";
const char *systemSource = R"({"name":"System"})";
} // namespace

TEST_F(MigrationTest, CoreMigrationScenarios)
{
    struct Scenario {
        const char *name;
        const char *seeded;
        QJsonObject expected;
        QStringList lines;
    };
    // An old Bool true becomes System when hideNativeHUDs is also true, and Orvane when that key
    // is absent; an old false becomes Orvane either way. The printed order is part of the
    // expectation: volume before brightness for the scrub keys, but brightness before audio for
    // the old Bools.
    const std::vector<Scenario> scenarios = {
        {"fresh install", "{}", {{"hideNativeHUDsForAudio", orvaneSource}, {"hideNativeHUDsForBrightness", orvaneSource}}, {}},
        {"both scrub keys: brightness written last wins",
         R"({"volumeShowBarOnScrub":false,"brightnessShowBarOnScrub":true})",
         {{"showHUDOnTouchbarScrubbing", true},
          {"hideNativeHUDsForAudio", orvaneSource},
          {"hideNativeHUDsForBrightness", orvaneSource}},
         {"Migrating volumeShowBarOnScrub", "Migrating brightnessShowBarOnScrub"}},
        {"volume scrub key alone",
         R"({"volumeShowBarOnScrub":false})",
         {{"showHUDOnTouchbarScrubbing", false},
          {"hideNativeHUDsForAudio", orvaneSource},
          {"hideNativeHUDsForBrightness", orvaneSource}},
         {"Migrating volumeShowBarOnScrub"}},
        {"old Bool true with the system OSD left on",
         R"({"hideNativeHUDsForBrightness":true,"hideNativeHUDs":true})",
         {{"hideNativeHUDs", true}, {"hideNativeHUDsForAudio", orvaneSource}, {"hideNativeHUDsForBrightness", systemSource}},
         {"Migrating hideNativeHUDsForBrightness"}},
        {"old Bool true without the global key",
         R"({"hideNativeHUDsForBrightness":true})",
         {{"hideNativeHUDsForAudio", orvaneSource}, {"hideNativeHUDsForBrightness", orvaneSource}},
         {"Migrating hideNativeHUDsForBrightness"}},
        {"old Bools false for both",
         R"({"hideNativeHUDsForAudio":false,"hideNativeHUDsForBrightness":false,"hideNativeHUDs":true})",
         {{"hideNativeHUDs", true}, {"hideNativeHUDsForAudio", orvaneSource}, {"hideNativeHUDsForBrightness", orvaneSource}},
         {"Migrating hideNativeHUDsForBrightness", "Migrating hideNativeHUDsForAudio"}},
        {"retired Disabled source",
         R"({"hideNativeHUDsForAudio":"{\"name\":\"Disabled\"}","hideNativeHUDsForBrightness":"{\"name\":\"Lunar\"}"})",
         {{"hideNativeHUDsForAudio", orvaneSource}, {"hideNativeHUDsForBrightness", R"({"name":"Lunar"})"}},
         {}},
        {"unreadable source is written back as the default, other keys untouched",
         R"({"hideNativeHUDsForAudio":"{oops","theme":"keep me"})",
         {{"theme", "keep me"}, {"hideNativeHUDsForAudio", orvaneSource}, {"hideNativeHUDsForBrightness", orvaneSource}},
         {}},
    };
    for (const auto &s : scenarios) {
        // The file has to go before the reload; otherwise the domain would pick up the previous
        // scenario's values again.
        QFile::remove(home.settingsFile("com.plovix.Orvane"));
        defaults.reload();
        // Lines gathered by an earlier scenario would otherwise be compared with this one's.
        lines.clear();
        seed(s.seeded);
        migrateCoreSettings();
        EXPECT_EQ(stored(), s.expected) << s.name;
        EXPECT_EQ(lines, s.lines) << s.name;
        // A second launch changes nothing and prints nothing.
        lines.clear();
        migrateCoreSettings();
        EXPECT_EQ(stored(), s.expected) << s.name << " (second run)";
        EXPECT_TRUE(lines.isEmpty()) << s.name << " (second run)";
    }
}

TEST_F(MigrationTest, GenericMigrationsMoveTransformOrProjectTheOldValue)
{
    const Key<int> target("newSize", 1);
    const Key<QString> label("newLabel", "");
    defaults.setValue("oldSize", 5);
    // Without a transform the value moves as it is: 5 goes to newSize and the old entry is
    // removed.
    migrateSetting(OptionalKey<int>("oldSize"), target);
    EXPECT_EQ(target.get(), 5);
    EXPECT_FALSE(defaults.persistentValue("oldSize"));

    defaults.setValue("oldCount", 3);
    // The transform may change the type: the integer 3 becomes the string "x3".
    migrateSetting(OptionalKey<int>("oldCount"), label, [](int n) { return QString("x%1").arg(n); });
    EXPECT_EQ(label.get(), "x3");

    // Nothing stored (or unreadable): nothing happens, nothing printed.
    defaults.setValue("oldBroken", "not a number");
    migrateSetting(OptionalKey<int>("oldMissing"), target);
    migrateSetting(OptionalKey<int>("oldBroken"), target);
    // Still the 5 from the first migration, so neither call fell back to the default of 1.
    EXPECT_EQ(target.get(), 5);
    EXPECT_EQ(lines, (QStringList{"Migrating oldSize", "Migrating oldCount"}));
    EXPECT_TRUE(defaults.persistentValue("oldBroken")); // left for the user
}

// The key-path form writes the named property of the old value, here the
// name of a structured source, and removes the old entry.
TEST_F(MigrationTest, TheKeyPathFormWritesThePropertyTheKeyPathNames)
{
    const Key<QString> sourceName("newSourceName", "none");
    defaults.setValue("oldSource", R"({"name":"Lunar"})");
    migrateSetting(OptionalKey<ExternalSourceSupport>("oldSource"), sourceName, &ExternalSourceSupport::name);
    EXPECT_EQ(defaults.persistentValue("newSourceName"), QJsonValue("Lunar"));
    EXPECT_FALSE(defaults.persistentValue("oldSource"));
    EXPECT_EQ(lines, QStringList{"Migrating oldSource"});
}
