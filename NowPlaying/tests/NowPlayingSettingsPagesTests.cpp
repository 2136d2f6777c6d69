// The now-playing settings pages on their keys: the main page's enable and
// visibility rules, the recorders in step, the reveal-when options, the
// placement lock, the button bits, the classic options and the style editor.
#include "Async/tests/ManualClock.h"
#include "NowPlaying/Model/NowPlayingModel.h"
#include "NowPlaying/Settings/ClassicSettingsView.h"
#include "NowPlaying/Settings/NotchButtonSettingsView.h"
#include "NowPlaying/Settings/NowPlayingLayoutSettingsView.h"
#include "NowPlaying/Settings/NowPlayingRevealWhenSettingsView.h"
#include "NowPlaying/Settings/NowPlayingSettingsView.h"
#include "NowPlaying/Settings/NowPlayingStylePreview.h"
#include "NowPlaying/Settings/NowPlayingStyleSettingsView.h"
#include "NowPlaying/Sources/SystemPlayer.h"
#include "NowPlaying/Views/NowPlayingNotchButtonsView.h"
#include "NowPlaying/Views/NowPlayingNotchView.h"
#include "NowPlaying/Views/NowPlayingView.h"
#include "OrvaneCore/DynamicWidthSettingsView.h"
#include "OrvaneCore/PermissionsManager.h"
#include "OrvaneCore/ScrollablePicker.h"
#include "OrvaneCore/ShortcutRecorder.h"
#include "Platform/Accessibility/tests/FakeAccessibilityTrust.h"
#include "Platform/SettingsOpener/tests/FakeSettingsOpener.h"
#include "Platform/Workspace/tests/InMemoryWorkspace.h"
#include "TestSupport/TestSupport.h"

#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSlider>

#include <gtest/gtest.h>

using namespace orvane;

namespace {
// The recorder takes an X keysym beside the Qt key; this is the one for a lower-case k.
constexpr quint32 keysymK = 0x6b;

// The order of the members matters: the temporary home comes before the settings are touched, and
// the two fakes come before the permissions manager, which is built from them. Accessibility
// starts out not granted.
struct PagesTest : ::testing::Test {
    test::TempConfigHome home;
    // The domain is taken from one key and used to look at the stored values of the others.
    // persistentValue shows what was really written, and is empty while a key is merely at its
    // default.
    SettingsDomain &defaults = Keys::nowPlayingEnabled().domain();
    FakeAccessibilityTrust trust{false};
    FakeSettingsOpener opener;
    PermissionsManager permissions{trust, opener};

    // Changing the fake is not enough: the manager has to check again to notice, and the pages
    // follow once the pending events have run. Because it drains events, this also lets earlier
    // setting changes reach the page.
    void grant(bool granted)
    {
        trust.setTrusted(granted);
        permissions.checkAccessibility(false);
        test::drainEvents();
    }
};

// Shown to the page itself (the page is never put on screen).
bool shown(QWidget *w, QWidget *page)
{
    // isVisible() would be false for each widget here, as the window is never shown. isVisibleTo
    // asks whether the widget would appear if the page did, so hidden parents between the two
    // still count.
    return w->isVisibleTo(page);
}
} // namespace

TEST_F(PagesTest, TheFormIsDisabledWhileNowPlayingIsOffAndItsSwitchStaysUsable)
{
    NowPlayingSettingsView page(&permissions);
    EXPECT_TRUE(page.form()->isEnabled());
    EXPECT_EQ(page.enableSwitch()->text(), "Enable Now Playing HUD");
    // The switch sits among the toolbar items and not in the form; otherwise disabling the form
    // would disable the one control that can enable it again.
    EXPECT_EQ(toolbarItems(&page), QList<QWidget *>({page.enableSwitch()}));

    page.enableSwitch()->click();
    // The click stores the value at once, while the form follows only when events are delivered,
    // hence the drain before the next check.
    EXPECT_EQ(defaults.persistentValue("nowPlayingEnabled"), QJsonValue(false));
    test::drainEvents();
    EXPECT_FALSE(page.form()->isEnabled());
    // Qt disables the children of a disabled widget, so three controls from different parts of the
    // form stand for the rest.
    for (QWidget *control : std::initializer_list<QWidget *>{page.musicSource(), page.link(Router::nowPlayingRevealWhen),
                                                             page.hideDelaySlider()})
        EXPECT_FALSE(control->isEnabled());
    EXPECT_FALSE(page.form()->isAncestorOf(page.enableSwitch()));
    EXPECT_TRUE(page.enableSwitch()->isEnabled());

    page.enableSwitch()->click();
    test::drainEvents();
    EXPECT_TRUE(page.form()->isEnabled());
}

