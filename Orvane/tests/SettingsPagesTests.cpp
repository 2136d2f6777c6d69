// The General, Advanced, About and Style pages and the updater behind About.
#include "Async/tests/ManualClock.h"
#include "Helpers/OffscreenRender.h"
#include "Orvane/Settings/AboutSettingsView.h"
#include "Orvane/Settings/AdvancedSettingsView.h"
#include "Orvane/Settings/AppSettings.h"
#include "Orvane/Settings/GeneralSettingsView.h"
#include "Orvane/Settings/SettingsSplitView.h"
#include "Orvane/Settings/StyleSettingsView.h"
#include "OrvaneCore/CoreSettings.h"
#include "Platform/LoginItems/tests/FakeLoginItems.h"
#include "Platform/Settings/Key.h"
#include "Platform/SettingsOpener/tests/FakeSettingsOpener.h"
#include "TestSupport/TestSupport.h"
#include "ThemeSettings/ThemesSettingsView.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QEnterEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include <QTimer>
#include <gtest/gtest.h>

using namespace orvane;

namespace {
// Drives the settings pages and the update checker through their own widgets, then compares what a
// click did with the settings store, the fake desktop services and the recorded callbacks. The
// page tests share a fixture with a temporary configuration home, a fake login-item service and a
// fake opener of system panes. The updater tests have a second fixture, where a manual clock moves
// time and the test itself answers each fetch. When a key is changed from outside an open page,
// the event loop is drained before the page's widgets are read.
struct PagesTest : ::testing::Test {
    test::TempConfigHome home;
    FakeLoginItems items;
    FakeSettingsOpener opener;
};
} // namespace

TEST_F(PagesTest, LaunchAtLoginFollowsTheDesktopAndWarnsWithTheReason)
{
    // Waiting for approval reads as off, just like not being registered or not being found.
    const std::pair<LoginItems::Status, bool> statuses[] = {
        {LoginItems::Status::enabled, true},
        {LoginItems::Status::notRegistered, false},
        {LoginItems::Status::requiresApproval, false},
        {LoginItems::Status::notFound, false},
    };
    for (const auto &[status, on] : statuses) {
        // A new toggle is built for each status, so this checks the state read at construction
        // rather than a later refresh.
        items.current = status;
        EXPECT_EQ(LaunchAtLoginToggle(items, opener).toggle()->isChecked(), on);
    }
    items.current = LoginItems::Status::notRegistered;
    LaunchAtLoginToggle toggle(items, opener);
    // The first click goes from off to on and has to register once; the second goes back and has
    // to unregister once.
    toggle.toggle()->click();
    EXPECT_EQ(items.registers, 1);
    EXPECT_TRUE(toggle.toggle()->isChecked());
    toggle.toggle()->click();
    EXPECT_EQ(items.unregisters, 1);
    EXPECT_FALSE(toggle.toggle()->isChecked());

    // The previous click left the toggle off, so the next one is another attempt to register, and
    // this is the reason it fails with.
    items.error = QStringLiteral("Could not write /x/autostart/app.desktop: Permission denied");
    toggle.toggle()->click();
    EXPECT_FALSE(toggle.toggle()->isChecked()) << "shows what the desktop reports";
    ASSERT_TRUE(toggle.warning());
    EXPECT_EQ(toggle.warning()->windowTitle(), "Warning");
    EXPECT_EQ(toggle.warning()->text(), *items.error);
    EXPECT_EQ(toggle.launchAtLoginError(), items.error);
    // The button that opens the pane comes first in the box; the lookup depends on that order.
    QAbstractButton *open = toggle.warning()->buttons().at(0);
    EXPECT_EQ(open->text(), "Open System Settings");
    open->click();
    EXPECT_EQ(opener.opened, std::vector<SettingsPane>{SettingsPane::loginItems});
    // The warning need not vanish within the click, so the test polls until warning() is null and
    // looks at the stored error after that.
    ASSERT_TRUE(test::waitUntil([&] { return !toggle.warning(); }));
    EXPECT_FALSE(toggle.launchAtLoginError()) << "dismissing forgets it, so the next failure warns again";
    // The fake still holds the error, so this attempt fails like the last one and has to raise a
    // new warning.
    toggle.toggle()->click();
    EXPECT_TRUE(toggle.warning());
}

