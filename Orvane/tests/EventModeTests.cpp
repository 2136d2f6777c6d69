// The event-mode form and its rules, the accessibility notice, and the
// onboarding's event-mode page.
#include "Async/tests/ManualClock.h"
#include "Helpers/OffscreenRender.h"
#include "Orvane/Settings/AccessibilityNotice.h"
#include "Orvane/Settings/EventModeForm.h"
#include "OrvaneCore/CoreSettings.h"
#include "OrvaneCore/SettingsViews.h"
#include "Platform/Accessibility/tests/FakeAccessibilityTrust.h"
#include "Platform/KeySource/DesktopKeyHandover.h"
#include "Platform/Settings/Key.h"
#include "Platform/SettingsOpener/tests/FakeSettingsOpener.h"
#include "TestSupport/EnvironmentScope.h"
#include "TestSupport/TestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include <QStyle>

#include <gtest/gtest.h>

using namespace orvane;

namespace {
using S = ExternalSourceSupport;

// Members are built in the order they are declared. home therefore exists before the subscription
// reaches the settings store, and clock, trust and opener exist before permissions, which is
// constructed from them. Permission starts as not granted, so a test that needs it must call
// trust.setTrusted(true) and, in most places, move the clock on.
struct EventModeTest : ::testing::Test {
    test::TempConfigHome home;
    ManualClock clock;
    FakeAccessibilityTrust trust{false};
    FakeSettingsOpener opener;
    PermissionsManager permissions{trust, opener, clock};
    int applied = 0, restarted = 0;
    QStringList written; // source keys in the order they were stored
    // Declared last, so it is destroyed first, while the list its callback appends to still
    // exists. The prefix lets both source keys through and keeps out others a test touches, such
    // as extendedKeyboardSupport.
    Subscription writes = SettingsStore::standard().changedKeys().subscribe([this](const QString &key) {
        if (key.startsWith("hideNativeHUDsFor"))
            written << key;
    });

    // The callbacks just count, so a test can tell how often BetterDisplay would have been set up
    // or restarted. They capture the fixture, so a form given them must not outlive it.
    BetterDisplayActions actions()
    {
        return {[this] { ++applied; }, [this] { ++restarted; }};
    }
    // Sets the starting pair, then empties the log so that it holds just what the test itself
    // causes. This relies on the change notices arriving inside set(); a later one would show up
    // in the cases that expect an empty list.
    void store(const S &audio, const S &brightness)
    {
        Keys::hideNativeHUDsForAudio().set(audio);
        Keys::hideNativeHUDsForBrightness().set(brightness);
        written.clear();
    }
};
} // namespace

TEST(EventModeNames, ModesMapToSourcesAndUnknownNamesAreTheKeyboard)
{
    struct Row {
        EventMode mode;
        const char *description;
        S source;
        bool website;
    };
    const Row rows[] = {
        {EventMode::keyboard, "Keyboard", S::orvane(), false},
        {EventMode::system, "System", S::system(), false},
        {EventMode::lunar, "Lunar", S::lunar(), true},
        {EventMode::betterDisplay, "BetterDisplay", S::betterDisplay(), true},
    };
    // Goes from mode to source and back again, so a source whose name maps to the wrong mode fails
    // here even if each direction looks plausible alone.
    for (const Row &r : rows) {
        EXPECT_EQ(description(r.mode), r.description);
        EXPECT_EQ(source(r.mode), r.source);
        EXPECT_EQ(eventMode(r.source), r.mode);
        EXPECT_EQ(websiteURL(r.mode).has_value(), r.website) << r.description;
        EXPECT_FALSE(explanation(r.mode).isEmpty());
    }
    // Matching is exact: "system" in lower case and "Lunar " with a trailing space are both
    // unknown, and like the empty name they fall back to the keyboard.
    for (const char *name : {"Orvane", "", "system", "Lunar ", "Unknown"})
        EXPECT_EQ(eventMode(S{name}), EventMode::keyboard) << name;
    EXPECT_TRUE(explanation(EventMode::keyboard).contains("**This is the most reliable and recommended method.**"));
}