TEST_F(PagesTest, SourceAndPermissionDecideWhatTheMainPageShows)
{
    NowPlayingSettingsView page(&permissions);
    // The first two members are set up by the loop, the other four are what the page must then
    // show.
    struct Row {
        bool specific, granted;
        bool players, allowedApps, capture, notice;
    };
    // The source alone decides between the player switches and the allowed-apps link. Capture
    // needs both specific apps and the permission. The notice appears when specific apps are
    // chosen without the permission, and not with the system-wide source, where the permission
    // would not make capture usable.
    const std::vector<Row> rows = {
        {true, false, true, false, false, true},
        {true, true, true, false, true, false},
        {false, false, false, true, false, false},
        {false, true, false, true, false, false},
    };
    for (const Row &r : rows) {
        (r.specific ? page.musicSource()->specificApps() : page.musicSource()->systemWide())->click();
        // Choosing a source is stored at once; the page is looked at after grant(), which delivers
        // the events for both changes.
        EXPECT_EQ(Keys::nowPlayingUseScriptingBridge().get(), r.specific);
        grant(r.granted);
        const auto at = testing::Message() << "specific " << r.specific << " granted " << r.granted;
        for (BoundToggle *player : page.musicSource()->playerToggles())
            EXPECT_EQ(shown(player, &page), r.players) << at;
        EXPECT_EQ(shown(page.allowedAppsLink(), &page), r.allowedApps) << at;
        // isEnabledTo looks no further up than the page, so the state of anything above it has no
        // part in the result.
        EXPECT_EQ(page.captureKeys()->isEnabledTo(&page), r.capture) << at;
        EXPECT_EQ(shown(page.accessibilityNotice(), &page), r.notice) << at;
    }
}

TEST_F(PagesTest, PlayerSwitchesEditTheirBitAndTheCaptionNamesThePlayers)
{
    NowPlayingSettingsView page(&permissions);
    const auto &players = page.musicSource()->playerToggles();
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[0]->text(), "Apple Music");
    EXPECT_EQ(players[1]->text(), "Spotify");
    EXPECT_TRUE(page.captureCaption()->text().contains("mapped to Spotify instead")) << "the players that exist here";

    // With nothing stored both players are chosen, which is 3. Switching Spotify off clears its
    // bit 2 and leaves 1.
    players[1]->click();
    EXPECT_EQ(defaults.persistentValue("nowPlayingScriptingBridgeApp"), QJsonValue(1)) << "only Spotify's bit";
    test::drainEvents();
    EXPECT_FALSE(players[1]->isChecked());
    // Only Apple Music's bit is left, and the caption leaves that player out, so the name is empty
    // and two spaces remain.
    EXPECT_TRUE(page.captureCaption()->text().contains("mapped to  instead"));
    // The bit is put back into the stored value: 1 | 2 is 3, so Apple Music's bit has survived
    // both clicks.
    players[1]->click();
    EXPECT_EQ(defaults.persistentValue("nowPlayingScriptingBridgeApp"), QJsonValue(3));
    test::drainEvents();
    EXPECT_TRUE(page.captureCaption()->text().contains("mapped to Spotify instead"));
    Keys::nowPlayingScriptingBridgeApp().set(ScriptablePlayerApp::appleMusic);
    test::drainEvents();
    EXPECT_FALSE(players[1]->isChecked()) << "follows a change made elsewhere";
}

