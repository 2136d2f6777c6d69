#include "DisplayBrightness/BrightnessSettingsView.h"

#include "OrvaneCore/SettingsTab.h"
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
    void push(Router destination) override { pushed.push_back(destination); }
    std::vector<Router> pushed;
};

struct BrightnessPageTest : ::testing::Test {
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
    EXPECT_FALSE(defaults.persistentValue("brightnessEnabled"));

    page.tab()->enableSwitch()->setChecked(false);
    EXPECT_EQ(defaults.persistentValue("brightnessEnabled"), QJsonValue(false));
    const int top = page.tab()->positionPicker()->findData("Top");
    page.tab()->positionPicker()->setCurrentIndex(top);
    emit page.tab()->positionPicker()->activated(top);
    EXPECT_EQ(defaults.persistentValue("brightnessDisplayPosition"), QJsonValue("Top"));
}

TEST_F(BrightnessPageTest, TheNoteOpensTheEventModeFormAndChangesNoSetting)
{
    RecordingNavigation window;
    auto *page = new BrightnessSettingsView(&window);
    window.resize(500, 600);
    page->resize(500, 600);
    EXPECT_EQ(page->eventModeLink()->text(), BrightnessSettingsView::eventModeNote());
    EXPECT_TRUE(page->eventModeLink()->text().startsWith("Orvane can only control displays"));
    auto stored = [this] {
        QFile file(home.settingsFile("com.plovix.Orvane"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    };
    const QByteArray before = stored();
    QTest::mouseClick(page->eventModeLink(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(window.pushed, std::vector<Router>{Router::eventMode});
    EXPECT_EQ(stored(), before);
}
