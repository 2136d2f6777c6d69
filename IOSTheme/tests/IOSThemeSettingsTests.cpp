/*
 * Checks the theme's settings from their stored form up to the page that edits them. The tests
 * look at one store in three ways: as raw JSON through defaults, as typed values through Keys, and
 * as the bundle that IOSSettings::read() returns. Migration rewrites the raw form that the typed
 * key then reads. The page writes the same keys on a click and also follows changes made
 * elsewhere, which the tests wait for.
 */
#include "IOSTheme/IOSThemeSettings.h"

#include "TestSupport/TestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

#include <gtest/gtest.h>

#include <limits>

using namespace orvane;

namespace {
// Members are built in the order of declaration, so home exists before the standard store is asked
// for; keep that order.
struct IOSSettingsTest : ::testing::Test {
    test::TempConfigHome home;
    SettingsDomain &defaults = SettingsStore::standard();
};

// Returns null when no box has the label. Qt takes a single "&" in a button's text as the mark of
// a shortcut, which is why a visible one is stored doubled.
QCheckBox *toggle(QWidget &page, const QString &label)
{
    // As shown: a doubled "&" reads as one.
    for (auto *box : page.findChildren<QCheckBox *>())
        if (QString(box->text()).replace(QStringLiteral("&&"), QStringLiteral("&")) == label)
            return box;
    return nullptr;
}

// Finds by object name, not by text, since the value button's text changes with the setting.
QPushButton *button(QWidget &page, const char *name)
{
    return page.findChild<QPushButton *>(name);
}

// The match is on the whole text, so "Minimize after 4 changes" also proves the number in it.
bool labelShows(QWidget &page, const QString &text)
{
    for (auto *l : page.findChildren<QLabel *>())
        if (l->text() == text)
            return true;
    return false;
}
} // namespace

// A registered default answers value() without being stored, so persistentValue() stays empty
// until something is set. The defaults exist twice, in the store and in a fresh IOSSettings, and
// the first check fails when they drift apart.
TEST_F(IOSSettingsTest, KeysDefaultsAndStoredForms)
{
    struct Case {
        QString key;
        QJsonValue registered;
    };
    const std::vector<Case> cases = {
        {"iOSThemeShrink", false},
        {"iOSThemeShrinkAfter", 4},
        {"iOSThemeDraggable", true},
        {"iOSThemeTwofingerDrag", false},
        {"iOSThemeHighContrast", 2},
        {"iOSThemeBordered", false},
        {"iOSThemeShowOutputDeviceIcon", true},
        {"iOSThemeShowPercentage", false},
    };
    EXPECT_EQ(IOSSettings::read(), IOSSettings{});
    for (const auto &c : cases) {
        EXPECT_TRUE(IOSSettings::isKey(c.key));
        EXPECT_EQ(defaults.value(c.key), c.registered) << c.key.toStdString();
        EXPECT_FALSE(defaults.persistentValue(c.key)) << c.key.toStdString();
    }
    // Starts with a real key, so a comparison by prefix would wrongly accept it.
    EXPECT_FALSE(IOSSettings::isKey("iOSThemeShrinkAfterwards"));

    Keys::iOSThemeShrinkAfter().set(7);
    Keys::iOSThemeBordered().set(true);
    EXPECT_EQ(defaults.persistentValue("iOSThemeShrinkAfter"), QJsonValue(7));
    EXPECT_EQ(defaults.persistentValue("iOSThemeBordered"), QJsonValue(true));
    // Unreadable stored values read as the default.
    defaults.setValue("iOSThemeHighContrast", QJsonValue("5"));
    defaults.setValue("iOSThemeShowPercentage", QJsonValue(1));
    // 1e12 is beyond a 32-bit int, which ends at 2147483647. The result is the default 4, neither
    // the nearest int nor the 7 set before.
    defaults.setValue("iOSThemeShrinkAfter", QJsonValue(1e12));
    EXPECT_EQ(Keys::iOSThemeHighContrast().get(), 2);
    EXPECT_FALSE(Keys::iOSThemeShowPercentage().get());
    EXPECT_EQ(Keys::iOSThemeShrinkAfter().get(), 4);
}