// The Music app has no Linux form: where "Specific Apps" offers it, its
// switch is off and can't be used, and a greyed caption beside it says it
// is not available on Linux; Spotify's row has no note. The stored bit is
// left alone. The source of fresh settings is system-wide, so the players
// show only once the user picks specific apps.
TEST_F(PagesTest, TheMusicAppSaysBesideItsSwitchThatItIsNotAvailableOnLinux)
{
    NowPlayingSettingsView page(&permissions);
    MusicSourceSection *source = page.musicSource();
    EXPECT_TRUE(source->systemWide()->isChecked()) << "fresh settings: system-wide";
    EXPECT_FALSE(source->specificApps()->isChecked());
    const auto &players = source->playerToggles();
    const auto &notes = source->playerNotes();
    ASSERT_EQ(players.size(), 2u);
    ASSERT_EQ(notes.size(), 2u);
    ASSERT_TRUE(notes[0]);
    EXPECT_FALSE(notes[1]) << "Spotify is there";
    // The note is hidden along with its player's row, not left behind alone.
    EXPECT_FALSE(shown(notes[0], &page)) << "no players while the source is system-wide";

    source->specificApps()->click();
    test::drainEvents();
    QLabel *note = notes[0];
    EXPECT_TRUE(shown(players[0], &page));
    EXPECT_TRUE(shown(note, &page));
    EXPECT_EQ(note->text(), "Not available on Linux");
    EXPECT_EQ(note->objectName(), "unavailableNote");
    // The caption style: a smaller text in the palette's secondary colour.
    EXPECT_EQ(note->foregroundRole(), QPalette::PlaceholderText);
    // The sizes are compared with each other, not with a fixed number, so the check holds whatever
    // the desktop's font size is.
    EXPECT_LT(note->font().pointSizeF(), players[0]->font().pointSizeF());
    // Beside the switch: in its row, right after it.
    ASSERT_EQ(note->parentWidget(), players[0]->parentWidget());
    QLayout *row = note->parentWidget()->layout();
    ASSERT_TRUE(row);
    // Being next in the layout gives the order but not where things land; the geometry is checked
    // below for that.
    EXPECT_EQ(row->indexOf(note), row->indexOf(players[0]) + 1);
    // Layouts give widgets their final geometry when the page is shown, so this test does show it,
    // at a size with room for the whole row, and hides it again afterwards.
    page.resize(700, 1200);
    page.show();
    test::drainEvents();
    EXPECT_GT(note->geometry().left(), players[0]->geometry().right()) << "to its right";
    // Two pixels are allowed, as the switch and the smaller text differ in height and centres are
    // rounded to whole pixels.
    EXPECT_LE(std::abs(note->geometry().center().y() - players[0]->geometry().center().y()), 2) << "on its line";
    page.hide();

    EXPECT_FALSE(players[0]->isEnabled()) << "no choice that can never work";
    EXPECT_FALSE(players[0]->isChecked()) << "though the stored players name it";
    EXPECT_TRUE(Keys::nowPlayingScriptingBridgeApp().get().contains(ScriptablePlayerApp::appleMusic));
    // Qt ignores click() on a disabled button. Nothing at all being stored afterwards shows more
    // than an unchanged value would: the key is still at its default.
    players[0]->click();
    test::drainEvents();
    EXPECT_EQ(defaults.persistentValue("nowPlayingScriptingBridgeApp"), std::nullopt) << "a click writes nothing";
    EXPECT_FALSE(players[0]->isChecked());
    EXPECT_TRUE(players[1]->isEnabled());
    EXPECT_TRUE(players[1]->isChecked());
}

// While the app's links can't reach the helper (they keep trying), the page
// says so; once one gets through, the line goes.
TEST_F(PagesTest, ALineTellsWhileTheHelperCannotBeReached)
{
    // The link's state is shared by the whole process, so each test relies on finding it reachable
    // and has to leave it that way.
    ASSERT_TRUE(HelperLink::shared().isReachable());
    NowPlayingSettingsView page(&permissions);
    QLabel *notice = page.helperNoticeLabel();
    ASSERT_TRUE(notice);
    EXPECT_FALSE(shown(notice, &page));
    HelperLink::shared().setReachable(false);
    // No events are drained here: the notice follows the link directly, within setReachable.
    EXPECT_TRUE(shown(notice, &page));
    EXPECT_EQ(notice->text(), "Now playing can't reach its helper; trying again…");
    HelperLink::shared().setReachable(true);
    EXPECT_FALSE(shown(notice, &page));

    // A page opened while it can't be reached says so at once.
    HelperLink::shared().setReachable(false);
    // This page is built after the change and gets no signal for it, so it has to read the current
    // state while it is being set up.
    NowPlayingSettingsView later(&permissions);
    EXPECT_TRUE(shown(later.helperNoticeLabel(), &later));
    HelperLink::shared().setReachable(true);
}