// A new form takes its starting segment from the stored pair: equal sources mean sync is on and
// the choice applies to both, different ones mean sync is off and brightness is selected. A choice
// then writes the keys of the current segment, and turning sync on makes audio follow brightness.
TEST_F(EventModeTest, AppliesToSelectionAndSyncWriteTheRightKeysInOrder)
{
    struct Case {
        const char *name;
        S audio, brightness;
        AppliesTo initial;
        std::function<void(EventModeForm &)> act;
        S audioAfter, brightnessAfter;
        // The exact log expected, so an extra write, a missing one or a swapped order fails even
        // when the final values are right.
        QStringList written;
        AppliesTo appliesToAfter;
    };
    // For sync on, the pair System and BetterDisplay becomes BetterDisplay twice, yet one key is
    // logged because brightness already holds that value. Turning sync off changes the segment
    // from both to brightness and stores nothing.
    const Case cases[] = {
        {"both Lunar: synced, one choice writes audio then brightness",
         S::lunar(),
         S::lunar(),
         AppliesTo::both,
         [](EventModeForm &f) { f.setSelectedMode(EventMode::system); },
         S::system(),
         S::system(),
         {"hideNativeHUDsForAudio", "hideNativeHUDsForBrightness"},
         AppliesTo::both},
        {"different: brightness alone",
         S::system(),
         S::orvane(),
         AppliesTo::brightness,
         [](EventModeForm &f) { f.setSelectedMode(EventMode::lunar); },
         S::system(),
         S::lunar(),
         {"hideNativeHUDsForBrightness"},
         AppliesTo::brightness},
        {"audio segment writes only audio",
         S::system(),
         S::orvane(),
         AppliesTo::brightness,
         [](EventModeForm &f) {
             // The segment has to be clicked before the mode is chosen. Without the click the form
             // still applies to brightness, and Lunar would land in the other key.
             f.segment(AppliesTo::audio)->click();
             f.setSelectedMode(EventMode::lunar);
         },
         S::lunar(),
         S::orvane(),
         {"hideNativeHUDsForAudio"},
         AppliesTo::audio},
        {"sync on: audio takes the brightness source (brightness holds it already)",
         S::system(),
         S::betterDisplay(),
         AppliesTo::brightness,
         [](EventModeForm &f) { f.syncToggle()->click(); },
         S::betterDisplay(),
         S::betterDisplay(),
         {"hideNativeHUDsForAudio"},
         AppliesTo::both},
        {"sync off writes nothing and leaves brightness",
         S::lunar(),
         S::lunar(),
         AppliesTo::both,
         [](EventModeForm &f) { f.syncToggle()->click(); },
         S::lunar(),
         S::lunar(),
         {},
         AppliesTo::brightness},
        {"an unknown name shows as keyboard and is not rewritten",
         S{"Elsewhere"},
         S{"Elsewhere"},
         AppliesTo::both,
         [](EventModeForm &f) { EXPECT_EQ(f.selectedMode(), EventMode::keyboard); },
         S{"Elsewhere"},
         S{"Elsewhere"},
         {},
         AppliesTo::both},
    };
    for (const Case &c : cases) {
        store(c.audio, c.brightness);
        // Built after store(), since the starting segment comes from the stored values, and gone
        // at the end of the turn, so it cannot react when the next case stores its pair.
        EventModeForm form(permissions, actions());
        EXPECT_EQ(form.appliesTo(), c.initial) << c.name;
        c.act(form);
        // Lets queued work run before the checks, so that a late write, such as one replacing the
        // unknown name, would be caught.
        test::drainEvents();
        EXPECT_EQ(Keys::hideNativeHUDsForAudio().get(), c.audioAfter) << c.name;
        EXPECT_EQ(Keys::hideNativeHUDsForBrightness().get(), c.brightnessAfter) << c.name;
        EXPECT_EQ(written, c.written) << c.name;
        EXPECT_EQ(form.appliesTo(), c.appliesToAfter) << c.name;
    }
}

