/*
 * Builds the brightness settings page without showing it, works its controls and checks what is
 * stored, where its note leads and what it says while no display can change. The first tests use a
 * settings store in a temporary config home. The last one hands the page its own screens and
 * displays, whose changes reach the note through the event loop.
 */
#include "DisplayBrightness/BrightnessSettingsView.h"

#include "OrvaneCore/SettingsTab.h"
#include "Platform/ScreenBrightness/tests/InMemoryScreenBrightness.h"
#include "Platform/Screens/tests/FakeScreenProvider.h"
#include "TestSupport/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvane;

namespace {
// A window's navigation stack, reduced to what it was asked to push.
class RecordingNavigation : public QWidget, public NavigationHost {
public:
    // Being a widget as well as a NavigationHost, the class can be the page's parent and receive
    // what the page pushes.
    void push(Router destination) override { pushed.push_back(destination); }
    std::vector<Router> pushed;
};

struct BrightnessPageTest : ::testing::Test {
    // Declared before defaults, so the temporary home is in place when SettingsStore::standard()
    // is first called here.
    test::TempConfigHome home;
    SettingsDomain &defaults = SettingsStore::standard();
};
} // namespace

TEST_F(BrightnessPageTest, FirstLaunchShowsTheHUDOnAtTheBottomAndTheSwitchWritesAtOnce)
{
    BrightnessSettingsView page;
    EXPECT_TRUE(page.tab()->enableSwitch()->isChecked());
    EXPECT_EQ(page.tab()->enableSwitch()->text(), "Enable Brightness HUD");
    page.tab()->syncSwitch()->setChecked(false);
    test::drainEvents();
    EXPECT_EQ(page.tab()->positionPicker()->currentText(), "Bottom");
    // The switch shows the default; nothing is stored until somebody uses it.
    EXPECT_FALSE(defaults.persistentValue("brightnessEnabled"));

    page.tab()->enableSwitch()->setChecked(false);
    EXPECT_EQ(defaults.persistentValue("brightnessEnabled"), QJsonValue(false));
    const int top = page.tab()->positionPicker()->findData("Top");
    page.tab()->positionPicker()->setCurrentIndex(top);
    // Qt emits activated for a choice made by the user and not for setCurrentIndex, so the test
    // emits it itself.
    emit page.tab()->positionPicker()->activated(top);
    EXPECT_EQ(defaults.persistentValue("brightnessDisplayPosition"), QJsonValue("Top"));
}

TEST_F(BrightnessPageTest, TheNoteOpensTheEventModeFormAndChangesNoSetting)
{
    RecordingNavigation window;
    // The window is the page's Qt parent and deletes it.
    auto *page = new BrightnessSettingsView(&window);
    window.resize(500, 600);
    page->resize(500, 600);
    EXPECT_EQ(page->eventModeLink()->text(), BrightnessSettingsView::eventModeNote());
    EXPECT_TRUE(page->eventModeLink()->text().startsWith("Orvane can only control displays"));
    // Compares the file's raw bytes, so a rewrite with other content would show too. The marker
    // for a missing file makes its creation count as a difference.
    auto stored = [this] {
        QFile file(home.settingsFile("com.plovix.Orvane"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    };
    const QByteArray before = stored();
    QTest::mouseClick(page->eventModeLink(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(window.pushed, std::vector<Router>{Router::eventMode});
    EXPECT_EQ(stored(), before);
}

// While no display can change, the page says why and what would fix it, and
// the note goes once a display can.
TEST_F(BrightnessPageTest, WhileNothingCanChangeThePageSaysWhyAndWhatToDo)
{
    FakeScreenProvider screens;
    screens.setScreens({FakeScreenProvider::makeScreen(1, QRectF(0, 0, 1920, 1080))});
    InMemoryScreenBrightness brightness;
    brightness.addDisplay(1, 0.5f, false);
    // Two obstacles at once, each of which must leave its own advice in the text.
    brightness.setObstacles({BrightnessObstacle::noBacklight, BrightnessObstacle::noI2cDevices});
    BrightnessSettingsView page(nullptr, brightness, screens);
    QLabel *note = page.unavailableNote();
    // The page is never shown, so isVisible would be false either way; isHidden tells whether the
    // note itself was hidden.
    EXPECT_FALSE(note->isHidden());
    EXPECT_TRUE(note->text().contains("brightness keys are left to the desktop")) << note->text().toStdString();
    EXPECT_TRUE(note->text().contains("/sys/class/backlight"));
    EXPECT_TRUE(note->text().contains("sudo modprobe i2c-dev"));

    struct Case {
        BrightnessObstacle obstacle;
        const char *fix;
    } cases[] = {
        {BrightnessObstacle::backlightNotWritable, "video group"},
        {BrightnessObstacle::i2cNotPermitted, "i2c group"},
        {BrightnessObstacle::noDdcLibrary, "libddcutil"},
        {BrightnessObstacle::monitorsSilent, "turn DDC/CI on"},
    };
    for (const Case &c : cases) {
        // Replaces the earlier obstacles rather than adding to them, so the modprobe advice from
        // the first check must be gone.
        brightness.setObstacles({c.obstacle});
        test::drainEvents();
        EXPECT_TRUE(note->text().contains(c.fix)) << c.fix << ": " << note->text().toStdString();
        EXPECT_FALSE(note->text().contains("modprobe")) << "the advice follows the obstacles";
    }

    brightness.setCanChange(1, true);
    test::drainEvents();
    EXPECT_TRUE(note->isHidden());
    // The note has to follow the displays both ways, not just disappear once.
    brightness.setCanChange(1, false);
    test::drainEvents();
    EXPECT_FALSE(note->isHidden());
}