TEST_F(PagesTest, TheHideDelaySliderWritesQuartersAndLabelsTwoDecimals)
{
    NowPlayingSettingsView page(&permissions);
    SettingsSlider *slider = page.hideDelaySlider();
    EXPECT_EQ(slider->label()->text(), "Hide HUD after 2.00 seconds");
    // The slider counts quarter seconds from one second up: position p means 1 + p / 4 seconds.
    // Position 16 is thus 5 seconds, and the default of 2 seconds is position 4.
    EXPECT_EQ(slider->slider()->maximum(), 16);
    slider->slider()->setValue(1);
    EXPECT_EQ(defaults.persistentValue("nowPlayingHideDelay"), QJsonValue(1.25));
    EXPECT_EQ(slider->label()->text(), "Hide HUD after 1.25 seconds");
    Keys::nowPlayingHideDelay().set(3.0);
    test::drainEvents();
    // The way back is (3.0 - 1) * 4 = 8. The value set here came from outside the slider, so the
    // slider and its label have to follow the key.
    EXPECT_EQ(slider->slider()->value(), 8);
    EXPECT_EQ(slider->label()->text(), "Hide HUD after 3.00 seconds");
    EXPECT_EQ(defaults.persistentValue("nowPlayingHideDelay"), QJsonValue(3.0)) << "showing writes nothing";
}