// Follows the form from a synced pair to a split one, then through the segments and the list,
// checking that the selected row and the section below it change together.
TEST_F(EventModeTest, TheFormShowsTheChosenModeItsSectionAndThePickerState)
{
    store(S::lunar(), S::lunar());
    {
        // The inner block ends this form's life before the second pair is stored, so one form at a
        // time reacts to the keys.
        EventModeForm form(permissions, actions());
        EXPECT_TRUE(form.syncToggle()->isChecked());
        // With sync on there is no single segment to show: brightness is disabled and neither of
        // the two is checked.
        EXPECT_FALSE(form.segment(AppliesTo::brightness)->isEnabled());
        EXPECT_FALSE(form.segment(AppliesTo::brightness)->isChecked());
        EXPECT_FALSE(form.segment(AppliesTo::audio)->isChecked());
        // The row number is the enum's value, so the order of the modes in the list and in
        // EventMode must stay the same.
        EXPECT_EQ(form.list()->currentRow(), int(EventMode::lunar));
        EXPECT_EQ(form.extraSection()->objectName(), "lunarSection");
    }
    store(S::system(), S::orvane());
    EventModeForm form(permissions, actions());
    EXPECT_FALSE(form.syncToggle()->isChecked());
    EXPECT_TRUE(form.segment(AppliesTo::brightness)->isChecked());
    EXPECT_EQ(form.list()->currentRow(), int(EventMode::keyboard));
    ASSERT_EQ(form.extraSection()->objectName(), "keyboardSection");
    auto *row = form.extraSection()->findChild<KeyboardExtraView *>();
    ASSERT_TRUE(row);
    // Permission is still not granted in this fixture, so the row explains the failure rather than
    // saying the keys are held.
    EXPECT_EQ(row->text()->text(), "The media keys could not be taken: another program holds them");
    EXPECT_TRUE(form.extraSection()->findChild<QCheckBox *>("extendedKeyboardSupport")->isChecked());

    form.segment(AppliesTo::audio)->click();
    EXPECT_EQ(form.list()->currentRow(), int(EventMode::system));
    // The system mode has no section of its own, so callers must expect a null pointer here.
    EXPECT_EQ(form.extraSection(), nullptr);
    // Choosing in the list is choosing the mode.
    form.list()->setCurrentRow(int(EventMode::keyboard));
    EXPECT_EQ(Keys::hideNativeHUDsForAudio().get(), S::orvane());
    EXPECT_EQ(form.extraSection()->objectName(), "keyboardSection");
    form.list()->setCurrentRow(int(EventMode::system)); // the section and its toggle go again
    EXPECT_EQ(form.extraSection(), nullptr);
    Keys::extendedKeyboardSupport().set(false);
    test::drainEvents(); // a redraw with the toggle gone must not touch it
}

TEST_F(EventModeTest, BetterDisplayIsAppliedWhenTakenUpAndWarnedAboutWhenGivenUp)
{
    using Step = EventModeRules::BetterDisplayStep;
    // Each row is the (audio, brightness) pair before, the pair after, and the step. What counts
    // is whether either side holds BetterDisplay: none to some applies it, some to none warns. In
    // the fourth row it moves from audio to brightness, so it is held throughout and nothing
    // happens.
    const std::tuple<std::pair<S, S>, std::pair<S, S>, Step> table[] = {
        {{S::system(), S::system()}, {S::system(), S::betterDisplay()}, Step::apply},
        {{S::system(), S::betterDisplay()}, {S::betterDisplay(), S::betterDisplay()}, Step::none},
        {{S::betterDisplay(), S::orvane()}, {S::orvane(), S::orvane()}, Step::warn},
        {{S::betterDisplay(), S::lunar()}, {S::lunar(), S::betterDisplay()}, Step::none},
        {{S::lunar(), S::lunar()}, {S::system(), S::system()}, Step::none},
    };
    for (const auto &[before, after, step] : table)
        EXPECT_EQ(EventModeRules::betterDisplayStep(before, after), step)
            << before.first.name.toStdString() << "," << before.second.name.toStdString();

    store(S::system(), S::system());
    EventModeForm form(permissions, actions());
    // Both sources are System, so the form starts synced. Without this click the next choice would
    // write both keys, and audio would already hold BetterDisplay when its own turn comes below.
    form.syncToggle()->click(); // off: brightness alone
    form.setSelectedMode(EventMode::betterDisplay);
    EXPECT_EQ(applied, 1);
    form.segment(AppliesTo::audio)->click();
    form.setSelectedMode(EventMode::betterDisplay); // already held: nothing more
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(form.betterDisplayWarning(), nullptr);

    // A change made elsewhere counts as well: the warning, and its restart.
    Keys::hideNativeHUDsForAudio().set(S::orvane());
    // After the line above, brightness still holds BetterDisplay and the rule gives no step. This
    // second change is the one that gives it up.
    Keys::hideNativeHUDsForBrightness().set(S::orvane());
    // The warning is looked for after the event loop has run, because the keys were changed behind
    // the form's back.
    test::drainEvents();
    ASSERT_TRUE(form.betterDisplayWarning());
    EXPECT_EQ(form.betterDisplayWarning()->windowTitle(), "Warning");
    EXPECT_TRUE(form.betterDisplayWarning()->text().contains("Dispatch OSD Notifications (On → Off)"));
    form.betterDisplayWarning()->findChild<QPushButton *>("applyAndRestart")->click();
    EXPECT_EQ(restarted, 1);

    // Sync on with audio BetterDisplay and brightness Orvane warns; "I'll do it
    // myself" restarts nothing.
    form.setSelectedMode(EventMode::betterDisplay); // audio segment
    // The pair goes from Orvane twice to BetterDisplay and Orvane, which counts as taking it up
    // anew, so the count rises from 1 to 2.
    EXPECT_EQ(applied, 2);
    // Audio takes the Orvane source from brightness, so the last holder of BetterDisplay is gone
    // and the warning is due. It may appear after the click returns, hence the wait below.
    form.syncToggle()->click();
    EXPECT_EQ(Keys::hideNativeHUDsForAudio().get(), S::orvane());
    ASSERT_TRUE(test::waitUntil([&] { return form.betterDisplayWarning() != nullptr; }));
    form.betterDisplayWarning()->findChild<QPushButton *>("myself")->click();
    EXPECT_EQ(restarted, 1);
}

