/*
 * Checks the Classic theme's settings from the store up to the page that edits them. The first
 * test pins the defaults and the raw JSON forms, the second runs the migration from older keys
 * over a table of stored combinations, and the third clicks through the settings page and reads
 * the keys back. They share the standard settings domain, and the fixture collects the lines the
 * migration prints, so a test can tell what was migrated and that a second run finds nothing.
 */
#include "ClassicTheme/ClassicThemeSettings.h"

#include "Helpers/Synced.h"
#include "OrvaneCore/Migration.h"
#include "TestSupport/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include <gtest/gtest.h>

using namespace orvane;

namespace {
// Members are built in the order they are declared, so the temporary config home is in place
// before the reference to the standard domain is taken.
struct ClassicSettingsTest : ::testing::Test {
    test::TempConfigHome home;
    SettingsDomain &defaults = SettingsStore::standard();
    QStringList printed;

    void SetUp() override
    {
        setMigrationOutput([this](const QString &line) { printed << line; });
    }
    // The hook captures this fixture, so it has to go before the fixture does; a later migration
    // would otherwise write into a destroyed list.
    void TearDown() override { setMigrationOutput(nullptr); }
};
} // namespace

TEST_F(ClassicSettingsTest, FreshSettingsReadTheirDefaultsInTheirStoredForms)
{
    migrateClassicThemeSettings();
    EXPECT_TRUE(printed.isEmpty());
    // Ties the keys' defaults to the member initialisers of ClassicSettings: changing one without
    // the other fails here.
    EXPECT_EQ(ClassicSettings::read(), ClassicSettings{});
    // Registered defaults, in the forms a file holds.
    const std::vector<std::pair<const char *, QJsonValue>> stored = {
        {"classicThemeShowIcon", true},
        {"classicThemeAudioIconPlacement", 1},
        {"classicThemeBrightnessIconPlacement", 1},
        {"classicThemeKbBrightnessIconPlacement", 1},
        {"classicThemeAudioInnerAlignment", 0},
        {"classicThemeBrightnessInnerAlignment", 0},
        {"classicThemeKbBrightnessInnerAlignment", 0},
        {"classicThemeShowOutputDeviceIcon", true},
        {"classicThemeTwofingerDrag", false},
        {"classicThemeDraggable", true},
        {"classicThemeUseAccentColor", false},
    };
    for (const auto &[name, value] : stored) {
        // value() answers with the registered default although nothing is stored, which
        // persistentValue() confirms. Reading a setting must not write it.
        EXPECT_EQ(defaults.value(name), value) << name;
        EXPECT_FALSE(defaults.persistentValue(name)) << name;
    }
    Keys::classicThemeKbBrightnessInnerAlignment().set(HorizontalAlignment::trailing);
    // Alignments are stored as numbers, 0 for leading, 1 for center and 2 for trailing, so
    // reordering the enum would change the meaning of existing files.
    EXPECT_EQ(defaults.persistentValue("classicThemeKbBrightnessInnerAlignment"), QJsonValue(2));
    for (const auto &[raw, read] :
         std::vector<std::pair<QJsonValue, HorizontalAlignment>>{{1, HorizontalAlignment::center},
                                                                 {2, HorizontalAlignment::trailing},
                                                                 {7, HorizontalAlignment::leading},
                                                                 {-1, HorizontalAlignment::leading},
                                                                 {"center", HorizontalAlignment::leading}}) {
        // Writes the raw value past the typed key, as a hand-edited file could hold it. 7 and −1
        // lie outside 0 to 2 and "center" is not a number, so these three read as the default,
        // leading.
        defaults.setValue("classicThemeAudioInnerAlignment", raw);
        EXPECT_EQ(Keys::classicThemeAudioInnerAlignment().get(), read) << raw.toVariant().toString().toStdString();
    }
}