TEST_F(PagesTest, TheTwoRevealRecordersEditOneShortcut)
{
    NowPlayingSettingsView page(&permissions);
    NowPlayingRevealWhenSettingsView reveal;
    // The test relies on this order: the first recorder is the one that shares its shortcut with
    // the reveal page.
    ASSERT_EQ(page.recorders().size(), 3u);
    QStringList names;
    for (ShortcutRecorder *r : page.recorders())
        names << r->objectName();
    EXPECT_EQ(names, QStringList({"showNowPlayingByShortcut", "minus15SecondsShortcut", "plus15SecondsShortcut"}));

    // A recorder takes a key after recording has been started. The result is stored, and the other
    // page's recorder picks it up from there when events are delivered.
    page.recorders()[0]->startRecording();
    page.recorders()[0]->take(keysymK, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    test::drainEvents();
    EXPECT_EQ(reveal.recorder()->text(), "Ctrl+Alt+K");
    reveal.recorder()->startRecording();
    // Backspace without modifiers clears the shortcut: the stored value is removed, not replaced
    // by an empty one. The two texts are compared with each other, so the wording for no shortcut
    // stays free.
    reveal.recorder()->take(0xff08, Qt::Key_Backspace, Qt::NoModifier);
    test::drainEvents();
    EXPECT_FALSE(defaults.persistentValue("showNowPlayingByShortcut"));
    EXPECT_EQ(page.recorders()[0]->text(), reveal.recorder()->text());
}

// Where the desktop tells no app which window is in front (a Wayland
// compositor without the foreign-toplevel protocol), the rule that needs the
// frontmost app says so.
TEST_F(PagesTest, TheActiveAppRuleSaysWhenTheDesktopDoesNotTellWhichWindowIsInFront)
{
    // The workspace is declared before the guard, so it is destroyed after it. The shared pointer
    // is therefore cleared while the workspace still exists, also when a check ends the test
    // early.
    InMemoryWorkspace workspace;
    Workspace::setShared(&workspace);
    auto restore = qScopeGuard([] { Workspace::setShared(nullptr); });
    for (const bool knows : {true, false}) {
        SCOPED_TRACE(knows);
        // A fresh page is built for each answer, after the answer is set, so this covers what a
        // page says when opened, not a change while it is open.
        workspace.setKnowsFrontmost(knows);
        NowPlayingRevealWhenSettingsView page;
        QStringList captions;
        // The captions are gathered from all labels of the page, so the test doesn't depend on
        // which label carries the sentence.
        for (const QLabel *label : page.findChildren<QLabel *>())
            captions << label->text();
        const QString all = captions.join('\n');
        EXPECT_TRUE(all.contains("when the frontmost app is the one playing")) << all.toStdString();
        // The rule's own caption stays in both cases; just the added sentence depends on what the
        // desktop tells.
        EXPECT_EQ(all.contains("This desktop does not tell apps which window is in front"), !knows) << all.toStdString();
    }
}

TEST_F(PagesTest, RevealWhenWritesItsKeysAndPicksByCase)
{
    NowPlayingRevealWhenSettingsView page;
    // Each row is a key and the state its switch has with nothing stored. One click must then
    // store the opposite under that same key, which would also reveal two switches tied to the
    // wrong keys.
    const std::vector<std::pair<QString, bool>> toggles = {
        {"nowPlayingShowOnPlay", false},
        {"nowPlayingShowOnPause", false},
        {"nowPlayingShowOnVolumeChange", false},
        {"nowPlayingShowWhenKeyWindowActive", true},
        {"notchShowOnHover", true},
        {"nowPlayingShowOnClickInNotch", true},
        {"nowPlayingShowOnMenubarItemClick", false},
    };
    for (const auto &[key, initial] : toggles) {
        BoundToggle *toggle = page.toggle(key);
        ASSERT_TRUE(toggle) << key.toStdString();
        EXPECT_EQ(toggle->isChecked(), initial) << key.toStdString();
        toggle->click();
        EXPECT_EQ(defaults.persistentValue(key), QJsonValue(!initial)) << key.toStdString();
    }

    EXPECT_EQ(page.mediaChangePicker()->currentText(), "Always");
    EXPECT_FALSE(shown(page.manualChangeNote(), &page));
    // Calling activated reports a pick as if the user had made it, at that position in the list.
    // Position 1 is the case stored as 1, for changes made by hand, which is the case that needs
    // the explaining note.
    page.mediaChangePicker()->activated(1);
    EXPECT_EQ(defaults.persistentValue("nowPlayingShowOnChange"), QJsonValue(1));
    test::drainEvents();
    EXPECT_TRUE(shown(page.manualChangeNote(), &page));
    // Two line breaks make three lines of text.
    EXPECT_EQ(page.manualChangeNote()->text().count('\n'), 2);
    page.mediaChangePicker()->activated(0);
    test::drainEvents();
    EXPECT_FALSE(shown(page.manualChangeNote(), &page));

    EXPECT_EQ(page.lockedPicker()->currentText(), "When playing media");
    page.lockedPicker()->activated(3); // "Never", shown last, stored as 2
    EXPECT_EQ(defaults.persistentValue("nowPlayingShowOnLockscreen"), QJsonValue(2));
    page.lockedPicker()->activated(1); // "Always", stored as 1
    EXPECT_EQ(defaults.persistentValue("nowPlayingShowOnLockscreen"), QJsonValue(1));
    Keys::nowPlayingShowOnLockscreen().set(LockscreenMode::never);
    test::drainEvents();
    // The same difference the other way: the stored 2 has to be looked up by its case and shown at
    // position 3. Using the raw value as the position would select "When playing media".
    EXPECT_EQ(page.lockedPicker()->currentIndex(), 3);
}

TEST_F(PagesTest, ThePlacementPickerIsLockedWhileEveryScreenUsesTheNotch)
{
    NowPlayingLayoutSettingsView placement;
    // With nothing stored each screen uses the notch, which has its fixed place at the top, so
    // there is nothing to choose.
    EXPECT_FALSE(placement.positionPicker()->isEnabled());
    EXPECT_EQ(placement.positionPicker()->currentText(), "Top");
    // One classic screen is enough to unlock the picker, although the other still uses the notch.
    Keys::nowPlayingTheme().set(
        ThemeDisplayBehavior<NowPlayingTheme>::separate(NowPlayingTheme::classic, NowPlayingTheme::notch));
    test::drainEvents();
    EXPECT_TRUE(placement.positionPicker()->isEnabled());
    placement.positionPicker()->activated(2);
    // The position is stored by its name, not by its index 2 in the picker.
    EXPECT_EQ(defaults.persistentValue("nowPlayingDisplayPosition"), QJsonValue("Top Right"));
    Keys::nowPlayingTheme().set(ThemeDisplayBehavior<NowPlayingTheme>::all(NowPlayingTheme::notch));
    test::drainEvents();
    EXPECT_FALSE(placement.positionPicker()->isEnabled());
}

TEST_F(PagesTest, EachButtonCheckboxWritesOnlyItsBitFromTheStoredValue)
{
    NowPlaying::NotchSettingsView buttons;
    const auto &boxes = buttons.checkboxes();
    // The boxes are in shown order, which is not the order of their bits: from left to right they
    // stand for 8, 4, 1, 2 and 16. The third box is therefore the one ticked by the default value
    // 1.
    ASSERT_EQ(boxes.size(), 5u);
    std::vector<bool> ticked;
    for (BoundToggle *box : boxes)
        ticked.push_back(box->isChecked());
    EXPECT_EQ(ticked, std::vector<bool>({false, false, true, false, false})) << "only Play / Pause";

    // No events are drained between the two clicks, so the view may still hold the old value 1.
    // The first click stores 1 | 8 = 9 and the second 9 | 16 = 25; working from the old value
    // would give 17 and lose the first click.
    boxes[0]->click(); // Rewind 15s
    boxes[4]->click(); // Forward 15s, from the stored value, not the view's copy
    EXPECT_EQ(defaults.persistentValue("nowPlayingNotchThemeButtons"), QJsonValue(25));

    Keys::nowPlayingNotchThemeButtons().set(NotchThemeButton(0x80 | 25)); // a bit of no checkbox
    test::drainEvents();
    // Unticks whichever boxes are on, here those for 8, 1 and 16. The bit 0x80 belongs to none of
    // them and must remain.
    for (BoundToggle *box : boxes)
        if (box->isChecked())
            box->click();
    EXPECT_EQ(defaults.persistentValue("nowPlayingNotchThemeButtons"), QJsonValue(0x80));
    Keys::nowPlayingNotchThemeButtons().set(NotchThemeButton(25));
    test::drainEvents();
    for (BoundToggle *box : boxes)
        if (box->isChecked())
            box->click();
    // The stored 0 differs from having nothing stored, which would bring back the default Play /
    // Pause.
    EXPECT_EQ(defaults.persistentValue("nowPlayingNotchThemeButtons"), QJsonValue(0)) << "nothing prevents none";
}

TEST_F(PagesTest, ClassicSettingsShowTheirDefaultsAndResetOnlyTheScaling)
{
    ClassicSettingsView classic;
    EXPECT_EQ(classic.shapePicker()->currentText(), "Squared");
    EXPECT_EQ(classic.shadowPicker()->currentText(), "No Accent Color");
    EXPECT_FALSE(classic.showControls()->isChecked());
    EXPECT_TRUE(classic.applicationShortcut()->isChecked());
    // The button boxes are there from the start but hidden, since the controls are off by default.
    EXPECT_FALSE(shown(classic.buttons(), &classic));
    EXPECT_EQ(classic.heightSlider()->value(), 55);
    EXPECT_EQ(classic.widthSlider()->value(), 500);
    EXPECT_EQ(classic.heightSlider()->minimum(), 20);
    EXPECT_EQ(classic.heightSlider()->maximum(), 100);
    EXPECT_EQ(classic.widthSlider()->minimum(), 100);
    EXPECT_EQ(classic.widthSlider()->maximum(), 1000);
    EXPECT_EQ(classic.expandedRecorder()->objectName(), "showNowPlayingExpandedByShortcut");

    classic.showControls()->click();
    test::drainEvents();
    EXPECT_TRUE(shown(classic.buttons(), &classic));
    // Next is bit 2, added to the default 1, which gives the 3 expected below.
    classic.buttons()->checkboxes()[3]->click(); // Next
    classic.showControls()->click();
    test::drainEvents();
    EXPECT_FALSE(shown(classic.buttons(), &classic));
    EXPECT_EQ(defaults.persistentValue("nowPlayingNotchThemeButtons"), QJsonValue(3)) << "hiding keeps the buttons";

    classic.heightSlider()->setValue(80);
    classic.widthSlider()->setValue(900);
    // The switch turns the dynamic width off, which stores a constant width. Together with the
    // shape set next, this is a value the reset must leave alone.
    classic.dynamicWidth()->dynamicSwitch()->click(); // a fixed width
    classic.shapePicker()->activated(0);
    EXPECT_EQ(defaults.persistentValue("nowPlayingWindowHeight"), QJsonValue(80.0));
    EXPECT_EQ(defaults.persistentValue("nowPlayingMaxWidth"), QJsonValue(900.0));
    ASSERT_TRUE(defaults.persistentValue("nowPlayingConstantWidth"));
    classic.resetButton()->click();
    // The reset removes the two keys instead of writing 55 and 500. The sliders come back to those
    // numbers because they then show the defaults.
    test::drainEvents();
    EXPECT_FALSE(defaults.persistentValue("nowPlayingWindowHeight"));
    EXPECT_FALSE(defaults.persistentValue("nowPlayingMaxWidth"));
    EXPECT_TRUE(defaults.persistentValue("nowPlayingConstantWidth"));
    EXPECT_EQ(Keys::nowPlayingShape().get(), NowPlayingShape::rounded);
    EXPECT_EQ(classic.heightSlider()->value(), 55);
    EXPECT_EQ(classic.widthSlider()->value(), 500);

    // The slider stops at its maximum of 1000. Moving it to show a setting must not count as an
    // edit, or opening the page would overwrite the stored 5000.
    Keys::nowPlayingMaxWidth().set(5000.0); // written elsewhere, out of range
    test::drainEvents();
    EXPECT_EQ(classic.widthSlider()->value(), 1000);
    EXPECT_EQ(defaults.persistentValue("nowPlayingMaxWidth"), QJsonValue(5000.0)) << "not corrected";
}

TEST_F(PagesTest, TheStyleEditorShowsTheChosenStylesSettings)
{
    // With both flags on, the editor has the settings of the chosen style. With both off, as for
    // the onboarding view further down, it has the music source section instead and no switch for
    // all displays.
    NowPlayingStyleSettingsView style(true, true);
    auto *picker = style.findChild<ScrollablePicker *>("nowPlayingStylePicker");
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->picker()->count(), 2);
    EXPECT_FALSE(picker->picker()->cell(0)->isSelected());
    EXPECT_TRUE(picker->picker()->cell(1)->isSelected()) << "Notch by default";
    EXPECT_TRUE(style.findChild<NowPlaying::NotchSettingsView *>());
    EXPECT_FALSE(style.findChild<ClassicSettingsView *>());
    QWidget *preview = picker->previewArea()->preview();
    ASSERT_TRUE(preview);
    // With this attribute Qt passes mouse events by the preview, so its playback buttons can't be
    // pressed in the settings.
    EXPECT_TRUE(preview->testAttribute(Qt::WA_TransparentForMouseEvents));

    picker->picker()->cell(0)->click(); // Classic
    // The theme is stored as JSON text in a string: the outer case says that one theme holds for
    // all displays, and "_0" carries that theme.
    EXPECT_EQ(defaults.persistentValue("nowPlayingTheme"), QJsonValue(R"({"all":{"_0":{"classic":{}}}})"));
    test::drainEvents();
    // The settings below the picker are exchanged when events are delivered, so they are looked up
    // afresh and not kept from before.
    EXPECT_TRUE(style.findChild<ClassicSettingsView *>());
    NowPlayingLayoutSettingsView placement;
    EXPECT_TRUE(placement.positionPicker()->isEnabled());

    NowPlayingStyleSettingsView onboarding(false, false);
    EXPECT_FALSE(onboarding.findChild<ClassicSettingsView *>());
    EXPECT_FALSE(onboarding.findChild<NowPlaying::NotchSettingsView *>());
    EXPECT_TRUE(onboarding.findChild<MusicSourceSection *>());
    EXPECT_FALSE(onboarding.wrapper()->allDisplaysSwitch());
}

