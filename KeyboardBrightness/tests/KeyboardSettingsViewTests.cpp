/*
 * Tests the keyboard settings page and its shortcut recorders against the standard settings store.
 * Clicks and key presses go in through the page's widgets, and the tests read back the stored JSON
 * value, the widget state or both. After a setting changes, drainEvents runs the event loop before
 * the test checks what the page shows.
 */
#include "KeyboardBrightness/KeyboardSettingsView.h"

#include "KeyboardBrightness/KeyboardBrightnessSettings.h"
#include "OrvaneCore/CoreSettings.h"
#include "OrvaneCore/SettingsTab.h"
#include "OrvaneCore/ShortcutRecorder.h"
#include "TestSupport/TestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace orvane;

namespace {
struct KeyboardPageTest : ::testing::Test {
    // Declared first, so it is in place before the store is fetched and the page is built, and
    // goes only after the page is destroyed.
    test::TempConfigHome home;
    SettingsDomain &defaults = SettingsStore::standard();
    std::unique_ptr<KeyboardSettingsView> page = std::make_unique<KeyboardSettingsView>();
};
constexpr quint32 keysymK = 0x6b;
} // namespace

TEST_F(KeyboardPageTest, ByDefaultTheBrightnessKeysRowIsChosenAndChoosable)
{
    EXPECT_TRUE(page->brightnessKeysRow()->isChecked());
    EXPECT_TRUE(page->brightnessKeysRow()->isEnabled());
    EXPECT_FALSE(page->shortcutRow()->isChecked());
    bool caption = false;
    for (auto *l : page->findChildren<QLabel *>())
        caption |= l->text() == "This mode only works when the Keyboard event controller mode is selected.";
    EXPECT_TRUE(caption);
    EXPECT_EQ(page->tab()->enableSwitch()->text(), "Enable Keyboard Brightness HUD");
    EXPECT_FALSE(page->tab()->touchBarRow()->isVisibleTo(page.get()));
    EXPECT_EQ(page->findChildren<QLabel *>("sun.min").size(), 1);
}

TEST_F(KeyboardPageTest, WithTheSystemHandlingBrightnessOnlyTheShortcutRowCanBeChosen)
{
    Keys::hideNativeHUDsForBrightness().set(ExternalSourceSupport::system());
    test::drainEvents();
    EXPECT_FALSE(page->brightnessKeysRow()->isEnabled());
    EXPECT_FALSE(page->brightnessKeysRow()->isChecked());
    page->shortcutRow()->click();
    // The shortcut row stores 1 and the brightness keys row 0. The value is there right after the
    // click; the row's checked state is read only once the events have run.
    EXPECT_EQ(defaults.persistentValue("keyboardBrightnessShortcut"), QJsonValue(1));
    test::drainEvents();
    EXPECT_TRUE(page->shortcutRow()->isChecked());

    Keys::hideNativeHUDsForBrightness().set(ExternalSourceSupport::orvane());
    test::drainEvents();
    page->brightnessKeysRow()->click();
    EXPECT_EQ(defaults.persistentValue("keyboardBrightnessShortcut"), QJsonValue(0));
}

TEST_F(KeyboardPageTest, TheRecordersWriteTheShortcutsStoredFormAndClearIt)
{
    ShortcutRecorder *increase = page->increaseRecorder();
    EXPECT_EQ(increase->objectName(), "increaseKeyboardBrightness");
    EXPECT_EQ(page->decreaseRecorder()->objectName(), "decreaseKeyboardBrightness");
    EXPECT_FALSE(increase->take(keysymK, Qt::Key_K, Qt::ControlModifier)); // not recording

    increase->startRecording();
    // While recording, take returns true even for keys it can't store, so its result doesn't tell
    // that a shortcut was set; isRecording does.
    EXPECT_TRUE(increase->take(0xffe3, Qt::Key_Control, Qt::ControlModifier)); // a lone modifier: waits
    EXPECT_TRUE(increase->isRecording());
    EXPECT_TRUE(increase->take(keysymK, Qt::Key_K, Qt::NoModifier)); // a plain key: waits
    EXPECT_TRUE(increase->take(keysymK, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier));
    EXPECT_FALSE(increase->isRecording());
    // 6144 is 0x1800: 0x1000 for Ctrl plus 0x800 for Alt. The keysym 0x6b of K is stored as key
    // code 40.
    EXPECT_EQ(defaults.persistentValue("increaseKeyboardBrightness"),
              QJsonValue(R"({"carbonKeyCode":40,"carbonModifiers":6144})"));
    test::drainEvents();
    EXPECT_EQ(increase->text(), "Ctrl+Alt+K");

    increase->startRecording();
    increase->take(0xff1b, Qt::Key_Escape, Qt::NoModifier); // cancelled: kept
    EXPECT_TRUE(defaults.persistentValue("increaseKeyboardBrightness"));
    increase->startRecording();
    // A plain Backspace ends in no stored shortcut, where the Escape above left the old one alone.
    increase->take(0xff08, Qt::Key_Backspace, Qt::NoModifier);
    EXPECT_FALSE(defaults.persistentValue("increaseKeyboardBrightness"));
}

TEST(ShortcutRecorder, KeysToStoredForms)
{
    // A stored form needs a modifier and a key that isn't itself a modifier; Super adds 0x100 and
    // Shift 0x200.
    EXPECT_EQ(shortcutFromKey(keysymK, Qt::MetaModifier | Qt::ShiftModifier), (Shortcut{40, 0x100 | 0x200}));
    EXPECT_EQ(shortcutFromKey(keysymK, Qt::NoModifier), std::nullopt);
    EXPECT_EQ(shortcutFromKey(0xffe3, Qt::ControlModifier), std::nullopt); // Control_L itself
    EXPECT_EQ(shortcutText(Shortcut{40, 0x1000 | 0x100}), "Ctrl+Super+K");
    EXPECT_EQ(shortcutText(std::nullopt), QString());
}