// Each case stores old keys, migrates, and then checks the new values, the printed lines and which
// old keys remain.
TEST_F(ClassicSettingsTest, MigrationFoldsEachLegacyCombination)
{
    using Stored = std::vector<std::pair<const char *, QJsonValue>>;
    struct Case {
        const char *name;
        Stored before;
        Stored after; // the new keys' stored values
        QStringList printed;
        QStringList kept; // old keys still there
    };
    // Three old forms are folded. An alignment name keeps only its horizontal part, so "Bottom"
    // becomes center, 1. The three show-icon switches end in one key, taken in the order audio,
    // brightness, keyboard, so a later one overwrites an earlier. A placement joins two switches:
    // next to the bar counts 1 and flipped adds 2, which makes 3, trailing, when both are on.
    const Case cases[] = {
        {"fill alignments by their horizontal part",
         {{"audioBarFillAlignment", "Top Left"},
          {"brightnessBarFillAlignment", "Bottom"},
          {"keyboardBrightnessBarFillAlignment", "Right"}},
         {{"classicThemeAudioInnerAlignment", 0},
          {"classicThemeBrightnessInnerAlignment", 1},
          {"classicThemeKbBrightnessInnerAlignment", 2}},
         {"Migrating audioBarFillAlignment", "Migrating brightnessBarFillAlignment",
          "Migrating keyboardBrightnessBarFillAlignment"},
         {}},
        {"the centre position is centred",
         {{"audioBarFillAlignment", "Center"}},
         {{"classicThemeAudioInnerAlignment", 1}},
         {"Migrating audioBarFillAlignment"},
         {}},
        {"an unknown alignment stays", {{"audioBarFillAlignment", "Middle"}}, {}, {}, {"audioBarFillAlignment"}},
        {"the last show-icon key wins",
         {{"showAudioIcon", false}, {"showKeyboardBrightnessIcon", true}},
         {{"classicThemeShowIcon", true}},
         {"Migrating showAudioIcon", "Migrating showKeyboardBrightnessIcon"},
         {}},
        {"brightness over audio",
         {{"showAudioIcon", true}, {"showBrightnessIcon", false}},
         {{"classicThemeShowIcon", false}},
         {"Migrating showAudioIcon", "Migrating showBrightnessIcon"},
         {}},
        {"above the bar",
         {{"showAudioIconNextToBar", false}},
         {{"classicThemeAudioIconPlacement", 0}},
         {"Migrating showAudioIconNextToBar"},
         {}},
        {"next to the bar",
         {{"showAudioIconNextToBar", true}, {"audioIconPlacementFlipped", false}},
         {{"classicThemeAudioIconPlacement", 1}},
         {"Migrating showAudioIconNextToBar"},
         {"audioIconPlacementFlipped"}},
        {"below: flipped",
         {{"showBrightnessIconNextToBar", false}, {"brightnessIconPlacementFlipped", true}},
         {{"classicThemeBrightnessIconPlacement", 2}},
         {"Migrating showBrightnessIconNextToBar"},
         {"brightnessIconPlacementFlipped"}},
        {"right of the bar: next to it and flipped",
         {{"showKeyboardBrightnessIconNextToBar", true}, {"keyboardBrightnessIconPlacementFlipped", true}},
         {{"classicThemeKbBrightnessIconPlacement", 3}},
         {"Migrating showKeyboardBrightnessIconNextToBar"},
         {"keyboardBrightnessIconPlacementFlipped"}},
        {"flipped alone changes nothing", {{"audioIconPlacementFlipped", true}}, {}, {}, {"audioIconPlacementFlipped"}},
    };
    // The full list of old keys, so that a case also notices a key removed or left behind that it
    // does not mention.
    const QStringList oldKeys = {"audioBarFillAlignment",
                                 "brightnessBarFillAlignment",
                                 "keyboardBrightnessBarFillAlignment",
                                 "showAudioIcon",
                                 "showBrightnessIcon",
                                 "showKeyboardBrightnessIcon",
                                 "showAudioIconNextToBar",
                                 "showBrightnessIconNextToBar",
                                 "showKeyboardBrightnessIconNextToBar",
                                 "audioIconPlacementFlipped",
                                 "brightnessIconPlacementFlipped",
                                 "keyboardBrightnessIconPlacementFlipped"};
    for (const Case &c : cases) {
        // A new config home for each case keeps the keys of one from leaking into the next. The
        // domain is fetched again after it, in place of the fixture's earlier reference.
        test::TempConfigHome fresh;
        SettingsDomain &d = SettingsStore::standard();
        printed.clear();
        for (const auto &[key, value] : c.before)
            d.setValue(key, value);
        migrateClassicThemeSettings();
        // Compares the order of the lines too, which fixes the order in which the old keys are
        // handled.
        EXPECT_EQ(printed, c.printed) << c.name;
        for (const auto &[key, value] : c.after)
            EXPECT_EQ(d.persistentValue(key), value) << c.name << ": " << key;
        // Checked in both directions: an old key must be gone unless the case lists it as kept.
        for (const QString &old : oldKeys)
            EXPECT_EQ(d.persistentValue(old).has_value(), c.kept.contains(old)) << c.name << ": " << old.toStdString();
        // Nothing is left to do at the next start.
        printed.clear();
        // Kept keys, such as a flipped switch or an unknown alignment, are still stored for this
        // second run and must not be reported again.
        migrateClassicThemeSettings();
        EXPECT_TRUE(printed.isEmpty()) << c.name;
    }
}

