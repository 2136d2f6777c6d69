// The settings window: its keys and start-up migration, the sections and the
// sidebar, the window with its navigation stack, and the edit-mode rule.
#include "Audio/AudioDeviceDebugView.h"
#include "Audio/AudioSettingsView.h"
#include "DisplayBrightness/BrightnessSettingsView.h"
#include "Helpers/OffscreenRender.h"
#include "KeyboardBrightness/KeyboardSettingsView.h"
#include "Orvane/AppDelegate.h"
#include "Orvane/Settings/AppSettings.h"
#include "Orvane/Settings/EditModeFollower.h"
#include "Orvane/Settings/NotchSettingsView.h"
#include "Orvane/Settings/SettingsScene.h"
#include "Orvane/Settings/SettingsSidebar.h"
#include "Orvane/Settings/SettingsSplitView.h"
#include "Orvane/Support/AcknowledgementsWindow.h"
#include "OrvaneCore/CoreSettings.h"
#include "OrvaneCore/DynamicWidthSettingsView.h"
#include "OrvaneCore/Migration.h"
#include "OrvaneCore/SettingsTab.h"
#include "Platform/AudioSystem/InMemoryAudioSystem.h"
#include "TestSupport/TestSupport.h"
#include "ZaverAzo/NotchSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QJsonArray>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>

#include "ThemeSettings/ThemesSettingsView.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {
// Checks the settings window from its stored keys upwards: the migration of old keys, the tables
// of sections, the sidebar, the navigation stack, and the rule that turns focus and section into
// an edit mode. The base fixture gives a temporary configuration home and the store; a second one
// adds the window and a record of the edit modes it reports. A window test mostly stores a
// section, opens the window, acts on it and compares page, title and raw stored value. The section
// has to be stored before opening, because the window reads it while being built.
struct SettingsWindowTest : ::testing::Test {
    test::TempConfigHome home;
    // Members are initialised in the order they are declared, so the temporary home is in place
    // before the store is asked for.
    SettingsDomain &defaults = SettingsStore::standard();
};

// One start: the keys in the file beforehand, those left afterwards and the lines printed, in
// order. An empty expected object means that none of the old or new keys remains.
struct MigrationCase {
    const char *name;
    QJsonObject seeded;
    QJsonObject expected; // what the file holds afterwards
    QStringList lines;
};
} // namespace