TEST_F(EventModeTest, NextIsHeldBackOnlyWhileTheKeyboardIsUsedWithoutPermission)
{
    // The columns are audio, brightness, permission granted and whether Next is enabled. One side
    // on the keyboard is enough to hold it back, and permission matters only then: Lunar with
    // BetterDisplay passes without it.
    const std::tuple<S, S, bool, bool> table[] = {
        {S::system(), S::system(), false, true},       {S::orvane(), S::system(), false, false},
        {S::system(), S::orvane(), false, false},      {S::orvane(), S::orvane(), true, true},
        {S::lunar(), S::betterDisplay(), false, true},
    };
    for (const auto &[audio, brightness, granted, next] : table)
        EXPECT_EQ(EventModeRules::nextEnabled({audio, brightness}, granted), next)
            << audio.name.toStdString() << "," << brightness.name.toStdString() << granted;

    store(S::orvane(), S::orvane());
    AccessibilityPermissionView page(permissions, actions());
    QSignalSpy spy(&page, &AccessibilityPermissionView::nextEnabledChanged);
    EXPECT_FALSE(page.nextEnabled());
    trust.setTrusted(true); // granted in the desktop while the page shows
    // A change of trust is noticed when the clock moves on, so a test must advance it after
    // setTrusted() for the page to follow.
    clock.advance(0.1);
    ASSERT_EQ(spy.size(), 1);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    trust.setTrusted(false);
    clock.advance(0.1);
    page.form()->setSelectedMode(EventMode::system); // synced: both leave the keyboard
    test::drainEvents();
    // The three signals in order are true for the grant, false for its loss, and true again once
    // both sources are System, although permission is still missing by then.
    ASSERT_EQ(spy.size(), 3);
    EXPECT_FALSE(spy.at(1).at(0).toBool());
    EXPECT_TRUE(spy.at(2).at(0).toBool());
}

// The same button does two things: without permission it prompts and opens no settings, with
// permission it opens the accessibility pane and leaves the prompt count at 1.
TEST_F(EventModeTest, ManageAsksAgainWithoutPermissionAndOpensTheSettingsWithIt)
{
    KeyboardExtraView row(permissions);
    EXPECT_EQ(row.manageButton()->text(), "Manage...");
    row.manageButton()->click();
    EXPECT_EQ(trust.prompts(), 1);
    EXPECT_TRUE(opener.opened.empty());
    trust.setTrusted(true);
    clock.advance(0.1);
    EXPECT_EQ(row.text()->text(), "Orvane holds the media keys");
    row.manageButton()->click();
    EXPECT_EQ(trust.prompts(), 1);
    EXPECT_EQ(opener.opened, std::vector<SettingsPane>{SettingsPane::accessibility});
}