// A Bool key doesn't read numbers: without the migration a stored 0 would read as the default,
// true, and turn the setting back on. Whole numbers become false for 0 and true otherwise; the
// rows left alone read as true because that is the default.
TEST_F(IOSSettingsTest, MigrationTurnsAStoredIntegerIntoTheBool)
{
    struct Case {
        const char *name;
        std::optional<QJsonValue> stored;
        std::optional<QJsonValue> after;
        bool reads;
    };
    const std::vector<Case> cases = {
        {"0 becomes false", QJsonValue(0), QJsonValue(false), false},
        {"1 becomes true", QJsonValue(1), QJsonValue(true), true},
        {"2 becomes true", QJsonValue(2), QJsonValue(true), true},
        {"a Bool keeps its value", QJsonValue(false), QJsonValue(false), false},
        {"a Bool keeps its value", QJsonValue(true), QJsonValue(true), true},
        {"nothing stored stays unset", std::nullopt, std::nullopt, true},
        {"not an integer is left", QJsonValue(0.5), QJsonValue(0.5), true},
        {"text is left", QJsonValue("0"), QJsonValue("0"), true},
    };
    for (const auto &c : cases) {
        // The rows share one store, so the row with nothing stored has to remove what the row
        // before it left.
        if (c.stored)
            defaults.setValue("iOSThemeShowOutputDeviceIcon", *c.stored);
        else
            defaults.removeValue("iOSThemeShowOutputDeviceIcon");
        migrateIOSThemeSettings();
        EXPECT_EQ(defaults.persistentValue("iOSThemeShowOutputDeviceIcon"), c.after) << c.name;
        EXPECT_EQ(Keys::iOSThemeShowOutputDeviceIcon().get(), c.reads) << c.name;
    }
}

// Adding 1 to the largest int would overflow, which is undefined in C++. The ranges of the page's
// rows play no part here: 0 steps down to −1 and 10 up to 11.
TEST(IOSSettingsSteps, SteppingSaturatesAtTheIntegerEnds)
{
    constexpr int max = std::numeric_limits<int>::max(), min = std::numeric_limits<int>::min();
    struct Case {
        int value, step, expected;
    };
    for (const Case &c : {Case{4, -1, 3}, Case{0, -1, -1}, Case{10, 1, 11}, Case{max, 1, max}, Case{min, -1, min},
                          Case{max - 1, 1, max}, Case{min + 1, -1, min}})
        EXPECT_EQ(steppedValue(c.value, c.step), c.expected) << c.value << " " << c.step;
}