// The picker's preview is the chosen style's real view in edit mode with a
// made-up track; a change in the editor below shows in it at once; it takes
// no keys and follows no player, and the track starts over at its end.
TEST_F(PagesTest, TheStylePreviewIsTheLiveViewOfTheChosenStyle)
{
    // The manual clock has to be in place before any view is built, as the track's time and the
    // panel's springs are driven by it here.
    ManualClockScope clock;
    // Other tests may leave live models behind, so the count is compared with this starting number
    // and not with zero.
    const std::size_t liveModels = NowPlayingModel::liveModelIDs().size();
    // Looks the preview up on each call, because a change of style puts another one in its place.
    // It gives null if there is no picker or if the preview is of another type.
    const auto previewOf = [](NowPlayingStyleSettingsView &style) {
        auto *picker = style.findChild<ScrollablePicker *>("nowPlayingStylePicker");
        return picker ? qobject_cast<NowPlayingStylePreview *>(picker->previewArea()->preview()) : nullptr;
    };

    // Notch (the default): the row below the notch with the track and its buttons.
    NowPlayingStyleSettingsView style(true, true);
    NowPlayingStylePreview *notchPreview = previewOf(style);
    ASSERT_TRUE(notchPreview);
    auto *notch = qobject_cast<NowPlayingNotchView *>(notchPreview->view());
    ASSERT_TRUE(notch);
    EXPECT_EQ(notch->environment().editModeKind, HUDKind::nowPlaying);
    EXPECT_TRUE(notch->shouldShow());
    ASSERT_TRUE(notch->model().nowPlaying());
    EXPECT_TRUE(notch->model().nowPlaying()->title.has_value());
    EXPECT_EQ(notch->rowLayout().content, NotchNowPlaying::Content::row);
    EXPECT_EQ(NowPlayingModel::liveModelIDs().size(), liveModels) << "a preview is not a live model";
    // The width is copied as a number, since the layout it comes from changes with the button
    // settings.
    const double buttons = notch->rowLayout().buttons.width();
    auto *buttonSettings = style.findChild<NowPlaying::NotchSettingsView *>();
    ASSERT_TRUE(buttonSettings);
    buttonSettings->checkboxes().back()->click(); // Forward 15s
    test::drainEvents();
    EXPECT_GT(notch->rowLayout().buttons.width(), buttons) << "the preview follows the button settings";

    const double started = *notch->model().elapsedTime();
    // The two steps make 140 seconds in all. A track that didn't start over would then stand at
    // started + 140, far beyond the limit checked after the second step.
    clock.clock.advance(seconds(100));
    EXPECT_NEAR(*notch->model().elapsedTime(), started + 100, 0.01) << "the track plays on";
    clock.clock.advance(seconds(40));
    EXPECT_LT(*notch->model().elapsedTime(), started + 11) << "and starts over at its end";

    // Classic: the panel in edit mode, sized by the scaling sliders.
    Keys::nowPlayingTheme().set(ThemeDisplayBehavior<NowPlayingTheme>::all(NowPlayingTheme::classic));
    test::drainEvents();
    NowPlayingStylePreview *classicPreview = previewOf(style);
    ASSERT_TRUE(classicPreview);
    auto *classic = qobject_cast<NowPlayingView *>(classicPreview->view());
    ASSERT_TRUE(classic);
    // The preview is in no laid-out window, so it is given a definite area here; the scale and the
    // checks that the panel fits depend on it.
    classicPreview->resize(420, 160);
    EXPECT_TRUE(classic->shouldShow());
    EXPECT_FALSE(classic->panelLayout().panel.isEmpty());
    EXPECT_EQ(classicPreview->viewScale(), 1.0) << "at its real size";
    EXPECT_TRUE(QRectF(classicPreview->rect()).contains(classicPreview->shownRect()));
    EXPECT_EQ(NowPlayingModel::liveModelIDs().size(), liveModels);
    const double height = classic->panelLayout().panel.height();
    auto *classicSettings = style.findChild<ClassicSettingsView *>();
    ASSERT_TRUE(classicSettings);
    classicSettings->heightSlider()->setValue(classicSettings->heightSlider()->maximum());
    test::drainEvents();
    // The new height is a target that the springs approach as the clock moves. Without this step
    // the panel would still have its old height.
    clock.clock.advance(seconds(1)); // the panel grows on its springs
    EXPECT_GT(classic->panelLayout().panel.height(), height) << "the preview follows the scaling";
    EXPECT_LT(classicPreview->viewScale(), 1.0) << "the largest panel is scaled down";
    EXPECT_TRUE(QRectF(classicPreview->rect()).contains(classicPreview->shownRect())) << "and shown whole";
}

