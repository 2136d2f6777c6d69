// The settings kit: the per-screen setting editor, the step sizes, the
// dynamic width, the cell picker and the bar-HUD page frame.
#include "OrvaneCore/ControlsSettingsView.h"
#include "OrvaneCore/CoreSettings.h"
#include "OrvaneCore/DynamicWidthSettingsView.h"
#include "OrvaneCore/ScrollablePicker.h"
#include "OrvaneCore/SettingsTab.h"
#include "OrvaneCore/ThemeSettingsWrapper.h"

#include "TestSupport/TestSupport.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <QApplication>
#include <QStyle>

#include <gtest/gtest.h>

using namespace orvane;

namespace {
// The temporary home is declared first so that it exists before the standard store is fetched,
// which keeps these tests on their own settings file.
struct SettingsKitTest : ::testing::Test {
    test::TempConfigHome home;
    SettingsDomain &defaults = SettingsStore::standard();
};

// A stored per-screen setting of plain integers, as a key would keep it.
struct StoredSetting {
    // The controller reads this through an unchecked dereference, so it must hold a value before a
    // controller is made.
    std::optional<ThemeDisplayBehavior<QString>> value;
    // Records writes in order, which lets a test tell "nothing written" from "the same value
    // written again".
    std::vector<ThemeDisplayBehavior<QString>> writes;

    // Both closures capture this, so the StoredSetting must outlive the controller and must not be
    // moved meanwhile.
    ThemeSettingsController<QString> controller()
    {
        return ThemeSettingsController<QString>([this] { return *value; },
                                                [this](const ThemeDisplayBehavior<QString> &v) {
                                                    value = v;
                                                    writes.push_back(v);
                                                });
    }
};
using Behavior = ThemeDisplayBehavior<QString>;
} // namespace

// Each case starts from a stored value, replays a list of user actions on one controller, and
// checks the stored value and the value being edited afterwards.
TEST(ThemeSettingsController, EditsTheValueTheStoredCaseAndTheChosenScreenKindName)
{
    struct Step {
        enum {
            choose,
            edit,
            sync
        } action;
        QString arg; // edit: the value; choose: "notch"/"other"; sync: "on"/"off"
    };
    struct Case {
        const char *name;
        Behavior start;
        // The switch starts on when both screen kinds hold the same value, even if the setting is
        // stored as split.
        bool switchStartsOn;
        // The picker follows the stored form and not the values, so an equal split such as a/a
        // still shows it.
        bool pickerStarts;
        std::vector<Step> steps;
        Behavior end;
        QString editsAtEnd;
    };
    using S = Step;
    // Joining takes the notched value: a/b joined becomes a, and splitting again gives a/a, so b
    // is lost. This holds even when the other screen kind is the chosen one.
    const std::vector<Case> cases = {
        {"joined: no picker, edits the one value",
         Behavior::all("ios"),
         true,
         false,
         {{S::edit, "classic"}},
         Behavior::all("classic"),
         "classic"},
        {"split and different: picker, edits the notched value",
         Behavior::separate("a", "b"),
         false,
         true,
         {{S::edit, "c"}},
         Behavior::separate("c", "b"),
         "c"},
        {"choosing Without Notch edits the other value",
         Behavior::separate("a", "b"),
         false,
         true,
         {{S::choose, "other"}, {S::edit, "d"}},
         Behavior::separate("a", "d"),
         "d"},
        {"split but equal: the switch starts on; off writes the same split",
         Behavior::separate("a", "a"),
         true,
         true,
         {{S::sync, "off"}},
         Behavior::separate("a", "a"),
         "a"},
        {"split but equal: on again joins",
         Behavior::separate("a", "a"),
         true,
         true,
         {{S::sync, "off"}, {S::sync, "on"}},
         Behavior::all("a"),
         "a"},
        {"joining keeps the notched value, splitting again copies it",
         Behavior::separate("a", "b"),
         false,
         true,
         {{S::sync, "on"}, {S::sync, "off"}},
         Behavior::separate("a", "a"),
         "a"},
        {"the chosen kind survives joining and splitting",
         Behavior::separate("a", "b"),
         false,
         true,
         {{S::choose, "other"}, {S::sync, "on"}, {S::sync, "off"}},
         Behavior::separate("a", "a"),
         "a"},
    };
    for (const Case &c : cases) {
        StoredSetting stored{c.start, {}};
        auto controller = stored.controller();
        EXPECT_EQ(controller.syncDisplays(), c.switchStartsOn) << c.name;
        EXPECT_EQ(controller.showsPicker(), c.pickerStarts) << c.name;
        // Editing begins with the notched screen, whatever is stored.
        EXPECT_EQ(controller.option(), ThemeOption::withNotch) << c.name;
        for (const Step &s : c.steps) {
            if (s.action == Step::choose)
                controller.setOption(s.arg == "other" ? ThemeOption::withoutNotch : ThemeOption::withNotch);
            else if (s.action == Step::edit)
                controller.writeEdited(s.arg);
            else
                controller.setSyncDisplays(s.arg == "on");
        }
        EXPECT_EQ(*stored.value, c.end) << c.name;
        EXPECT_EQ(controller.editedValue(), c.editsAtEnd) << c.name;
        // The picker has to agree with the stored form after any sequence of steps, not just at
        // the start.
        EXPECT_EQ(controller.showsPicker(), !c.end.isAll()) << c.name;
    }
}