// A desktop without the pane a button would open gets no such button: the
// warning only says what went wrong, the Focus filters only how to set them.
TEST_F(PagesTest, NoButtonOpensAPaneTheDesktopDoesNotHave)
{
    // Both panes are marked missing before the toggle and the page are built, so neither has to
    // notice a later change.
    opener.missing = {SettingsPane::loginItems, SettingsPane::focus};
    items.current = LoginItems::Status::notRegistered;
    items.error = QStringLiteral("Could not write /x/autostart/app.desktop: Permission denied");
    LaunchAtLoginToggle toggle(items, opener);
    toggle.toggle()->click();
    ASSERT_TRUE(toggle.warning());
    // The count is asserted before at(0), which is out of range on an empty list.
    ASSERT_EQ(toggle.warning()->buttons().size(), 1);
    EXPECT_NE(toggle.warning()->buttons().at(0)->text(), "Open System Settings");
    GeneralSettingsView page(items, opener);
    // The page is never shown, so isVisible() would be false either way; isVisibleTo() asks
    // whether the button would appear along with the page.
    EXPECT_FALSE(page.openFocusSettings()->isVisibleTo(&page));
    EXPECT_TRUE(opener.opened.empty());
}

TEST_F(PagesTest, TheGeneralPageQuitItemScreenChoiceAndFocusButton)
{
    GeneralSettingsView page(items, opener);
    // isHidden() reads the button's own state and not that of its ancestors, so it works on a page
    // that is not on screen.
    EXPECT_TRUE(page.quitButton()->isHidden());
    Keys::showMenuBarIcon().set(false); // from anywhere, say a reset
    test::drainEvents();
    EXPECT_FALSE(page.quitButton()->isHidden());
    EXPECT_EQ(page.quitButton()->text(), "Quit Orvane");
    // The toolbar holds the button's parent widget, not the button itself.
    EXPECT_TRUE(toolbarItems(&page).contains(page.quitButton()->parentWidget()));
    // The box has to have followed the key to off by now: a click on a box still ticked would
    // store false again.
    page.findChild<QCheckBox *>("showMenuBarIcon")->click();
    EXPECT_TRUE(Keys::showMenuBarIcon().get());
    test::drainEvents();
    EXPECT_TRUE(page.quitButton()->isHidden());

    const std::pair<ShowOnScreenBehavior, const char *> choices[] = {
        {ShowOnScreenBehavior::activeDisplay, "Display with Active Menubar"},
        {ShowOnScreenBehavior::followMouse, "Display with Mouse"},
        {ShowOnScreenBehavior::alwaysInternal, "Built-in Display (When Available)"},
    };
    EXPECT_TRUE(page.screenChoices()->button(0)->isChecked());
    for (const auto &[value, title] : choices) {
        // The ids in the button group are the enum's integer values, which is how a choice finds
        // its radio button.
        QAbstractButton *radio = page.screenChoices()->button(int(value));
        EXPECT_EQ(radio->text(), title);
        radio->click();
        EXPECT_EQ(Keys::showOnScreenBehavior().get(), value);
    }
    EXPECT_TRUE(page.openFocusSettings()->isVisibleTo(&page));
    page.openFocusSettings()->click();
    // The whole list is compared, so the pane must have been opened exactly once and no other with
    // it.
    EXPECT_EQ(opener.opened, std::vector<SettingsPane>{SettingsPane::focus});
    EXPECT_FALSE(page.openFocusSettings()->toolTip().isEmpty()) << "says what it opens";
}

TEST_F(PagesTest, TheGeneralPageLinkOpensTheEventModeFormInTheWindow)
{
    // The window picks its page from the stored section, so the key is set before the window is
    // built.
    Keys::settingsTabSelection().set(SettingsSection::general);
    SettingsSplitView window;
    // The page is fetched before the click, because afterwards currentPage() is the pushed form.
    auto *page = qobject_cast<GeneralSettingsView *>(window.currentPage());
    ASSERT_TRUE(page);
    page->eventModeLink()->click();
    // The depth counts the section's own page, so one push makes it 2.
    EXPECT_EQ(window.depth(), 2);
    // The class is compared by its name as text, namespace included, so renaming or moving the
    // class means changing this string too.
    EXPECT_EQ(window.currentPage()->metaObject()->className(), std::string("orvane::EventModeForm"));
    EXPECT_EQ(window.windowTitle(), "Event Mode");
    window.back();
    EXPECT_EQ(window.depth(), 1);
}