TEST_F(SettingsWindowTest, VisibleModeMigrationFoldsTheOldLockScreenKeysLastOneWinning)
{
    // The old keys are moved in the order volume, brightness, keyboard, each over the one before:
    // from 0, 2 and 3 the new key ends as 3. A moved key leaves the file and prints one line. The
    // 9 is no mode, so that key stays, prints nothing and leaves the stored 0 alone.
    const std::vector<MigrationCase> cases = {
        {"fresh install", {}, {}, {}},
        {"volume only", {{"volumeVisibleMode", 2}}, {{"compactHUDVisibilityMode", 2}}, {"Migrating volumeVisibleMode"}},
        {"all three: keyboard wins",
         {{"volumeVisibleMode", 0}, {"brightnessVisibleMode", 2}, {"keyboardBrightnessVisibleMode", 3}},
         {{"compactHUDVisibilityMode", 3}},
         {"Migrating volumeVisibleMode", "Migrating brightnessVisibleMode", "Migrating keyboardBrightnessVisibleMode"}},
        {"no old key keeps the stored mode", {{"compactHUDVisibilityMode", 2}}, {{"compactHUDVisibilityMode", 2}}, {}},
        {"an unreadable old value is neither moved nor removed",
         {{"brightnessVisibleMode", 9}, {"compactHUDVisibilityMode", 0}},
         {{"brightnessVisibleMode", 9}, {"compactHUDVisibilityMode", 0}},
         {}},
        {"the compatibility keys go, whatever they hold",
         {{"volumeExternalAppCompatibilityMode", "x"}, {"brightnessExternalAppCompatibilityMode", QJsonArray{1}}},
         {},
         {}},
    };
    for (const MigrationCase &c : cases) {
        // Each case gets its own home inside the fixture's, so keys left by one case can't reach
        // the next.
        test::TempConfigHome fresh;
        QStringList lines;
        // The function captures this round's list by reference, so it has to be taken out again
        // below before the list goes out of scope.
        setMigrationOutput([&lines](const QString &line) { lines << line; });
        for (auto it = c.seeded.begin(); it != c.seeded.end(); ++it)
            SettingsStore::standard().setValue(it.key(), it.value());
        migrateVisibleModeSettings();
        setMigrationOutput(nullptr);
        // persistentValue() gives nothing for a key the file does not hold, so a removed key is
        // absent here and does not show up with a default.
        QJsonObject stored;
        for (const char *key :
             {"volumeVisibleMode", "brightnessVisibleMode", "keyboardBrightnessVisibleMode", "compactHUDVisibilityMode",
              "volumeExternalAppCompatibilityMode", "brightnessExternalAppCompatibilityMode"})
            if (auto v = SettingsStore::standard().persistentValue(key))
                stored.insert(key, *v);
        EXPECT_EQ(stored, c.expected) << c.name;
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

TEST_F(SettingsWindowTest, TheWindowKeysDefaultsAndStoredForms)
{
    EXPECT_EQ(Keys::settingsTabSelection().get(), SettingsSection::general);
    EXPECT_EQ(Keys::styleTabSelection().get(), StyleSettingsKind::systemHUD);
    EXPECT_EQ(Keys::compactHUDInset().get(), 10);
    EXPECT_FALSE(Keys::hasLaunchedBefore().get());
    // Nothing has been written yet: value() answers with the default in its stored form, while
    // persistentValue() below tells what was really written.
    EXPECT_EQ(defaults.value("settingsTabSelection"), QJsonValue(0));
    EXPECT_EQ(defaults.value("styleTabSelection"), QJsonValue(0));
    Keys::settingsTabSelection().set(SettingsSection::keyboardBrightness);
    EXPECT_EQ(defaults.persistentValue("settingsTabSelection"), QJsonValue(3));
    // These numbers are what the file holds, so each has to come back as itself; reordering the
    // sections would change the meaning of stored files.
    for (int raw = 0; raw <= 8; ++raw)
        EXPECT_EQ(int(*settingsSectionFromRaw(raw)), raw);
    for (qint64 raw : {-1, 9, 12})
        EXPECT_FALSE(settingsSectionFromRaw(raw)) << raw;
    // There are two tabs, 0 and 1, so a stored 2 reads as the default.
    defaults.setValue("styleTabSelection", 2);
    EXPECT_EQ(Keys::styleTabSelection().get(), StyleSettingsKind::systemHUD);
}

TEST(SettingsSections, TitlesIconsAndTheHUDEachPositions)
{
    // The last field is the HUD that a section edits, or nullopt where a section has none to
    // place.
    struct Row {
        SettingsSection section;
        const char *title;
        const char *symbol;
        std::optional<HUDKind> hud;
    };
    using S = SettingsSection;
    const Row rows[] = {
        {S::general, "General", "gear", std::nullopt},
        {S::audio, "Audio", "speaker.wave.3", HUDKind::volume},
        {S::brightness, "Brightness", "sun.max", HUDKind::brightness},
        {S::keyboardBrightness, "Keyboard Brightness", "keyboard", HUDKind::keyboardBrightness},
        {S::nowPlaying, "Now Playing", "music.note", HUDKind::nowPlaying},
        {S::style, "Style", "paintpalette", std::nullopt},
        {S::notch, "Notch", "display", HUDKind::notch},
        {S::advanced, "Advanced", "gearshape.2", std::nullopt},
        {S::about, "About", "info", std::nullopt},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(title(r.section), r.title);
        EXPECT_EQ(iconSymbol(r.section), r.symbol);
        EXPECT_EQ(editedHUD(r.section), r.hud) << r.title;
        EXPECT_FALSE(sidebarTile(r.section).isNull());
    }
    // Style has no page title of its own; the window then shows its general name, as a later test
    // checks.
    EXPECT_EQ(windowTitle(S::style), QString());
    EXPECT_EQ(windowTitle(S::audio), "Audio");
}

TEST(SettingsSidebar, NineRowsGeneralAboveThreeGroupsOfFourTwoAndTwo)
{
    std::vector<std::size_t> sizes;
    std::vector<SettingsSection> order;
    // Joining the groups in order has to give the full list of sections, so none can be missing,
    // doubled or out of place.
    for (const auto &group : sidebarGroups()) {
        sizes.push_back(group.size());
        order.insert(order.end(), group.begin(), group.end());
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{1, 4, 2, 2}));
    EXPECT_EQ(order, std::vector<SettingsSection>(allSettingsSections.begin(), allSettingsSections.end()));

    SettingsSidebar sidebar;
    std::vector<SettingsSection> chosen;
    QObject::connect(&sidebar, &SettingsSidebar::chosen, [&](SettingsSection s) { chosen.push_back(s); });
    sidebar.setSelection(SettingsSection::notch); // showing is no choice
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(sidebar.selection(), SettingsSection::notch);
    // A change of the current row counts as a choice, while setSelection() above stays silent.
    // Without that difference, a window that merely updates its sidebar would be told of a choice
    // nobody made.
    sidebar.setCurrentItem(sidebar.row(SettingsSection::about));
    EXPECT_EQ(chosen, std::vector<SettingsSection>{SettingsSection::about});
    // The gaps between groups can't be chosen.
    int selectable = 0;
    // count() includes the gaps, which are rows too. The cast turns each flag test into 0 or 1, so
    // the sum is the number of rows that can be chosen.
    for (int i = 0; i < sidebar.count(); ++i)
        selectable += bool(sidebar.item(i)->flags() & Qt::ItemIsSelectable);
    EXPECT_EQ(selectable, 9);
}

TEST(EditModeFollower, FocusSectionsAndClosing)
{
    using S = SettingsSection;
    // One event and the calls it must cause. The section counts for select steps alone; in focus
    // and blur steps it is just left at its zero value.
    struct Step {
        enum {
            focus,
            blur,
            select
        } what;
        S section;
        std::vector<std::optional<HUDKind>> calls; // made by this step
    };
    std::vector<std::optional<HUDKind>> calls;
    EditModeFollower follower(S::audio, [&calls](std::optional<HUDKind> k) { calls.push_back(k); });
    // While focused, a change of section makes a call even if the HUD stays the same, so advanced
    // and then general give nullopt twice. Focusing twice makes one call. A section chosen without
    // focus is kept silently: notch is reported when the focus returns.
    const Step steps[] = {
        {Step::select, S::brightness, {}}, // not focused: the watched value stays none
        {Step::focus, {}, {HUDKind::brightness}}, // the window becomes key
        {Step::focus, {}, {}}, // again: no change, no call
        {Step::select, S::audio, {HUDKind::volume}},
        {Step::select, S::advanced, {std::nullopt}},
        {Step::select, S::general, {std::nullopt}}, // another section without a HUD: a new value
        {Step::select, S::keyboardBrightness, {HUDKind::keyboardBrightness}},
        {Step::blur, {}, {std::nullopt}}, // another app or window
        {Step::select, S::notch, {}},
        {Step::focus, {}, {HUDKind::notch}}, // clicked back into the window
        {Step::blur, {}, {std::nullopt}}, // closing takes the focus away
    };
    EXPECT_TRUE(calls.empty()); // nothing for the starting value
    for (const Step &s : steps) {
        // The list is emptied before each step, so a late or repeated call counts against the step
        // that made it.
        calls.clear();
        if (s.what == Step::focus)
            follower.setFocused(true);
        else if (s.what == Step::blur)
            follower.setFocused(false);
        else
            follower.setSelection(s.section);
        EXPECT_EQ(calls, s.calls) << "step to " << int(s.section);
    }
}

TEST(SettingsWindowRules, PositionPickersAreDisabledOnlyWhileTheNotchThemePlacesEveryHUD)
{
    using B = ThemeDisplayBehavior<Theme>;
    // With separate themes both halves have to be the notch; one half on another theme leaves HUDs
    // that a position still applies to.
    EXPECT_TRUE(disablesPositionPicker(B::all(Theme::notch)));
    EXPECT_TRUE(disablesPositionPicker(B::separate(Theme::notch, Theme::notch)));
    EXPECT_FALSE(disablesPositionPicker(B::separate(Theme::notch, Theme::ios)));
    EXPECT_FALSE(disablesPositionPicker(B::separate(Theme::ios, Theme::notch)));
    EXPECT_FALSE(disablesPositionPicker(B::all(Theme::ios)));
}

namespace {
// Members are destroyed in reverse order, so the window goes before the list its callback writes
// to, and a call made while it closes still finds the list. The home in the base class outlives
// both.
struct WindowFixture : SettingsWindowTest {
    std::vector<std::optional<HUDKind>> editModes;
    std::unique_ptr<SettingsSplitView> window;
    // Builds the new window first and then drops the one held before, so on a second call the two
    // exist together for a moment.
    void open()
    {
        window = std::make_unique<SettingsSplitView>([this](std::optional<HUDKind> k) { editModes.push_back(k); });
    }
};
} // namespace

TEST_F(WindowFixture, OpensOnTheStoredSectionAndAStrayValueOpensGeneralWithoutWritingIt)
{
    // Sections run from 0 to 8, so 12 names none of them.
    defaults.setValue("settingsTabSelection", 12);
    open();
    EXPECT_EQ(window->objectName(), "OrvaneSettingsWindow");
    EXPECT_EQ(window->selection(), SettingsSection::general);
    EXPECT_EQ(window->windowTitle(), "General");
    // Opening falls back without writing: the stray number stays in the file until a choice
    // replaces it with 1 below.
    EXPECT_EQ(defaults.persistentValue("settingsTabSelection"), QJsonValue(12));
    window->sidebar()->setCurrentItem(window->sidebar()->row(SettingsSection::audio));
    EXPECT_EQ(defaults.persistentValue("settingsTabSelection"), QJsonValue(1));
    EXPECT_TRUE(qobject_cast<AudioSettingsView *>(window->currentPage()));
    EXPECT_EQ(window->windowTitle(), "Audio");

    window->select(SettingsSection::brightness);
    EXPECT_TRUE(qobject_cast<BrightnessSettingsView *>(window->currentPage()));
    window->select(SettingsSection::keyboardBrightness);
    EXPECT_TRUE(qobject_cast<KeyboardSettingsView *>(window->currentPage()));
    window->select(SettingsSection::audio);

    // The old window is destroyed before the next one is built, so the section can reach it
    // through the store alone.
    window.reset();
    open(); // reopens where it was left
    EXPECT_EQ(window->selection(), SettingsSection::audio);
    window->select(SettingsSection::style);
    EXPECT_EQ(window->windowTitle(), "Orvane Settings") << "the page has no title; the window still has one";
    // The style page is the theme picker with its settings.
    auto *themes = window->currentPage()->findChild<ThemesSettingsView *>();
    // Asserted rather than expected, because the lines below go through the pointer.
    ASSERT_NE(themes, nullptr);
    EXPECT_EQ(themes->previews().size(), 4u);
    EXPECT_EQ(themes->selected(), Theme::ios);
    EXPECT_NE(themes->settingsPage(), nullptr);
}

TEST_F(WindowFixture, TheSidebarCantBeCollapsedAndThePageColumnStaysWithin400And600)
{
    open();
    // The splitter is measured on a window that is shown, since its sizes come from a real layout.
    window->show();
    ASSERT_TRUE(test::waitUntil([&] { return window->isVisible(); }));
    QSplitter *splitter = window->splitter();
    EXPECT_FALSE(splitter->isCollapsible(0));
    EXPECT_FALSE(splitter->isCollapsible(1));
    // Asks for a sidebar of no width. A pane that can't be collapsed keeps its minimum width, so
    // the size read back stays above 0.
    splitter->setSizes({0, window->width()});
    test::drainEvents();
    EXPECT_GT(splitter->sizes()[0], 0);
    EXPECT_EQ(splitter->widget(1)->minimumWidth(), SettingsSplitView::detailMinimumWidth);

    // A window as wide as a tiled screen: the detail side takes the width,
    // and the page's column in it stays within 600, centred.
    splitter->setSizes({SettingsSplitView::sidebarWidth, window->width() - SettingsSplitView::sidebarWidth});
    // The sidebar's width is noted after the sizes are put back, so the comparison after the
    // resize starts from the normal layout.
    const int sidebarBefore = splitter->sizes()[0];
    window->resize(1400, 600);
    test::drainEvents();
    EXPECT_EQ(splitter->sizes()[0], sidebarBefore) << "the sidebar keeps its width";
    EXPECT_GT(splitter->widget(1)->width(), 1000);
    QWidget *page = window->currentPage();
    EXPECT_LE(page->width(), SettingsSplitView::detailMaximumWidth);
    // The page's centre is mapped into the detail side's coordinates, where half the width is the
    // middle; the two may differ by up to 12 pixels.
    const int centre = page->mapTo(splitter->widget(1), page->rect().center()).x();
    EXPECT_NEAR(centre, splitter->widget(1)->width() / 2, 12);
    window->close();
}

TEST_F(WindowFixture, TheEventModeLinkPushesAPageThatBackLeaves)
{
    Keys::settingsTabSelection().set(SettingsSection::audio);
    open();
    EXPECT_EQ(window->depth(), 1);
    // The window is not shown in this test, so the button is asked whether it would be visible
    // along with the window.
    EXPECT_FALSE(window->backButton()->isVisibleTo(window.get()));
    // navigate() starts from a widget inside the page and returns whether the route was taken.
    // With no widget to start from, as in the last line, it returns false.
    EXPECT_TRUE(navigate(window->currentPage(), Router::eventMode));
    EXPECT_EQ(window->depth(), 2);
    EXPECT_EQ(window->currentPage()->objectName(), "eventMode");
    EXPECT_EQ(window->windowTitle(), "Event Mode");
    EXPECT_TRUE(window->backButton()->isVisibleTo(window.get()));
    // The pushed page has no toolbar items of its own: the HUD switch hides.
    EXPECT_TRUE(toolbarItems(window->currentPage()).isEmpty());
    window->backButton()->click();
    EXPECT_EQ(window->depth(), 1);
    EXPECT_EQ(window->windowTitle(), "Audio");
    EXPECT_FALSE(navigate(nullptr, Router::eventMode));
}

TEST_F(WindowFixture, TheAudioPageGetsTheNotchThemesPositionRule)
{
    Keys::settingsTabSelection().set(SettingsSection::audio);
    open();
    auto *tab = window->currentPage()->findChild<SettingsTab *>();
    ASSERT_TRUE(tab);
    // isEnabledTo() takes the widgets between the section and the window into account, so it also
    // notices when a parent of the section is disabled.
    EXPECT_TRUE(tab->placementSection()->isEnabledTo(window.get()));
    // The theme changes while the page is open, so the page has to follow the key and not just
    // read it once; the drain lets that happen.
    Keys::theme().set(ThemeDisplayBehavior<Theme>::all(Theme::notch));
    test::drainEvents();
    EXPECT_FALSE(tab->placementSection()->isEnabledTo(window.get()));
    Keys::theme().set(ThemeDisplayBehavior<Theme>::separate(Theme::notch, Theme::ios));
    test::drainEvents();
    EXPECT_TRUE(tab->placementSection()->isEnabledTo(window.get()));
}

// Focus needs a real window system: the test script's Xvfb.
TEST_F(WindowFixture, EditModeFollowsTheWindowsFocusAndItsSection)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the X server that scripts/test.sh starts";
    Keys::settingsTabSelection().set(SettingsSection::audio);
    AppDelegate delegate;
    {
        // The scene reports into the delegate's edit mode. The inner scope ends the scene first,
        // so the delegate is still there while the window goes.
        SettingsScene scene(delegate.editMode);
        scene.open();
        // Focus is granted by the window system some time after opening, so it is waited for. Once
        // the window has it, a change of section takes effect at once and is checked directly.
        ASSERT_TRUE(test::waitUntil([&] { return delegate.editMode.get() == HUDKind::volume; }))
            << "the window never became the focused window";
        scene.window()->select(SettingsSection::brightness);
        EXPECT_EQ(delegate.editMode.get(), HUDKind::brightness);
        scene.window()->select(SettingsSection::advanced);
        EXPECT_EQ(delegate.editMode.get(), std::nullopt);
        scene.window()->select(SettingsSection::audio);
        EXPECT_EQ(delegate.editMode.get(), HUDKind::volume);

        // A second window takes the focus while the section stays on audio: edit mode has to end,
        // and come back as volume when the settings window is active again.
        QWidget other;
        other.show();
        other.activateWindow();
        ASSERT_TRUE(test::waitUntil([&] { return !delegate.editMode.get().has_value(); }));
        scene.window()->activateWindow();
        ASSERT_TRUE(test::waitUntil([&] { return delegate.editMode.get() == HUDKind::volume; }));

        scene.window()->close(); // deletes itself, and edit mode ends
        // window() turns null once the closed window is gone, and the edit mode is read after
        // that.
        ASSERT_TRUE(test::waitUntil([&] { return !scene.window(); }));
        EXPECT_EQ(delegate.editMode.get(), std::nullopt);
    }
}