TEST(ThemeSettingsController, TheSwitchWritesOnlyWhenItChangesAndNotWhenTheSettingChangesElsewhere)
{
    StoredSetting stored{Behavior::all("ios"), {}};
    auto controller = stored.controller();
    controller.setSyncDisplays(true); // already on
    EXPECT_TRUE(stored.writes.empty());
    // Assigned directly, past the controller, so the switch keeps its earlier state while the
    // layout and the edited value are read afresh from the stored setting.
    stored.value = Behavior::separate("x", "y"); // another window split it
    EXPECT_TRUE(controller.syncDisplays());
    EXPECT_TRUE(controller.showsPicker()); // the layout follows the stored case
    EXPECT_EQ(controller.editedValue(), "x");
}

// Walks one wrapper through choosing a screen kind, editing, and joining, and checks after each
// step both the key and the content that was built for it.
TEST_F(SettingsKitTest, TheWrapperShowsThePickerWhileSplitAndItsSwitchOnlyWithAToolbar)
{
    static const Key<Behavior> key("testThemeSetting", Behavior::all("ios"));
    // Split before the wrapper is made, so that it starts out with a picker and with the switch
    // off.
    key.set(Behavior::separate("a", "b"));
    std::vector<QString> contentValues;
    // Called for each build of the content. The recorded values therefore show when it was
    // rebuilt, and the last entry belongs to the content now on display.
    auto content = [&contentValues](Binding<QString> edited, QWidget *parent) -> QWidget * {
        contentValues.push_back(edited.get());
        auto *button = new QPushButton(edited.get(), parent);
        button->setObjectName("content");
        // The binding is captured by copy because the click comes long after this factory has
        // returned.
        QObject::connect(button, &QPushButton::clicked, button, [edited] { edited.set("picked"); });
        return button;
    };
    std::unique_ptr<ThemeSettingsWrapper> wrapper(ThemeSettingsWrapper::make<QString>(key, true, content));
    ASSERT_TRUE(wrapper->picker());
    ASSERT_TRUE(wrapper->allDisplaysSwitch());
    EXPECT_FALSE(wrapper->allDisplaysSwitch()->isChecked());
    EXPECT_EQ(contentValues.back(), "a");

    // Cell 1 stands for the screens without a notch, so the content is rebuilt around the second
    // value, b.
    QTest::mouseClick(wrapper->picker()->cell(1), Qt::LeftButton); // Without Notch
    test::drainEvents();
    EXPECT_EQ(contentValues.back(), "b");
    // The button is looked up again, since choosing the other kind replaced the earlier one. Its
    // click writes to the half without a notch and leaves a alone.
    QTest::mouseClick(wrapper->findChild<QPushButton *>("content"), Qt::LeftButton);
    test::drainEvents();
    EXPECT_EQ(key.get(), Behavior::separate("a", "picked"));

    wrapper->allDisplaysSwitch()->setChecked(true);
    test::drainEvents();
    // Joining keeps the notched a and drops the "picked" value just written.
    EXPECT_EQ(key.get(), Behavior::all("a"));
    EXPECT_FALSE(wrapper->picker()); // joined: content only

    // With the toolbar argument false there is no switch to reach and nothing is offered for the
    // window's toolbar.
    std::unique_ptr<ThemeSettingsWrapper> plain(ThemeSettingsWrapper::make<QString>(key, false, content));
    EXPECT_FALSE(plain->allDisplaysSwitch());
    EXPECT_TRUE(toolbarItems(plain.get()).isEmpty());
}