TEST_F(PagesTest, TheAdvancedPageOptionsInsetAndHoverEditMode)
{
    // The rule is checked alone here; the enter and leave events at the end send it through the
    // page.
    EXPECT_EQ(hoverEditMode(true), HUDKind::volume);
    EXPECT_EQ(hoverEditMode(false), std::nullopt);

    std::vector<std::optional<HUDKind>> editModes;
    AdvancedSettingsView page([&](std::optional<HUDKind> kind) { editModes.push_back(kind); });
    // The rows are not in the order of the stored numbers: row 0 stores 1 and row 1 stores 0, so a
    // row index can't be written as the value.
    const std::pair<const char *, int> stored[] = {{"Always", 1}, {"While unlocked", 0}, {"Never", 2}};
    ASSERT_EQ(page.showHUD()->count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(page.showHUD()->itemText(i), stored[i].first);
        // Emitting activated plays the part of a user's pick. The signal alone does not move the
        // combo box's current row, so the stored value is what gets checked.
        page.showHUD()->activated(i);
        EXPECT_EQ(SettingsStore::standard().persistentValue("compactHUDVisibilityMode"), QJsonValue(stored[i].second));
    }
    Keys::compactHUDVisibilityMode().set(LockscreenMode::whenPlayingMedia); // not offered here
    test::drainEvents();
    // A stored mode without a row shows as no selection, not as one of the three offered.
    EXPECT_EQ(page.showHUD()->currentIndex(), -1);

    EXPECT_EQ(page.insetText()->text(), "10");
    page.insetUp()->click();
    EXPECT_EQ(Keys::compactHUDInset().get(), 11);
    EXPECT_EQ(page.insetText()->text(), "11");
    // Setting the key jumps to the upper end, which would otherwise take 89 clicks from 11.
    Keys::compactHUDInset().set(100);
    test::drainEvents();
    EXPECT_FALSE(page.insetUp()->isEnabled());
    // click() does nothing on a disabled button, so the value stays at 100.
    page.insetUp()->click();
    EXPECT_EQ(Keys::compactHUDInset().get(), 100);
    Keys::compactHUDInset().set(0);
    test::drainEvents();
    // At the lower end the check is on the value alone: a click down from 0 leaves 0.
    page.insetDown()->click();
    EXPECT_EQ(Keys::compactHUDInset().get(), 0);
    EXPECT_EQ(page.insetText()->text(), "0");

    // Each box has its key's name as object name, so one string finds both the box and the stored
    // value. Comparing with the opposite of the starting state keeps the loop independent of the
    // defaults.
    for (const char *key : {"reduceTranslucency", "overshooting", "reverseSwipeDirection", "ignoreDock"}) {
        auto *box = page.findChild<QCheckBox *>(key);
        ASSERT_TRUE(box) << key;
        const bool before = box->isChecked();
        box->click();
        EXPECT_EQ(SettingsStore::standard().persistentValue(key), QJsonValue(!before)) << key;
    }

    // The events go straight to the group, so no pointer or visible window is needed. The exact
    // list of two calls also shows that none of the clicks above touched the edit mode.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(page.hoverGroup(), &enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(page.hoverGroup(), &leave);
    EXPECT_EQ(editModes, (std::vector<std::optional<HUDKind>>{HUDKind::volume, std::nullopt}));
}

TEST(AboutCaption, JoinsTheVersionAndBuildWithNothingElse)
{
    EXPECT_EQ(aboutCaption(QStringLiteral("3.7.0"), QStringLiteral("142")), "Current version: 3.7.0 build 142");
    // A missing part leaves its place empty while the fixed words and spaces stay, so without both
    // there are two spaces before "build".
    EXPECT_EQ(aboutCaption(QStringLiteral("3.7.0"), std::nullopt), "Current version: 3.7.0 build ");
    EXPECT_EQ(aboutCaption(std::nullopt, std::nullopt), "Current version:  build ");
}

