/*
 * Pins the spelling of the themes and the forms the "theme" setting takes in storage. The stored
 * value is a JSON string whose text is itself JSON, which is why the expectations are strings and
 * not objects. The fixture gives each test its own config home, so what one test writes does not
 * reach the next.
 */
#include "ThemeSettings/Theme.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {
struct ThemeTest : ::testing::Test {
    // Declared before defaults, so the temporary home is in place when the standard store is asked
    // for.
    test::TempConfigHome home;
    SettingsDomain &defaults = SettingsStore::standard();
};
} // namespace

TEST(Theme, RawValuesAndNames)
{
    const std::vector<std::tuple<Theme, const char *, const char *>> cases = {{Theme::classic, "classic", "Classic"},
                                                                              {Theme::ios, "ios", "iOS"},
                                                                              {Theme::circular, "circular", "Circular"},
                                                                              {Theme::notch, "notch", "Notch"}};
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto &[theme, raw, name] = cases[i];
        // The cases stand in picker order, so this also pins the order of allThemes.
        EXPECT_EQ(allThemes[i], theme);
        EXPECT_EQ(rawValue(theme), raw);
        EXPECT_EQ(themeFromRawValue(raw), theme);
        EXPECT_EQ(description(theme), name);
    }
    // Matching is exact: a display name, an empty string and a leading space are all refused.
    for (const char *bad : {"iOS", "", "Circular", " ios"})
        EXPECT_FALSE(themeFromRawValue(bad)) << bad;
}

TEST_F(ThemeTest, SettingStoredFormsAndDecodeFallback)
{
    using TDB = ThemeDisplayBehavior<Theme>;
    EXPECT_EQ(Keys::theme().get(), TDB::all(Theme::ios));
    // value() gives the encoded default while persistentValue() stays empty: reading the setting
    // writes nothing.
    EXPECT_EQ(defaults.value("theme"), QJsonValue(R"({"all":{"_0":"ios"}})"));
    EXPECT_FALSE(defaults.persistentValue("theme"));

    Keys::theme().set(TDB::separate(Theme::notch, Theme::classic));
    EXPECT_EQ(defaults.persistentValue("theme"),
              QJsonValue(R"({"separate":{"withNotch":"notch","withoutNotch":"classic"}})"));
    EXPECT_EQ(Keys::theme().get().value(ThemeOption::withNotch), Theme::notch);
    EXPECT_EQ(Keys::theme().get().value(ThemeOption::withoutNotch), Theme::classic);
    EXPECT_EQ(Keys::theme().get().description(), "Notch: Notch, Other: Classic");

    // In turn: a wrong-case theme, a plain raw value, a number, and an object with both forms at
    // once. The plain "circular" reads as the default too, so a stored plain theme counts only
    // after migration.
    for (const QJsonValue &unreadable : {QJsonValue(R"({"all":{"_0":"iOS"}})"), QJsonValue("circular"), QJsonValue(3),
                                         QJsonValue(R"({"all":{"_0":"ios"},"separate":{}})")}) {
        defaults.setValue("theme", unreadable);
        EXPECT_EQ(Keys::theme().get(), TDB::all(Theme::ios));
    }
}

TEST_F(ThemeTest, MigrationTurnsAPlainThemeIntoAllAndLeavesEverythingElse)
{
    struct Case {
        const char *name;
        std::optional<QJsonValue> stored;
        std::optional<QJsonValue> after;
    };
    const std::vector<Case> cases = {
        {"plain raw value", QJsonValue("circular"), QJsonValue(R"({"all":{"_0":"circular"}})")},
        {"current form", QJsonValue(R"({"all":{"_0":"notch"}})"), QJsonValue(R"({"all":{"_0":"notch"}})")},
        {"nothing stored", std::nullopt, std::nullopt},
        {"wrong case", QJsonValue("Circular"), QJsonValue("Circular")},
    };
    for (const auto &c : cases) {
        // The store carries over from case to case, so "nothing stored" has to remove the value
        // explicitly.
        if (c.stored)
            defaults.setValue("theme", *c.stored);
        else
            defaults.removeValue("theme");
        migrateThemeSetting();
        // Compares the raw stored value; reading through the key would show the default for
        // "Circular" and hide whether it was left alone.
        EXPECT_EQ(defaults.persistentValue("theme"), c.after) << c.name;
        migrateThemeSetting(); // again: nothing changes
        EXPECT_EQ(defaults.persistentValue("theme"), c.after) << c.name;
    }
}