// The keyboard mode says which desktop's daemon gave the media keys up, for
// as long as it has.
TEST_F(EventModeTest, TheKeyboardRowSaysWhichDesktopHandedTheKeysOver)
{
    KeyboardExtraView row(permissions);
    EXPECT_TRUE(row.handover()->isHidden());
    // The two raw strings join into one JSON record. Its "desktop" value is what the row names,
    // and the row must follow the record at once, as no events are drained before the checks.
    DesktopKeyHandover::record().set(
        R"({"changes":[{"group":"org.mate.SettingsDaemon.plugins.media-keys","key":"volume-up","now":"''",)"
        R"("store":"gsettings","was":"'XF86AudioRaiseVolume'"}],"desktop":"MATE"})");
    EXPECT_FALSE(row.handover()->isHidden());
    EXPECT_EQ(row.handover()->text(),
              "The media keys were handed over from MATE; they go back to it when Orvane "
              "quits or another mode is chosen.");
    DesktopKeyHandover::record().reset();
    EXPECT_TRUE(row.handover()->isHidden());
}

// In a Wayland session the keyboard row says where the keys come from
// instead of failing quietly: the compositor's bindings, or, on a desktop
// without the layer shell, XWayland and the desktop's custom shortcuts.
TEST_F(EventModeTest, TheKeyboardRowSaysWhereTheKeysComeFromInAWaylandSession)
{
    using Session = KeyboardExtraView::KeySession;
    // An X11 session has nothing to explain. The empty text goes with the hidden note checked
    // further down.
    EXPECT_TRUE(KeyboardExtraView::sessionNoteText(Session::x11).isEmpty());
    const QString bindings = KeyboardExtraView::sessionNoteText(Session::waylandBindings);
    EXPECT_TRUE(bindings.contains("\"orvane-key volume-up\"")) << bindings.toStdString();
    EXPECT_TRUE(bindings.contains("sway, Hyprland and river")) << bindings.toStdString();
    const QString throughX = KeyboardExtraView::sessionNoteText(Session::waylandThroughX);
    EXPECT_TRUE(throughX.contains("XWayland") && throughX.contains("\"System\"") && throughX.contains("\"orvane-key volume-up\""))
        << throughX.toStdString();
    // Which road the keys take beside the bindings: the desktop's shortcuts
    // portal, as far as it has come.
    using Portal = PortalKeyRoad::State;
    // Each portal state adds its own wording to the note for the compositor's bindings. The
    // phrases are fragments, so the rest of a sentence can change without breaking the test.
    const struct {
        Portal portal;
        const char *says;
    } roads[] = {{Portal::off, "the compositor's own key bindings hand them"},
                 {Portal::asking, "portal is being asked"},
                 {Portal::bound, "shortcuts portal hands the media keys to Orvane"},
                 {Portal::unavailable, "offers no shortcuts portal, so the bindings are the only way"},
                 {Portal::refused, "did not hand the media keys over"}};
    for (const auto &road : roads) {
        const QString note = KeyboardExtraView::sessionNoteText(Session::waylandBindings, road.portal);
        EXPECT_TRUE(note.contains(road.says)) << note.toStdString();
        // The command to bind stays in the note in every portal state listed, even when the portal
        // has already handed the keys over.
        EXPECT_TRUE(note.contains("\"orvane-key volume-up\"")) << note.toStdString();
    }

    // These tests run on Qt's offscreen platform: a Wayland session's
    // variables make it the desktop without the layer shell.
    test::EnvironmentScope sessionType("XDG_SESSION_TYPE"), waylandDisplay("WAYLAND_DISPLAY");
    // A null pointer means the variable is unset. Either variable is enough by itself to make it a
    // Wayland session, as the last two rows show, and with neither set it counts as X11.
    const struct {
        const char *sessionType, *waylandDisplay;
        Session expected;
    } cases[] = {{"x11", nullptr, Session::x11},
                 {nullptr, nullptr, Session::x11},
                 {"wayland", nullptr, Session::waylandThroughX},
                 {nullptr, "wayland-0", Session::waylandThroughX}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.sessionType ? c.sessionType : "-") + " " + (c.waylandDisplay ? c.waylandDisplay : "-"));
        // Both variables are set or removed on every turn, so no value is left over from the case
        // before. This has to come before the row below is built, which reads the session for its
        // note.
        c.sessionType ? qputenv("XDG_SESSION_TYPE", c.sessionType) : qunsetenv("XDG_SESSION_TYPE");
        c.waylandDisplay ? qputenv("WAYLAND_DISPLAY", c.waylandDisplay) : qunsetenv("WAYLAND_DISPLAY");
        EXPECT_EQ(KeyboardExtraView::currentKeySession(), c.expected);
        KeyboardExtraView row(permissions);
        EXPECT_EQ(row.sessionNote()->isHidden(), c.expected == Session::x11);
        EXPECT_EQ(row.sessionNote()->text(), KeyboardExtraView::sessionNoteText(c.expected));
    }
}