// Writing another key (a slider being dragged, a checkbox) must not rebuild
// the editor under the pointer; only a change of the style does.
TEST_F(PagesTest, TheStyleEditorKeepsItsControlsWhileTheyWriteOtherKeys)
{
    Keys::nowPlayingTheme().set(ThemeDisplayBehavior<NowPlayingTheme>::all(NowPlayingTheme::classic));
    NowPlayingStyleSettingsView style(true, true);
    // A QPointer turns null when its object is deleted, so the test can ask whether the editor was
    // rebuilt. A plain pointer would be left dangling.
    QPointer<ClassicSettingsView> classic = style.findChild<ClassicSettingsView *>();
    ASSERT_TRUE(classic);
    QPointer<QSlider> height = classic->heightSlider();
    // The write alone does nothing to the editor yet; a rebuild would happen while the events are
    // drained, which is why the slider is checked right after that and then moved again.
    height->setValue(60);
    test::drainEvents();
    ASSERT_TRUE(height) << "the slider being moved was rebuilt";
    height->setValue(70);
    EXPECT_EQ(defaults.persistentValue("nowPlayingWindowHeight"), QJsonValue(70.0));
    classic->buttons()->checkboxes()[0]->click();
    test::drainEvents();
    EXPECT_TRUE(classic);

    // This is the counterpart: here the old controls must be gone, which also shows that the
    // pointer above would have noticed a rebuild.
    Keys::nowPlayingTheme().set(ThemeDisplayBehavior<NowPlayingTheme>::all(NowPlayingTheme::notch));
    test::drainEvents();
    EXPECT_FALSE(classic) << "a new style rebuilds the editor";
    EXPECT_TRUE(style.findChild<NowPlaying::NotchSettingsView *>());
}