TEST_F(WindowFixture, ClosingTheSettingsWindowClosesTheAcknowledgements)
{
    AppDelegate delegate;
    SettingsScene scene(delegate.editMode);
    scene.open();
    // A QPointer turns null when its object is deleted, so the wait below can see that the window
    // is really gone and not merely hidden.
    QPointer<AcknowledgementsWindow> acknowledgements = AcknowledgementsWindow::show();
    ASSERT_TRUE(acknowledgements);
    scene.window()->close();
    EXPECT_TRUE(test::waitUntil([&] { return !scene.window() && !acknowledgements; }));
}

// The pictures in docs/screenshots/settings: ORVANE_SCREENSHOT_DIR chooses
// where they go (the build's test output otherwise).
TEST_F(WindowFixture, ScreenshotsOfEachBuiltPage)
{
    QString dir = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = QDir::temp().filePath("orvane-settings-screenshots");
    QApplication::setPalette(QApplication::style()->standardPalette());
    InMemoryAudioSystem audio;
    // One USB device with the id 47; the debug view at the end has to show its model, id and
    // transport.
    InMemoryAudioSystem::Device device;
    device.transportType = TransportType::usb;
    device.modelUID = QStringLiteral("0a12:USB Audio");
    audio.addDevice(47, device);
    struct Shot {
        SettingsSection section;
        const char *file;
    };
    for (const Shot &s : {Shot{SettingsSection::general, "general.png"}, Shot{SettingsSection::audio, "volume.png"},
                          Shot{SettingsSection::brightness, "brightness.png"},
                          Shot{SettingsSection::keyboardBrightness, "keyboard-backlight.png"}}) {
        // The section is stored before open(), which then replaces the window of the previous
        // picture.
        Keys::settingsTabSelection().set(s.section);
        open();
        window->resize(720, 620);
        window->show(); // laid out as on screen, captions wrapped to their width
        test::drainEvents();
        EXPECT_TRUE(savePNG(*window, QSize(720, 620), 1.0, QDir(dir).filePath(s.file),
                            window->palette().color(QPalette::Window)));
    }
    AudioDeviceDebugView debug(audio);
    debug.resize(320, 220);
    debug.show();
    test::drainEvents();
    // The order matters here as well: model first, then id, then transport.
    EXPECT_EQ(debug.shownValues(), (QStringList{"0a12:USB Audio", "47", "USB"}));
    EXPECT_TRUE(savePNG(debug, QSize(320, 220), 1.0, QDir(dir).filePath("audio-device-info.png"),
                        debug.palette().color(QPalette::Window)));
}