TEST_F(EventModeTest, TheNoticeShowsWhileTheAppHandlesKeysWithoutPermission)
{
    // The columns are granted, audio, brightness, shown and header. The header depends on the
    // sources alone: the first row still names both features although permission keeps the notice
    // hidden.
    const std::tuple<bool, S, S, bool, const char *> table[] = {
        {true, S::orvane(), S::orvane(), false, "Audio, Brightness"},
        {false, S::system(), S::system(), false, ""},
        {false, S::orvane(), S::lunar(), true, "Audio"},
        {false, S::lunar(), S::orvane(), true, "Brightness"},
        {false, S::orvane(), S::orvane(), true, "Audio, Brightness"},
    };
    for (const auto &[granted, audio, brightness, shown, header] : table) {
        EXPECT_EQ(noticeShown(granted, {audio, brightness}), shown);
        EXPECT_EQ(noticeHeader({audio, brightness}), header);
    }

    store(S::orvane(), S::lunar());
    int eventModeOpened = 0;
    NoticeToolbarContent notice([&] { ++eventModeOpened; }, permissions, clock);
    notice.show();
    EXPECT_TRUE(notice.isVisible());
    notice.button()->click();
    // popover() is null while nothing is open, so the pointer itself tells whether a click opened
    // or closed it.
    ASSERT_TRUE(notice.popover());
    EXPECT_EQ(notice.popover()->findChild<FormSection *>("features")->header()->property("text").toString(), "Audio");
    notice.button()->click(); // twice closes it
    EXPECT_FALSE(notice.popover());
    notice.button()->click();
    // Leaving for the event-mode settings closes the popover as well as calling the callback given
    // to the constructor.
    notice.popover()->findChild<QPushButton *>("changeEventMode")->click();
    EXPECT_FALSE(notice.popover());
    EXPECT_EQ(eventModeOpened, 1);

    // Granting tries again; still refused at once: it says why.
    notice.button()->click();
    notice.popover()->findChild<QPushButton *>("grantAccessibilityPermission")->click();
    EXPECT_EQ(trust.prompts(), 1);
    EXPECT_FALSE(notice.popover());
    ASSERT_TRUE(notice.explanation());
    EXPECT_EQ(notice.explanation()->text(), accessibilityRefusalReason());
    notice.explanation()->close();
    // The explanation is checked as gone only after events have run, as closing the window need
    // not clear the pointer at once.
    test::drainEvents();
    EXPECT_FALSE(notice.explanation());

    // The desktop lets it try, and the next grab is refused: it says why too.
    trust.setTrusted(true);
    // Trust has changed but the clock has not moved, so the notice is still there to be clicked.
    // The grant button then picks the permission up itself, and the notice hides without any
    // advance.
    notice.button()->click();
    notice.popover()->findChild<QPushButton *>("grantAccessibilityPermission")->click();
    EXPECT_FALSE(notice.isVisible());
    EXPECT_FALSE(notice.explanation());
    permissions.reportInterceptFailure();
    // The refusal comes 0.1 after the click, which is within the refusal window, so the notice
    // returns together with its explanation.
    clock.advance(0.1);
    EXPECT_TRUE(notice.isVisible());
    ASSERT_TRUE(notice.explanation());
    notice.explanation()->close();
    test::drainEvents();

    // Granted in the desktop: the icon goes by itself; a refusal long after
    // the click is no answer to it.
    trust.setTrusted(true);
    // Moves just past the window measured from the last click on grant. When trust is lost
    // afterwards the notice comes back, but no explanation opens.
    clock.advance(NoticeToolbarContent::refusalWindow + 0.1);
    EXPECT_FALSE(notice.isVisible());
    trust.setTrusted(false);
    clock.advance(0.1);
    EXPECT_TRUE(notice.isVisible());
    EXPECT_FALSE(notice.explanation());
    // Audio is now System and brightness is still Lunar, so no feature uses Orvane's own keys and
    // the notice goes although permission is missing.
    Keys::hideNativeHUDsForAudio().set(S::system());
    test::drainEvents();
    EXPECT_FALSE(notice.isVisible());
}

