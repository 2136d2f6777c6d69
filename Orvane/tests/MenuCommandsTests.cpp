/*
 * Tests the app menu's commands: the feedback address, the reset of settings, the menu's entries
 * and the About panel. Steps that would ask the user or leave the app go through replaceable
 * function members, so each test sets confirmRestore or openUrl before it calls the command and
 * then looks at the stored settings or the recorded addresses.
 */
#include "Audio/AudioSettings.h"
#include "Orvane/Shell/MenuCommands.h"
#include "Orvane/Support/LogStore.h"
#include "OrvaneCore/CoreSettings.h"
#include "Platform/Settings/SettingsDomain.h"
#include "TestSupport/TestSupport.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

TEST(MenuCommands, TheFeedbackAddressCarriesTheMarkerSubject)
{
    const QUrl url = MenuCommands::feedbackUrl("support@plovix.com");
    // Each # has to be written as %23, since a bare one would start the URL's fragment and cut the
    // subject short.
    EXPECT_EQ(url.toString(QUrl::FullyEncoded),
              "mailto:support@plovix.com?subject=FEEDBACK:%20%23%23%23description%23%23%23");
    EXPECT_TRUE(url.toString(QUrl::FullyEncoded).endsWith("?subject=FEEDBACK:%20%23%23%23description%23%23%23"));
}

class MenuCommandsTest : public ::testing::Test {
protected:
    // Declared before commands, so it is in place when commands is built and is destroyed after
    // it.
    test::TempConfigHome home;
    MenuCommands commands;
};

TEST_F(MenuCommandsTest, RestoreToDefaultsRemovesTheAppsKeysOnlyWhenConfirmed)
{
    // Both values differ from their defaults, so a reset shows up in each of them.
    Keys::volumeHudEnabled().set(false);
    Keys::hideNativeHUDsForAudio().set(ExternalSourceSupport::system());
    SettingsDomain &other = SettingsStore::domain("fyi.lunar.Lunar");
    other.setValue("hideOSD", true);

    commands.confirmRestore = [] { return false; };
    commands.restoreToDefaults();
    EXPECT_FALSE(Keys::volumeHudEnabled().get());

    commands.confirmRestore = [] { return true; };
    commands.restoreToDefaults();
    // An empty key list means the reset removes the stored values and does not write defaults over
    // them; the reads below then fall back to the defaults.
    EXPECT_TRUE(SettingsStore::standard().persistentKeys().isEmpty());
    EXPECT_TRUE(Keys::volumeHudEnabled().get());
    EXPECT_EQ(Keys::hideNativeHUDsForAudio().get(), ExternalSourceSupport::orvane());
    EXPECT_EQ(other.persistentValue("hideOSD"), QJsonValue(true)) << "another app's domain stays";
}

TEST_F(MenuCommandsTest, TheCommandsMenuAndTheOneAboutPanel)
{
    std::unique_ptr<QMenu> menu(commands.makeMenu());
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << a->text();
    EXPECT_EQ(texts,
              QStringList({"About Orvane", "Acknowledgements", "Restore to defaults...", "Check for Updates…", "",
                           "Audio Device Info...", "Generate Log File", "Send feedback to Orvane"}));
    // Index 0 is the About entry and index 3 the update check, so an entry inserted before them
    // shifts what these two lines test.
    EXPECT_EQ(menu->actions()[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
    EXPECT_FALSE(menu->actions()[3]->isEnabled()) << "no release feed is set in this build";

    commands.showAbout();
    QMessageBox *panel = commands.aboutPanel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->text().contains("<b>Hi there! 😊</b>"));
    EXPECT_TRUE(panel->text().contains(MenuCommands::aboutRightsNotice().toHtmlEscaped()));
    // The panel is still open here, as showAbout returns without waiting for it to be closed.
    commands.showAbout();
    EXPECT_EQ(commands.aboutPanel(), panel) << "the same panel comes forward";
    panel->close();
}

TEST_F(MenuCommandsTest, FeedbackOpensTheMailAddress)
{
    std::vector<QUrl> opened;
    commands.openUrl = [&](const QUrl &url) {
        opened.push_back(url);
        return true;
    };
    commands.sendFeedback();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], MenuCommands::feedbackUrl(supportEmailAddress()));
}

} // namespace