// The notch page on fresh settings, its controls writing their keys, and an
// adjustment that cannot leave -10 … 10 from the page.
TEST(NotchSettingsPage, FreshSettingsAndWhatEachControlWrites)
{
    // The home is declared before the page, so the page reads fresh settings and is destroyed
    // while the home still exists.
    test::TempConfigHome home;
    NotchSettingsView page;
    struct Row {
        const char *key;
        bool fresh;
    };
    for (const Row &row : {Row{"nowPlayingShowCloseButton", true}, Row{"nowPlayingAlwaysUseNotchScreen", false},
                           Row{"notchUseMenubarHeightOnNormalDisplays", false}}) {
        QCheckBox *box = page.toggle(row.key);
        ASSERT_TRUE(box) << row.key;
        EXPECT_EQ(box->isChecked(), row.fresh) << row.key;
        // A click flips the box, so the stored value has to be the opposite of the fresh one.
        box->click();
        EXPECT_EQ(SettingsStore::standard().value(row.key), QJsonValue(!row.fresh)) << row.key;
    }
    EXPECT_EQ(page.sizeAdjustment()->value(), 0);
    EXPECT_TRUE(page.dynamicWidth()->dynamicSwitch()->isChecked()) << "no fixed width";

    page.sizeAdjustment()->setValue(-4);
    EXPECT_EQ(Keys::notchSizeAdjustment().get(), -4.0);
    // -25 lies below the range, so the control stops at -10 and that is what gets stored.
    page.sizeAdjustment()->setValue(-25);
    EXPECT_EQ(Keys::notchSizeAdjustment().get(), -10.0);
    // Thirty steps up from -10 would pass the upper end, so the value stops at 10.
    page.sizeAdjustment()->stepBy(30);
    EXPECT_EQ(Keys::notchSizeAdjustment().get(), 10.0);

    // The switch was on, so this click turns the dynamic width off and a fixed one has to be
    // stored.
    page.dynamicWidth()->dynamicSwitch()->click();
    EXPECT_EQ(Keys::notchDynamicWidth().get(), 300.0) << "a fixed width starts at 300";
}

// The notch section of the settings window is the notch page.
TEST(NotchSettingsPage, IsTheSettingsWindowsNotchSection)
{
    test::TempConfigHome home;
    // detailView() hands over a page without a parent, so the test owns it and deletes it through
    // the unique_ptr.
    std::unique_ptr<QWidget> page(detailView(SettingsSection::notch));
    EXPECT_TRUE(qobject_cast<NotchSettingsView *>(page.get()));
}