TEST(StepSizes, PositionsAndLabels)
{
    struct Case {
        float value;
        int regularPosition;
        QString regularLabel;
        int granularPosition;
        QString granularLabel;
    };
    // A regular position p stands for p + 1 percent and a granular one for (p + 1)/128. So 1/16 is
    // 6.25 percent, nearest to 6 at position 5, and exactly 8/128 at position 7. Values off the
    // scale stop at its end: 0.1 is 12.8/128 but sits at granular position 7, while its label
    // still tells the true 10.0%.
    const std::vector<Case> cases = {
        {1.0f / 16, 5, "Take Regular Steps of 6%", 7, "Take Granular Steps of 6.3%"},
        {1.0f / 64, 1, "Take Regular Steps of 2%", 1, "Take Granular Steps of 1.6%"},
        {0.01f, 0, "Take Regular Steps of 1%", 0, "Take Granular Steps of 1.0%"},
        {0.1f, 9, "Take Regular Steps of 10%", 7, "Take Granular Steps of 10.0%"},
        {1.0f / 128, 0, "Take Regular Steps of 1%", 0, "Take Granular Steps of 0.8%"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(StepSizes::regularPosition(c.value), c.regularPosition) << c.value;
        EXPECT_EQ(StepSizes::regularLabel(c.value), c.regularLabel) << c.value;
        EXPECT_EQ(StepSizes::granularPosition(c.value), c.granularPosition) << c.value;
        // The label rounds a half upwards: 6.25 percent reads 6.3%, where printf-style formatting
        // of the same number would commonly give 6.2.
        EXPECT_EQ(StepSizes::granularLabel(c.value), c.granularLabel) << c.value;
    }
    // Every position maps back to itself, and the ends are the keys' ranges.
    for (int p = 0; p < StepSizes::regularPositions; ++p)
        EXPECT_EQ(StepSizes::regularPosition(StepSizes::regularValue(p)), p);
    for (int p = 0; p < StepSizes::granularPositions; ++p)
        EXPECT_EQ(StepSizes::granularPosition(StepSizes::granularValue(p)), p);
    // Hundredths have no exact binary form, so these two need a tolerant comparison. The granular
    // values are multiples of 1/128, which a float holds exactly, and can be compared directly.
    EXPECT_FLOAT_EQ(StepSizes::regularValue(0), 0.01f);
    EXPECT_FLOAT_EQ(StepSizes::regularValue(9), 0.1f);
    EXPECT_EQ(StepSizes::granularValue(0), 1.0f / 128);
    EXPECT_EQ(StepSizes::granularValue(7), 1.0f / 16);
}

// Follows the two step sliders from untouched defaults through a move of each to a reset. Drawing
// must not store anything, so a user who never moves a slider keeps following the defaults.
TEST_F(SettingsKitTest, ControlsShowTheDefaultsMoveWriteAndResetRemovesBothKeys)
{
    ControlsSettingsView view("volume.1", "volume.3");
    EXPECT_EQ(view.regularSlider()->label()->text(), "Take Regular Steps of 6%");
    // The default 0.0625 lies between two positions and is drawn at the nearest, 6 percent.
    EXPECT_EQ(view.regularSlider()->slider()->value(), 5);
    EXPECT_EQ(view.granularSlider()->label()->text(), "Take Granular Steps of 1.6%");
    EXPECT_FALSE(defaults.persistentValue("regularStepSize")); // drawing wrote nothing

    view.regularSlider()->slider()->setValue(9); // dragged to the right end
    test::drainEvents();
    // The stored number is the plain double 0.1 and not a widened float, which would read
    // 0.10000000149 in the file.
    EXPECT_EQ(defaults.persistentValue("regularStepSize"), QJsonValue(0.1));
    EXPECT_EQ(view.regularSlider()->label()->text(), "Take Regular Steps of 10%");
    view.granularSlider()->slider()->setValue(0);
    // Position 0 is 1/128 = 0.0078125. No events are drained first, so the write has to happen
    // while the slider's change is being handled.
    EXPECT_EQ(defaults.persistentValue("granularStepSize"), QJsonValue(0.0078125));

    view.toggleOptions();
    ASSERT_TRUE(view.optionsPopover());
    auto *reset = view.optionsPopover()->findChild<QPushButton *>("resetStepSizes");
    ASSERT_TRUE(reset);
    EXPECT_EQ(reset->text(), "Reset Step Sizes");
    reset->click();
    test::drainEvents();
    // Reset removes the entries and does not write the defaults into the file; the keys then fall
    // back to 0.0625 and 0.015625.
    EXPECT_FALSE(defaults.persistentValue("regularStepSize"));
    EXPECT_FALSE(defaults.persistentValue("granularStepSize"));
    EXPECT_EQ(Keys::regularStepSize().get(), 0.0625f);
    EXPECT_EQ(Keys::granularStepSize().get(), 0.015625f);
    // The open view has to follow the reset as well, returning from position 9 to 5.
    EXPECT_EQ(view.regularSlider()->slider()->value(), 5);
    EXPECT_TRUE(view.optionsPopover()->isVisible()); // the popover stays open
}

TEST_F(SettingsKitTest, ControlsOptionRowsShowTheCallersIconsAndTheSunOnTheLastRow)
{
    ControlsSettingsView view("volume.1", "volume.3");
    view.toggleOptions();
    QFrame *popover = view.optionsPopover();
    ASSERT_TRUE(popover);
    // The caller's icons appear as four low and high pairs, and the sun pair once. The labels are
    // found by object name, which is the icon's name.
    EXPECT_EQ(popover->findChildren<QLabel *>("volume.1").size(), 4);
    EXPECT_EQ(popover->findChildren<QLabel *>("volume.3").size(), 4);
    EXPECT_EQ(popover->findChildren<QLabel *>("sun.min").size(), 1);
    EXPECT_EQ(popover->findChildren<QLabel *>("sun.max").size(), 1);
    // The text comes back with its %1 placeholder unfilled.
    EXPECT_EQ(ControlsSettingsView::optionTexts().first(), "Alt + %1 opens the appropriate settings");
}

// Puts values outside the ranges into the file and checks that they are clamped for drawing but
// left as they are in storage. Setting a slider's position while drawing must not come back as a
// user's change.
TEST_F(SettingsKitTest, StrayStoredValuesAreDrawnAtTheNearerEndAndNeverWrittenBack)
{
    // One value above its range, one below and a duration far past the end, so both ends are
    // covered.
    defaults.setValue("regularStepSize", 0.5);
    defaults.setValue("granularStepSize", -3);
    defaults.setValue("systemHUDVisibilityDuration", 60);
    ControlsSettingsView controls("volume.1", "volume.3");
    bool enabled = true;
    Alignment position = Alignment::bottom();
    SettingsTab tab(BarHUDKind::volume, {[&] { return enabled; }, [&](const bool &v) { enabled = v; }},
                    {[&] { return position; }, [&](const Alignment &a) { position = a; }}, nullptr);
    test::drainEvents();
    EXPECT_EQ(controls.regularSlider()->slider()->value(), 9);
    // The label goes with the clamped position here, so it says 10% and not the stored 50%.
    EXPECT_EQ(controls.regularSlider()->label()->text(), "Take Regular Steps of 10%");
    EXPECT_EQ(controls.granularSlider()->slider()->value(), 0);
    EXPECT_EQ(tab.durationSlider()->slider()->value(), SettingsTabRules::durationPositions - 1);
    // The last duration position is 5 seconds, far from the stored 60.
    EXPECT_EQ(tab.durationSlider()->label()->text(), "Hide HUD after 5.00 seconds");
    EXPECT_EQ(defaults.persistentValue("regularStepSize"), QJsonValue(0.5));
    EXPECT_EQ(defaults.persistentValue("granularStepSize"), QJsonValue(-3));
    EXPECT_EQ(defaults.persistentValue("systemHUDVisibilityDuration"), QJsonValue(60));
}

TEST(SettingsTabRules, TheTouchBarRowShowsWhereAnotherSourceHandlesThePagesEvents)
{
    const auto app = ExternalSourceSupport::orvane();
    const auto system = ExternalSourceSupport::system();
    const auto lunar = ExternalSourceSupport::lunar();
    const auto betterDisplay = ExternalSourceSupport::betterDisplay();
    struct Case {
        BarHUDKind kind;
        ExternalSourceSupport audio, brightness;
        bool shown;
    };
    // A page looks just at its own source: volume at the audio one, brightness at the brightness
    // one. The row shows when that source is not Orvane, and the keyboard page has no such source,
    // so it stays hidden even with System for both.
    const std::vector<Case> cases = {
        {BarHUDKind::volume, app, app, false},
        {BarHUDKind::volume, system, app, true},
        {BarHUDKind::volume, lunar, app, true},
        {BarHUDKind::volume, betterDisplay, app, true},
        {BarHUDKind::volume, app, system, false},
        {BarHUDKind::brightness, app, app, false},
        {BarHUDKind::brightness, app, system, true},
        {BarHUDKind::brightness, app, lunar, true},
        {BarHUDKind::brightness, app, betterDisplay, true},
        {BarHUDKind::brightness, system, app, false},
        {BarHUDKind::keyboardBrightness, system, system, false},
        {BarHUDKind::keyboardBrightness, app, app, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SettingsTabRules::showsTouchBarRow(c.kind, c.audio, c.brightness), c.shown)
            << title(c.kind).toStdString() << " " << c.audio.name.toStdString() << " " << c.brightness.name.toStdString();
}

TEST(SettingsTabRules, LabelsAndDurationPositions)
{
    EXPECT_EQ(SettingsTabRules::hideAfterLabel(1.3), "Hide HUD after 1.30 seconds");
    EXPECT_EQ(SettingsTabRules::enableTitle(BarHUDKind::volume), "Enable Volume HUD");
    EXPECT_EQ(SettingsTabRules::enableTitle(BarHUDKind::brightness), "Enable Brightness HUD");
    EXPECT_EQ(SettingsTabRules::enableTitle(BarHUDKind::keyboardBrightness), "Enable Keyboard Brightness HUD");
    // Positions count tenths of a second from 0.5, so 1.3 is (1.3 - 0.5) / 0.1 = 8 and position 45
    // is 0.5 + 4.5 = 5.0.
    EXPECT_EQ(SettingsTabRules::durationPosition(1.3), 8);
    EXPECT_EQ(SettingsTabRules::durationValue(0), 0.5);
    EXPECT_EQ(SettingsTabRules::durationValue(1), 0.6); // stored as 0.6, not 0.6000000000000001
    EXPECT_EQ(SettingsTabRules::durationValue(45), 5.0);
}

namespace {
struct TabFixture : SettingsKitTest {
    bool enabled = true;
    // Differs from the shared position's default, Bottom, so the picker's text tells which of the
    // two it is showing.
    Alignment position = Alignment::top();
    // Counts writes to the page's own position, so a stray write of an equal value is noticed too.
    int positionWrites = 0;
    // Declared last and so destroyed first, while the members its bindings point to are still
    // alive.
    std::unique_ptr<SettingsTab> tab;

    // Built on request and not in a constructor, because the tests differ in page kind and in
    // extra content.
    void make(BarHUDKind kind = BarHUDKind::volume, QWidget *content = nullptr)
    {
        tab = std::make_unique<SettingsTab>(
            kind, Binding<bool>{[this] { return enabled; }, [this](const bool &v) { enabled = v; }},
            Binding<Alignment>{[this] { return position; },
                               [this](const Alignment &a) {
                                   position = a;
                                   ++positionWrites;
                               }},
            content);
    }
    // Imitates a user's choice. Changing a combo box's index from code does not emit activated, so
    // the signal is sent by hand and then the events it leads to are drained.
    void pick(const Alignment &a)
    {
        // Entries are found by the alignment's raw value, the same form in which the shared
        // position is stored.
        const int index = tab->positionPicker()->findData(a.rawValue());
        tab->positionPicker()->setCurrentIndex(index);
        emit tab->positionPicker()->activated(index);
        test::drainEvents();
    }
};
} // namespace

// The picker has two possible targets, and the sync switch decides which. The test picks once in
// each state and checks that the other target stays untouched.
TEST_F(TabFixture, ThePlacementPickerEditsTheSharedPositionWhileSyncedAndThePagesOwnOtherwise)
{
    make();
    EXPECT_TRUE(tab->syncSwitch()->isChecked()); // default: synced
    // The tab is never shown, so visibility is asked relative to it; a plain isVisible would be
    // false throughout.
    EXPECT_TRUE(tab->placementCaption()->isVisibleTo(tab.get()));
    EXPECT_EQ(tab->positionPicker()->currentText(), "Bottom"); // the shared position's default
    pick(Alignment::topTrailing());
    EXPECT_EQ(defaults.persistentValue("syncedDisplayPosition"), QJsonValue("Top Right"));
    // While synced, the page's own position receives no write at all.
    EXPECT_EQ(positionWrites, 0);

    tab->syncSwitch()->setChecked(false);
    test::drainEvents();
    EXPECT_EQ(defaults.persistentValue("syncDisplayPosition"), QJsonValue(false));
    EXPECT_FALSE(tab->placementCaption()->isVisibleTo(tab.get()));
    EXPECT_EQ(tab->positionPicker()->currentText(), "Top"); // the page's own, not copied
    pick(Alignment::leading());
    EXPECT_EQ(position, Alignment::leading());
    EXPECT_EQ(positionWrites, 1);
    // The pick made after unsyncing must not leak into the shared position.
    EXPECT_EQ(defaults.persistentValue("syncedDisplayPosition"), QJsonValue("Top Right"));
}

// Two separate ways of disabling are checked: the HUD switch greys out the page's controls, while
// setDisablePositionPicker affects the placement controls alone.
TEST_F(TabFixture, TheHUDSwitchDisablesEverythingButItselfAndTheWindowCanDisablePlacement)
{
    auto *own = new QCheckBox("own control");
    make(BarHUDKind::keyboardBrightness, own);
    // The enabling switch is handed over as a toolbar item, to be placed by the window.
    const QList<QWidget *> items = toolbarItems(tab.get());
    ASSERT_EQ(items.size(), 1);
    auto *hudSwitch = qobject_cast<QCheckBox *>(items.first());
    ASSERT_EQ(hudSwitch, tab->enableSwitch());
    EXPECT_EQ(hudSwitch->text(), "Enable Keyboard Brightness HUD");
    EXPECT_TRUE(own->isEnabledTo(tab.get()));

    hudSwitch->setChecked(false);
    test::drainEvents();
    EXPECT_FALSE(enabled);
    // Asked relative to the tab, so a disabled container in between counts although the control
    // itself was never disabled.
    EXPECT_FALSE(own->isEnabledTo(tab.get()));
    EXPECT_FALSE(tab->positionPicker()->isEnabledTo(tab.get()));
    // The switch must stay usable, or the HUD could not be turned on again from here.
    EXPECT_TRUE(hudSwitch->isEnabled());
    hudSwitch->setChecked(true);
    EXPECT_TRUE(enabled);

    tab->setDisablePositionPicker(true);
    EXPECT_FALSE(tab->syncSwitch()->isEnabledTo(tab.get()));
    EXPECT_FALSE(tab->positionPicker()->isEnabledTo(tab.get()));
    // Disabling placement leaves the duration slider and the caller's own content usable.
    EXPECT_TRUE(tab->durationSlider()->isEnabledTo(tab.get()));
    EXPECT_TRUE(own->isEnabledTo(tab.get()));
}

// Linux has no Touch Bar: the row stays hidden whichever source handles the
// page's events, and its setting keeps its value.
TEST_F(TabFixture, TheTouchBarRowIsNeverShown)
{
    make(BarHUDKind::volume);
    EXPECT_FALSE(tab->touchBarRow()->isVisibleTo(tab.get()));
    // With Lunar as the audio source, SettingsTabRules would show the row on the volume page, so
    // this is the case that tests the hiding.
    Keys::hideNativeHUDsForAudio().set(ExternalSourceSupport::lunar());
    test::drainEvents();
    EXPECT_FALSE(tab->touchBarRow()->isVisibleTo(tab.get()));
    EXPECT_TRUE(Keys::showHUDOnTouchbarScrubbing().get());
}

TEST_F(TabFixture, TheDurationSliderMovesInTenthsAndRedrawsWhenAnotherProcessWrites)
{
    make();
    EXPECT_EQ(tab->durationSlider()->label()->text(), "Hide HUD after 1.30 seconds");
    // Position 0 is the shortest duration, 0.5 seconds.
    tab->durationSlider()->slider()->setValue(0);
    EXPECT_EQ(defaults.persistentValue("systemHUDVisibilityDuration"), QJsonValue(0.5));

    // Another process writes the file; the watcher picks it up.
    QFile file(home.settingsFile("com.plovix.Orvane"));
    // Truncating replaces the whole file, so the 0.5 just written is gone and 2.5 is the sole
    // entry.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(R"({"systemHUDVisibilityDuration": 2.5})");
    file.close();
    // The change arrives through the file watcher at some later moment, so the test waits for the
    // label and does not expect it at once.
    EXPECT_TRUE(test::waitUntil([&] { return tab->durationSlider()->label()->text() == "Hide HUD after 2.50 seconds"; }));
    // (2.5 - 0.5) / 0.1 = 20.
    EXPECT_EQ(tab->durationSlider()->slider()->value(), 20);
}

TEST_F(SettingsKitTest, DynamicWidthTogglesBetweenNoWidthAndThreeHundred)
{
    // No value means a dynamic width; a number means a fixed one. The switch is on exactly while
    // this is empty.
    std::optional<double> width;
    Alignment alignment = Alignment::leading();
    // The bindings hold references to the two locals above, which therefore have to be declared
    // before the view and outlive it.
    Binding<std::optional<double>> widthBinding{[&] { return width; }, [&](const std::optional<double> &w) { width = w; }};
    DynamicWidthSettingsView view(
        widthBinding, Binding<Alignment>{[&] { return alignment; }, [&](const Alignment &a) { alignment = a; }});
    EXPECT_TRUE(view.dynamicSwitch()->isChecked());
    EXPECT_FALSE(view.widthSlider()->isVisibleTo(&view));

    view.dynamicSwitch()->setChecked(false);
    // Leaving dynamic mode needs some number to start from, and that is 300.
    EXPECT_EQ(width, 300.0);
    EXPECT_TRUE(view.widthSlider()->isVisibleTo(&view));
    EXPECT_EQ(view.widthSlider()->label()->text(), "Fixed width of 300");
    view.widthSlider()->slider()->setValue(0);
    // The slider's ends are 200 and 500, and moving it writes straight through the binding.
    EXPECT_EQ(width, 200.0);
    view.widthSlider()->slider()->setValue(view.widthSlider()->slider()->maximum());
    EXPECT_EQ(width, 500.0);

    ASSERT_TRUE(view.alignmentPicker());
    // Button ids follow the order of the alignments, and 2 is the trailing one.
    view.alignmentPicker()->button(2)->click();
    EXPECT_EQ(alignment, Alignment::trailing());
    EXPECT_EQ(view.alignmentPicker()->button(2)->text(), "Right");

    view.dynamicSwitch()->setChecked(true);
    EXPECT_EQ(width, std::nullopt);
    width = 900; // stored elsewhere, out of range: shown, not corrected
    // The variable was changed without going through the binding, so the view has to be told to
    // read it again.
    view.redraw();
    EXPECT_EQ(view.widthSlider()->label()->text(), "Fixed width of 900");
    EXPECT_EQ(width, 900.0);

    // Without an alignment binding the view has no alignment picker, so callers must check the
    // pointer before using it.
    DynamicWidthSettingsView noAlignment(widthBinding, std::nullopt);
    EXPECT_FALSE(noAlignment.alignmentPicker());
}

TEST(MyPicker, AClickSelectsAPressEndingOutsideDoesNotAndOnlyTheSelectedCellIsFilled)
{
    QString selection = "b";
    const std::vector<QString> items = {"a", "b", "c"};
    std::unique_ptr<MyPicker> picker(MyPicker::make<QString>(
        items, [](const QString &s) { return s.toUpper(); },
        Binding<QString>{[&] { return selection; }, [&](const QString &s) { selection = s; }}));
    // The picker is never shown, so it is given its preferred size by hand before the mouse events
    // are sent to its cells.
    picker->resize(picker->sizeHint());
    EXPECT_EQ(picker->cell(0)->text(), "A");
    EXPECT_FALSE(picker->cell(0)->isSelected());
    EXPECT_TRUE(picker->cell(1)->isSelected());

    QTest::mousePress(picker->cell(2), Qt::LeftButton);
    EXPECT_TRUE(picker->cell(2)->isHeld());
    EXPECT_EQ(picker->cell(2)->targetScale(), 0.9);
    // The point is relative to the cell, so this release falls outside it. The hold and the
    // shrunken scale end, but nothing is selected.
    QTest::mouseRelease(picker->cell(2), Qt::LeftButton, {}, QPoint(-50, -50)); // released outside
    EXPECT_FALSE(picker->cell(2)->isHeld());
    EXPECT_EQ(picker->cell(2)->targetScale(), 1.0);
    EXPECT_EQ(selection, "b");

    QTest::mouseClick(picker->cell(2), Qt::LeftButton);
    EXPECT_EQ(selection, "c");
    EXPECT_TRUE(picker->cell(2)->isSelected());
    EXPECT_FALSE(picker->cell(1)->isSelected());
    QTest::mouseClick(picker->cell(2), Qt::LeftButton); // the selected one again
    // Clicking the selected cell does not clear the selection.
    EXPECT_EQ(selection, "c");
}

TEST(ScrollablePicker, IsTwoHundredHighAndRebuildsThePreviewForANewSelection)
{
    int selection = 1;
    // Logs which selections a preview was built for, so an unneeded rebuild would show up as an
    // extra entry.
    std::vector<int> built;
    std::unique_ptr<ScrollablePicker> picker(ScrollablePicker::make<int>(
        {1, 2}, [](const int &i) { return QString::number(i); },
        [&built](const int &i) {
            built.push_back(i);
            return new QLabel(QString::number(i));
        },
        Binding<int>{[&] { return selection; }, [&](const int &i) { selection = i; }}));
    EXPECT_EQ(picker->height(), 200);
    // The first preview is built together with the picker, before any click.
    EXPECT_EQ(built, std::vector<int>{1});
    // Cells are indexed from 0, so cell 1 is the item 2.
    QTest::mouseClick(picker->picker()->cell(1), Qt::LeftButton);
    EXPECT_EQ(selection, 2);
    EXPECT_EQ(built, (std::vector<int>{1, 2}));
    EXPECT_EQ(qobject_cast<QLabel *>(picker->previewArea()->preview())->text(), "2");

    // No items: an empty row, and still the preview of the selection.
    std::unique_ptr<ScrollablePicker> empty(ScrollablePicker::make<int>(
        {}, [](const int &i) { return QString::number(i); }, [](const int &i) { return new QLabel(QString::number(i)); },
        Binding<int>{[&] { return selection; }, [](const int &) {}}));
    EXPECT_EQ(empty->picker()->count(), 0);
    // The preview comes from the selection, still 2 here, and does not depend on the list of
    // items.
    EXPECT_TRUE(empty->previewArea()->preview());
    EXPECT_FALSE(sonomaWallpaper().isNull());
}

TEST(SettingsViewHelpers, CaptionsBordersAndTheTintedGround)
{
    // An empty caption still adds its (empty) text under the control.
    std::unique_ptr<QWidget> captioned(withCaption(new QCheckBox("Play"), QString()));
    // Captions are found by their object name, so the empty label can be told from the check box's
    // own text.
    const QList<QLabel *> captions = captioned->findChildren<QLabel *>("caption");
    ASSERT_EQ(captions.size(), 1);
    EXPECT_EQ(captions.first()->text(), QString());

    // A border of radius 0 is a plain 1-point rectangle: its corner pixel is inked.
    QImage square(20, 20, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    {
        // The painter must be finished before the pixels are read, hence the inner scope.
        QPainter p(&square);
        // The half-point inset centres a 1-point line on the outermost pixels: it covers 0 to 1
        // and 19 to 20, so it is neither cut off nor smeared over two rows.
        drawWindowBorder(p, QRectF(0.5, 0.5, 19, 19), 0, Qt::black);
    }
    EXPECT_GT(qAlpha(square.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(square.pixel(10, 10)), 0); // the inside is left alone

    // The tinted ground is clipped to a 15-point rounded rectangle.
    VisualEffectView ground(Qt::red);
    ground.resize(60, 60);
    QImage shot(60, 60, QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    ground.render(&shot);
    // The corner pixel lies outside the 15-point arc and stays transparent, while the centre has
    // the full tint.
    EXPECT_EQ(qAlpha(shot.pixel(0, 0)), 0);
    EXPECT_EQ(shot.pixel(30, 30), QColor(Qt::red).rgba());
}

// Captions and explanations read at 4.5 : 1 on the window and on fields, in a
// light and in a dark palette, whatever grey the style picked for them.
TEST(SettingsViewHelpers, SecondaryTextReadsOnWindowAndBase)
{
    // The two ends of the contrast scale: (1 + 0.05) / (0 + 0.05) = 21 for black on white, and 1
    // for a colour on itself.
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(contrastRatio(Qt::white, Qt::white), 1.0, 0.01);
    QPalette light = QApplication::style()->standardPalette();
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    // Too dark on purpose: this grey has a contrast of only about 2.3 on the window and 2.7 on the
    // base colour, so the function has to lighten it to reach 4.5.
    dark.setColor(QPalette::PlaceholderText, QColor(0x60, 0x60, 0x60));
    for (const auto &[name, palette] : {std::pair{"light", light}, std::pair{"dark", dark}}) {
        SCOPED_TRACE(name);
        const QPalette readable = withReadableSecondaryText(palette);
        // The text must reach the ratio on both grounds at once, in the active and the inactive
        // group; the disabled group is not checked.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            for (QPalette::ColorRole ground : {QPalette::Window, QPalette::Base})
                EXPECT_GE(contrastRatio(readable.color(group, QPalette::PlaceholderText), readable.color(group, ground)),
                          4.5);
        // Still secondary: not the main text's colour where a grey reads.
        EXPECT_NE(readable.color(QPalette::PlaceholderText).rgb(), readable.color(QPalette::WindowText).rgb());
    }
}