TEST(AccessibilityRefusal, TheReasonNamesTheSessionOrTheOtherProgram)
{
    // The session type is judged first and without regard to case: Wayland is the reason with or
    // without an X11 display. Otherwise the second argument decides, false giving the missing
    // display and true the other program, even for an empty type.
    EXPECT_TRUE(accessibilityRefusalReason("wayland", true).contains("Wayland"));
    EXPECT_TRUE(accessibilityRefusalReason("Wayland", false).contains("Wayland"));
    EXPECT_TRUE(accessibilityRefusalReason("x11", false).contains("No X11 display"));
    EXPECT_TRUE(accessibilityRefusalReason("x11", true).contains("Another program holds the media keys"));
    EXPECT_TRUE(accessibilityRefusalReason("", true).contains("Another program"));
}

// The picture in docs/screenshots/settings: ORVANE_SCREENSHOT_DIR chooses
// where it goes (the build's test output otherwise).
TEST_F(EventModeTest, ScreenshotOfTheNoticePopover)
{
    QString dir = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR");
    // An unset variable and one set to nothing both read as empty, so both fall back to the
    // temporary directory.
    if (dir.isEmpty())
        dir = QDir::temp().filePath("orvane-settings-screenshots");
    QDir().mkpath(dir);
    store(S::orvane(), S::orvane());
    NoticeToolbarContent notice([] {}, permissions, clock);
    notice.show();
    notice.button()->click();
    ASSERT_TRUE(notice.popover());
    // Lets pending layout work finish, since the picture is sized from the popover's sizeHint()
    // below.
    test::drainEvents();
    QFrame &popover = *notice.popover();
    EXPECT_TRUE(savePNG(popover, popover.sizeHint(), 1.0, QDir(dir).filePath("accessibility-notice.png"),
                        popover.palette().color(QPalette::Window)));
    EXPECT_TRUE(savePNG(*notice.button(), QSize(24, 24), 2.0, QDir(dir).filePath("accessibility-notice-icon.png"),
                        popover.palette().color(QPalette::Window)));
}

// The selected mode's explanation reads on the selection's colour (dark grey
// on saturated blue did not).
TEST(EventModeRows, TheSelectedRowsTextsReadOnTheSelection)
{
    // The style comes from the application object, so one must exist before this test runs, even
    // though it uses no fixture.
    const QPalette standard = withReadableSecondaryText(QApplication::style()->standardPalette());
    const QPalette selected = selectedRowPalette(standard);
    const QColor highlight = standard.color(QPalette::Highlight);
    // 4.5 is the contrast WCAG asks for normal-sized text at level AA. Both the main and the
    // secondary text of the selected row must reach it against the highlight.
    EXPECT_GE(contrastRatio(selected.color(QPalette::WindowText), highlight), 4.5);
    EXPECT_GE(contrastRatio(selected.color(QPalette::PlaceholderText), highlight), 4.5);
    // Keeps the test meaningful: the unadjusted secondary colour has to fall short on the
    // highlight, otherwise selectedRowPalette() would have nothing to prove here. A style whose
    // standard palette already reaches 4.5 makes this line fail.
    EXPECT_LT(contrastRatio(standard.color(QPalette::PlaceholderText), highlight), 4.5) << "as it was";
}