TEST_F(ClassicSettingsTest, ThePageEditsTheKeysAndIconRowsShareOneShowIconSwitch)
{
    Keys::classicThemeBrightnessIconPlacement().set(Edge::top); // not all equal: separate rows
    ClassicThemeSettings page;
    // The page's controls are found by object name, so renaming one in the page breaks this
    // lookup.
    auto *accent = page.findChild<QCheckBox *>("classicThemeUseAccentColor");
    ASSERT_NE(accent, nullptr);
    EXPECT_TRUE(accent->isEnabled());
    accent->click();
    EXPECT_TRUE(Keys::classicThemeUseAccentColor().get());

    auto *icon = page.findChild<Synced *>("iconSection");
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->isSynced());
    // Asserts the count first, because the rows are indexed directly further down.
    ASSERT_EQ(icon->controls().size(), 3u);
    QStringList sentences;
    for (QWidget *row : icon->controls())
        sentences << row->findChildren<QLabel *>().last()->text();
    EXPECT_EQ(sentences, QStringList({"the audio bar.", "the display brightness bar.", "the keyboard brightness bar."}));
    // Every row's switch is the one key.
    icon->controls()[2]->findChild<QCheckBox *>()->click();
    EXPECT_FALSE(Keys::classicThemeShowIcon().get());
    // The click went to the third row alone; the other two must follow through the shared key, and
    // with the icon off their placement pickers are disabled as well.
    for (QWidget *row : icon->controls()) {
        EXPECT_FALSE(row->findChild<QCheckBox *>()->isChecked());
        EXPECT_FALSE(row->findChild<QComboBox *>()->isEnabled()) << "no placement without an icon";
    }
    // The second row's picker: "To the right of" sets that kind alone.
    QComboBox *picker = icon->controls()[1]->findChild<QComboBox *>();
    EXPECT_EQ(picker->currentText(), "Above");
    // setCurrentIndex does not emit activated, which Qt keeps for choices made by the user, so the
    // signal is emitted by hand. Both work although the picker is disabled at this point, as that
    // only blocks user input.
    picker->setCurrentIndex(3);
    emit picker->activated(3);
    EXPECT_EQ(Keys::classicThemeBrightnessIconPlacement().get(), Edge::trailing);
    EXPECT_EQ(Keys::classicThemeAudioIconPlacement().get(), Edge::leading);

    auto *alignment = page.findChild<Synced *>("alignmentSection");
    ASSERT_NE(alignment, nullptr);
    // The three alignments still have the same default, so one row stands for them all.
    EXPECT_TRUE(alignment->isSynced());
    ASSERT_EQ(alignment->controls().size(), 1u);
    EXPECT_EQ(alignment->controls()[0]->findChild<QLabel *>()->text(), "Position of Inner Bar ");
    // A change from elsewhere shows.
    Keys::classicThemeAudioInnerAlignment().set(HorizontalAlignment::center);
    // Only the audio key was changed, and outside the page; the control is looked up anew and must
    // already show it.
    EXPECT_EQ(alignment->controls()[0]->findChild<QComboBox *>()->currentText(), "Center");
}