TEST_F(IOSSettingsTest, ThePageShowsAndEditsTheSettings)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    IOSThemeSettings page;
    struct Row {
        const char *label;
        const Key<bool> &key;
        bool fresh;
    };
    const std::vector<Row> rows = {
        {"Click & Drag to Change Value", Keys::iOSThemeDraggable(), true},
        {"Two Finger Drag to Change Value", Keys::iOSThemeTwofingerDrag(), false},
        {"Show Output Device (Audio Only)", Keys::iOSThemeShowOutputDeviceIcon(), true},
        {"Show Percentage Label", Keys::iOSThemeShowPercentage(), false},
        {"Minimize", Keys::iOSThemeShrink(), false},
        {"Bordered", Keys::iOSThemeBordered(), false},
    };
    for (const auto &r : rows) {
        QCheckBox *box = toggle(page, r.label);
        // Stops the test here, because the lines below use the pointer.
        ASSERT_NE(box, nullptr) << r.label;
        EXPECT_EQ(box->isChecked(), r.fresh) << r.label;
        EXPECT_TRUE(box->isEnabled()) << r.label; // no glass style here
        // Both directions are covered: the click has to reach the key at once, while the change
        // made through the key may reach the box later, so that check polls. Each row ends at its
        // fresh value, which the checks after the loop rely on.
        box->click();
        EXPECT_EQ(r.key.get(), !r.fresh) << r.label;
        r.key.set(r.fresh); // and back from elsewhere: the page follows
        ASSERT_TRUE(test::waitUntil([&] { return box->isChecked() == r.fresh; }, 2000)) << r.label;
    }
    EXPECT_TRUE(labelShows(page, "Minimize after 4 changes"));
    EXPECT_TRUE(labelShows(page, "Contrast"));
    EXPECT_EQ(button(page, "contrastValue")->text(), "2");
    EXPECT_TRUE(page.findChild<QWidget *>("contrastRow")->isEnabled());
    // The row is not disabled while minimizing is off.
    EXPECT_TRUE(button(page, "shrinkAfterMinus")->isEnabled());

    // "-" four times reaches 0 and disables "-"; "+" ten times reaches 10.
    for (int i = 0; i < 4; ++i)
        button(page, "shrinkAfterMinus")->click();
    EXPECT_EQ(Keys::iOSThemeShrinkAfter().get(), 0);
    EXPECT_TRUE(labelShows(page, "Minimize after 0 changes"));
    EXPECT_FALSE(button(page, "shrinkAfterMinus")->isEnabled());
    for (int i = 0; i < 10; ++i)
        button(page, "shrinkAfterPlus")->click();
    EXPECT_EQ(Keys::iOSThemeShrinkAfter().get(), 10);
    EXPECT_FALSE(button(page, "shrinkAfterPlus")->isEnabled());
    EXPECT_TRUE(button(page, "shrinkAfterMinus")->isEnabled());

    // Contrast 1 … 5; the middle button only shows the number.
    for (int i = 0; i < 5; ++i)
        button(page, "contrastPlus")->click();
    EXPECT_EQ(Keys::iOSThemeHighContrast().get(), 5);
    EXPECT_FALSE(button(page, "contrastPlus")->isEnabled());
    button(page, "contrastValue")->click();
    EXPECT_EQ(Keys::iOSThemeHighContrast().get(), 5);
    for (int i = 0; i < 6; ++i)
        button(page, "contrastMinus")->click();
    EXPECT_EQ(Keys::iOSThemeHighContrast().get(), 1);
    EXPECT_EQ(button(page, "contrastValue")->text(), "1");

    // A value from elsewhere outside the range stays steppable both ways,
    // and at the integer's end the step saturates instead of wrapping. The
    // page shows it as stored; the HUD reads the range's end.
    Keys::iOSThemeShrinkAfter().set(std::numeric_limits<int>::max());
    // "+" was disabled at 10, so its becoming enabled shows that the page has taken the new value.
    // The same goes for "-" at contrast 1 below.
    ASSERT_TRUE(test::waitUntil([&] { return button(page, "shrinkAfterPlus")->isEnabled(); }, 2000));
    button(page, "shrinkAfterPlus")->click();
    // unbounded() gives the number as stored, while read() brings it into the range: 10 here, and
    // 1 for the contrast.
    EXPECT_EQ(Keys::iOSThemeShrinkAfter().unbounded(), std::numeric_limits<int>::max());
    EXPECT_EQ(IOSSettings::read().shrinkAfter, 10);
    Keys::iOSThemeHighContrast().set(std::numeric_limits<int>::min());
    ASSERT_TRUE(test::waitUntil([&] { return button(page, "contrastMinus")->isEnabled(); }, 2000));
    button(page, "contrastMinus")->click();
    EXPECT_EQ(Keys::iOSThemeHighContrast().unbounded(), std::numeric_limits<int>::min());
    // The button groups digits by the default locale, so the expected text is made the same way.
    EXPECT_EQ(button(page, "contrastValue")->text(), QLocale().toString(std::numeric_limits<int>::min()));
    EXPECT_EQ(IOSSettings::read().highContrast, 1);
    QLocale::setDefault(QLocale::c());
}