TEST(ReleaseFeed, OnlyAVersionAndAnHttpsPageMakeARelease)
{
    // Two shapes of feed are understood, version with url and tag_name with html_url. A leading v
    // is dropped from the version, so "v3.10.1" becomes "3.10.1", while the address keeps it. An
    // http or file address, a version that is no number, a missing version, an array and plain
    // text each give no release.
    const std::pair<const char *, std::optional<Release>> table[] = {
        {R"({"version":"3.8.0","url":"https://example.org/r/3.8.0"})",
         Release{"3.8.0", QUrl("https://example.org/r/3.8.0")}},
        {R"({"tag_name":"v3.10.1","html_url":"https://github.com/x/y/releases/tag/v3.10.1"})",
         Release{"3.10.1", QUrl("https://github.com/x/y/releases/tag/v3.10.1")}},
        {R"({"version":"3.8.0","url":"http://example.org/r"})", std::nullopt},
        {R"({"version":"3.8.0","url":"file:///etc/passwd"})", std::nullopt},
        {R"({"version":"latest","url":"https://example.org/r"})", std::nullopt},
        {R"({"url":"https://example.org/r"})", std::nullopt},
        {R"([1,2])", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const auto &[json, release] : table)
        EXPECT_EQ(parseReleaseFeed(json), release) << json;

    // The parts compare as numbers: 10 is above 7, although as text "3.10.0" would sort before
    // "3.7.0".
    EXPECT_EQ(compareRelease("3.7.0", Release{"3.10.0", {}}).result, UpdateCheck::available);
    EXPECT_EQ(compareRelease("3.10.0", Release{"3.7.0", {}}).result, UpdateCheck::upToDate);
    // A shorter version is not a newer one: 3.7 offers nothing to 3.7.0.
    EXPECT_EQ(compareRelease("3.7.0", Release{"3.7", {}}).result, UpdateCheck::upToDate);
    // No release means the check failed, which must not pass for being up to date.
    EXPECT_EQ(compareRelease("3.7.0", std::nullopt).result, UpdateCheck::failed);
}

namespace {
// Builds updaters whose fetches the test answers by hand. A check records its address and parks
// its callback in pending; calling that with a body, or with nullopt for a failed fetch, finishes
// the check. The lambdas capture the fixture, so an updater must not outlive it.
struct UpdaterTest : ::testing::Test {
    test::TempConfigHome home;
    ManualClock clock;
    std::vector<QUrl> fetched;
    // Holds just the latest callback: a second fetch would overwrite an unanswered one, so each
    // check is answered before the next begins.
    UpdaterViewModel::Done pending;
    // Each outcome the user is told of, with true when the user asked for the check and false when
    // the clock did.
    std::vector<std::pair<UpdateCheck::Result, bool>> presented;

    // The running version is fixed at 3.7.0, so a feed with 3.7.0 is up to date and one with 3.8.0
    // is an update. Without a feed the updater can't check.
    std::unique_ptr<UpdaterViewModel> make(std::optional<QUrl> feed)
    {
        return std::make_unique<UpdaterViewModel>(
            feed, "3.7.0",
            [this](const QUrl &url, UpdaterViewModel::Done done) {
                fetched.push_back(url);
                pending = std::move(done);
            },
            [this](const UpdateCheck &outcome, bool user) { presented.emplace_back(outcome.result, user); }, clock);
    }
};
} // namespace

TEST_F(UpdaterTest, CheckNowFollowsCanCheckAndAlwaysAnswersTheUser)
{
    auto none = make(std::nullopt);
    AboutSettingsView disabled(*none);
    EXPECT_FALSE(disabled.checkNow()->isEnabled()) << "no feed in the build";

    const QUrl feed("https://example.org/orvane.json");
    auto updater = make(feed);
    AboutSettingsView page(*updater);
    EXPECT_TRUE(page.checkNow()->isEnabled());
    page.checkNow()->click();
    EXPECT_EQ(fetched, std::vector<QUrl>{feed});
    EXPECT_FALSE(page.checkNow()->isEnabled()) << "while the check runs";
    // The answer ends the check, and that alone has to enable the button again for the next click.
    pending(QByteArray(R"({"version":"3.7.0","url":"https://example.org/r"})"));
    EXPECT_TRUE(page.checkNow()->isEnabled());
    page.checkNow()->click();
    // A fetch that brings nothing back still has to end the check and be reported.
    pending(std::nullopt);
    page.checkNow()->click();
    pending(QByteArray(R"({"version":"3.8.0","url":"https://example.org/r"})"));
    // A check the user asked for reports even when there is nothing new, unlike the automatic ones
    // in the next test.
    EXPECT_EQ(presented,
              (std::vector<std::pair<UpdateCheck::Result, bool>>{
                  {UpdateCheck::upToDate, true}, {UpdateCheck::failed, true}, {UpdateCheck::available, true}}));
}

TEST_F(UpdaterTest, AutomaticChecksAreStoredAndSpeakOnlyOfANewerVersion)
{
    auto updater = make(QUrl("https://example.org/orvane.json"));
    {
        // The first page is gone before the second is built, so the tick found there can't come
        // from the first page's widget.
        AboutSettingsView page(*updater);
        EXPECT_FALSE(page.automaticChecks()->isChecked());
        page.automaticChecks()->click();
    }
    AboutSettingsView reopened(*updater);
    EXPECT_TRUE(reopened.automaticChecks()->isChecked());
    clock.advance(UpdaterViewModel::firstAutomaticCheck);
    // pending can be called once a fetch has filled it, so the count is asserted before the
    // answer.
    ASSERT_EQ(fetched.size(), 1u);
    pending(QByteArray(R"({"version":"3.7.0","url":"https://example.org/r"})"));
    EXPECT_TRUE(presented.empty()) << "nothing new: silent";
    clock.advance(UpdaterViewModel::automaticInterval);
    ASSERT_EQ(fetched.size(), 2u);
    pending(QByteArray(R"({"version":"3.9.0","url":"https://example.org/r"})"));
    EXPECT_EQ(presented, (std::vector<std::pair<UpdateCheck::Result, bool>>{{UpdateCheck::available, false}}));
    // Automatic checks are off again, so a whole further interval brings no third fetch.
    reopened.automaticChecks()->click();
    clock.advance(UpdaterViewModel::automaticInterval);
    EXPECT_EQ(fetched.size(), 2u);
}

// Quitting without the tray (no tray host, or the icon hidden): the About
// page's button ends the running event loop as the tray's Quit does.
TEST_F(PagesTest, TheAboutPageQuitsTheApp)
{
    // No check starts in this test, so the updater gets no feed and empty callbacks.
    UpdaterViewModel updater(std::nullopt, "3.7.0", {}, {});
    AboutSettingsView page(updater);
    ASSERT_TRUE(page.quitButton());
    EXPECT_EQ(page.quitButton()->text(), "Quit Orvane");
    EXPECT_FALSE(page.quitButton()->isHidden());
    // The app's own loop runs, as in the app; left unasked it would end with 7.
    QTimer::singleShot(0, page.quitButton(), &QPushButton::click);
    // Without this limit, a button that failed to quit would leave the test run hanging in exec().
    QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

TEST_F(PagesTest, SendFeedbackOpensTheRegisteredFormOverTheWindow)
{
    UpdaterViewModel updater(std::nullopt, "3.7.0", {}, {});
    {
        // This page is built before a form is registered and goes away with its scope; the page
        // used further down is built after the registration.
        AboutSettingsView page(updater);
        EXPECT_FALSE(page.sendFeedback()->isEnabled()) << "no form in this build";
    }
    // The function makes a new form for the page to host. Its button closes whatever window the
    // form sits in, so the form needs to know nothing of the sheet.
    setFeedbackForm([] {
        auto *form = new QPushButton(QStringLiteral("Cancel"));
        QObject::connect(form, &QPushButton::clicked, form, [form] { form->window()->close(); });
        return form;
    });
    AboutSettingsView page(updater);
    page.show();
    page.sendFeedback()->click();
    ASSERT_TRUE(page.showFeedback());
    page.feedbackSheet()->findChild<QPushButton *>()->click(); // the form closes itself
    ASSERT_TRUE(test::waitUntil([&] { return !page.showFeedback(); }));
    // The registration does not belong to the page, so it is cleared here or later tests in the
    // same process would find a form.
    setFeedbackForm({});
}

TEST_F(PagesTest, TheStylePageSwitchesEditorsRemembersTheTabAndSlidesFromTheRightSide)
{
    EXPECT_EQ(insertionEdge(StyleSettingsKind::systemHUD), PushEdge::leading);
    EXPECT_EQ(insertionEdge(StyleSettingsKind::nowPlaying), PushEdge::trailing);
    EXPECT_EQ(title(StyleSettingsKind::systemHUD), "System HUD");
    EXPECT_EQ(title(StyleSettingsKind::nowPlaying), "Now Playing");

    Keys::settingsTabSelection().set(SettingsSection::style);
    SettingsSplitView window;
    window.resize(720, 600);
    // The window has to be on screen, since isVisible() on the picker below is false as long as an
    // ancestor is hidden.
    window.show();
    auto *page = qobject_cast<StyleSettingsView *>(window.currentPage());
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->findChild<ThemesSettingsView *>());
    QWidget *picker = nullptr;
    for (QWidget *item : toolbarItems(page))
        if (item->objectName() == "themeSelection")
            picker = item;
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->accessibleName(), "Theme Selection");
    EXPECT_TRUE(picker->isVisible()) << "in the window's toolbar";

    page->tabs()->button(int(StyleSettingsKind::nowPlaying))->click();
    EXPECT_EQ(SettingsStore::standard().persistentValue("styleTabSelection"), QJsonValue(1));
    EXPECT_TRUE(page->editors()->isAnimating());
    // The position is read before finish(), while the editor is still on its way in; at rest it
    // would no longer tell the two directions apart.
    const QWidget *incoming = page->editors()->current();
    EXPECT_GT(incoming->x(), 0) << "Now Playing comes in from the trailing side";
    page->editors()->finish();
    EXPECT_EQ(incoming->objectName(), "nowPlayingStyleEditor");
    EXPECT_FALSE(page->findChild<ThemesSettingsView *>()) << "only the shown editor exists";

    window.select(SettingsSection::general);
    window.select(SettingsSection::style); // reopens on the stored tab
    // The page is fetched again after the change of section, not reached through the earlier
    // pointer.
    page = qobject_cast<StyleSettingsView *>(window.currentPage());
    EXPECT_EQ(page->kind(), StyleSettingsKind::nowPlaying);
    EXPECT_TRUE(page->tabs()->button(1)->isChecked());
    page->tabs()->button(0)->click();
    EXPECT_LT(page->editors()->current()->x(), 0) << "System HUD comes in from the leading side";
    page->editors()->finish();
    EXPECT_TRUE(page->findChild<ThemesSettingsView *>());
    window.close();
}

// The pictures in docs/screenshots/settings: ORVANE_SCREENSHOT_DIR chooses
// where they go (the build's test output otherwise).
TEST_F(PagesTest, ScreenshotsOfTheGeneralAdvancedAboutStyleAndEventModePages)
{
    QString dir = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = QDir::temp().filePath("orvane-settings-screenshots");
    // mkpath() creates missing parents as well and succeeds when the folder is already there.
    QDir().mkpath(dir);
    // The style's own palette replaces the one in use, so the pictures don't take on the desktop's
    // colours. It applies to the whole application, so it is set before the windows are built.
    QApplication::setPalette(QApplication::style()->standardPalette());
    // The live previews are pictured at rest.
    ManualClockScope previews;
    // The first drain lets the window lay itself out, two seconds of manual time carry running
    // animations to their end, and the second drain delivers what that caused before the picture
    // is taken.
    auto shoot = [&](QWidget &window, const char *file) {
        window.resize(720, 620);
        window.show();
        test::drainEvents();
        previews.clock.advance(seconds(2));
        test::drainEvents();
        EXPECT_TRUE(savePNG(window, QSize(720, 620), 1.0, QDir(dir).filePath(file), window.palette().color(QPalette::Window)))
            << file;
    };
    const std::pair<SettingsSection, const char *> pages[] = {
        {SettingsSection::general, "general.png"},
        {SettingsSection::advanced, "advanced.png"},
        {SettingsSection::about, "about.png"},
        {SettingsSection::style, "style-system-hud.png"},
    };
    // The section is read when a window is built, so each picture gets its own window.
    for (const auto &[section, file] : pages) {
        Keys::settingsTabSelection().set(section);
        SettingsSplitView window;
        shoot(window, file);
    }
    // The loop ended with the style section stored, so changing the tab is enough to reach the
    // other editor.
    Keys::styleTabSelection().set(StyleSettingsKind::nowPlaying);
    {
        SettingsSplitView window;
        shoot(window, "style-now-playing.png");
    }
    Keys::settingsTabSelection().set(SettingsSection::general);
    Keys::hideNativeHUDsForAudio().set(ExternalSourceSupport::system());
    Keys::hideNativeHUDsForBrightness().set(ExternalSourceSupport::orvane());
    SettingsSplitView window;
    // Event mode is a page pushed over a section and has no stored value, so it can't be reached
    // through the key as the others are.
    window.push(Router::eventMode);
    shoot(window, "event-mode.png");
}
