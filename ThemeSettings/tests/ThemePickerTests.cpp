/*
 * Exercises the picker and a single preview without real time or chance: a manual clock moves only
 * when a test advances it, and random draws come from a script. The fixture's binding reads and
 * writes a plain variable, so a test can check what a click stored apart from what the picker
 * shows. The script's order has to match the draws tick() makes, which vary with the state it is
 * in.
 */
#include "ThemeSettings/ThemesSettingsView.h"

#include "Async/tests/ManualClock.h"
#include "Helpers/OffscreenRender.h"
#include "Helpers/ThemeWidget.h"
#include "OrvaneCore/CoreSettings.h"
#include "TestSupport/TestSupport.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>

using namespace orvane;

namespace {
// Random draws from a script, in order (0.5 once it runs out).
struct ScriptedRandom {
    // Held by pointer so that a test can refill the script after the source has been handed out,
    // and so that all copies of the source draw from one queue.
    std::shared_ptr<std::deque<float>> draws = std::make_shared<std::deque<float>>();
    std::function<float()> source() const
    {
        return [d = draws] {
            if (d->empty())
                return 0.5f;
            const float v = d->front();
            d->pop_front();
            return v;
        };
    }
};

struct PickerTest : ::testing::Test {
    test::TempConfigHome home;
    ManualClock clock;
    ScriptedRandom random;
    Theme chosen = Theme::ios;
    Binding<Theme> binding{[this] { return chosen; }, [this](const Theme &t) { chosen = t; }};

    // The extra symbol follows the three built-in ones, which makes "airpods" index 3 of four.
    PreviewSamples samples() { return {&clock, random.source(), {"airpods"}}; }
};
} // namespace

TEST_F(PickerTest, AClickChoosesAndAPressReleasedOutsideChangesNothing)
{
    ThemesSettingsView picker(binding, true, samples());
    picker.resize(1000, 500);
    // An assertion rather than an expectation, since the loop below indexes four previews.
    ASSERT_EQ(picker.previews().size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(picker.previews()[i]->theme(), allThemes[i]);
    EXPECT_EQ(picker.settingsPage()->property("theme").toString(), "ios");

    QWidget *circular = picker.cell(Theme::circular);
    const QPoint inside = circular->rect().center();
    QTest::mousePress(circular, Qt::LeftButton, {}, inside);
    // The release goes to the cell that was pressed but lies 30 pixels beyond its corner, so only
    // the cell's own bounds check can reject it.
    QTest::mouseRelease(circular, Qt::LeftButton, {}, circular->rect().bottomRight() + QPoint(30, 30));
    EXPECT_EQ(chosen, Theme::ios);
    EXPECT_EQ(picker.selected(), Theme::ios);

    QTest::mouseClick(circular, Qt::LeftButton, {}, inside);
    EXPECT_EQ(chosen, Theme::circular);
    EXPECT_TRUE(circular->property("chosen").toBool());
    EXPECT_FALSE(picker.cell(Theme::ios)->property("chosen").toBool());
    EXPECT_EQ(picker.settingsPage()->property("theme").toString(), "circular");
    // isHidden() reports explicit hiding, so it works although the picker has not been shown;
    // isVisible() would be false either way.
    EXPECT_FALSE(picker.transitionPicker()->isHidden());

    // The Notch theme's page has no transition row.
    QTest::mouseClick(picker.cell(Theme::notch), Qt::LeftButton, {}, inside);
    EXPECT_EQ(chosen, Theme::notch);
    // The row is what gets hidden, not the combo box in it, hence the look at the parent.
    EXPECT_TRUE(picker.transitionPicker()->parentWidget()->isHidden());
    picker.adjustSize();
    renderOffscreen(picker, picker.size(), 1).save(ORVANE_TEST_OUTPUT "/theme-picker.png");
    // A click on the preview itself reaches the cell: the HUD takes no input.
    for (ThemePreview *p : picker.previews())
        EXPECT_TRUE(p->hudView()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(PickerTest, OnboardingShowsThePickerAlone)
{
    ThemesSettingsView picker(binding, false, samples());
    EXPECT_EQ(picker.previews().size(), 4u);
    EXPECT_EQ(picker.settingsPage(), nullptr);
    EXPECT_EQ(picker.transitionPicker(), nullptr);
}

TEST_F(PickerTest, TheMockLoopTicksEverySecondOnlyWhileTheWindowIsActive)
{
    ThemePreview preview(Theme::ios, samples());
    EXPECT_EQ(preview.sampleState().value, 0.6f);
    EXPECT_FALSE(preview.sampleState().isDisabled);
    EXPECT_FALSE(preview.sampleState().altImage);
    *random.draws = {0.1f, 0.5f,  0.3f, // no picture, not disabled, value 0.3
                     0.9f, 0.99f, 0.95f, // a picture (the last symbol), disabled: the value stays
                     0.2f, 0.7f, // no picture; never disabled twice in a row: value 0.7
                     0.1f, 0.1f,  0.25f};

    // Five seconds without activation take nothing from the script, so the first draw is still 0.1
    // below.
    clock.advance(5.0);
    EXPECT_EQ(preview.sampleState().value, 0.6f) << "stands still while the window is not active";
    // Activation ticks at once: 0.3 is there before the clock moves.
    preview.setWindowActive(true);
    EXPECT_EQ(preview.sampleState().value, 0.3f);
    EXPECT_FALSE(preview.sampleState().isDisabled);
    EXPECT_EQ(preview.hudView()->environment().hudValue, 0.3f);

    clock.advance(1.0);
    // The second tick draws 0.9 for a picture, 0.99 for index int(3.96) = 3 and 0.95 for disabled.
    // No value is drawn, so 0.3 stays.
    EXPECT_TRUE(preview.sampleState().isDisabled);
    EXPECT_EQ(preview.sampleState().value, 0.3f);
    EXPECT_EQ(preview.sampleState().altSymbol, "airpods");
    EXPECT_TRUE(preview.hudView()->environment().hudValueDisabled);

    clock.advance(1.0);
    // Coming out of a disabled second takes no draw for it, so this tick uses two: 0.2 and 0.7.
    EXPECT_FALSE(preview.sampleState().isDisabled);
    EXPECT_EQ(preview.sampleState().value, 0.7f);
    EXPECT_TRUE(preview.sampleState().altSymbol.isEmpty());

    preview.setWindowActive(false);
    clock.advance(3.0);
    EXPECT_EQ(preview.sampleState().value, 0.7f) << "stops when the window resigns";
    // The three ticks used 3 + 3 + 2 of the eleven draws; the three left show that nothing ran
    // after the window resigned.
    EXPECT_EQ(random.draws->size(), 3u);
    preview.setWindowActive(true);
    EXPECT_EQ(preview.sampleState().value, 0.25f);
}

TEST_F(PickerTest, ReplayHidesThePreviewsAndShowsThemAgainAfterPointEightSeconds)
{
    ThemesSettingsView picker(binding, true, samples());
    // True only when every preview is shown, so a false result means at least one is hidden.
    auto shown = [&] {
        for (ThemePreview *p : picker.previews())
            if (!p->hudView()->environment().showWindow)
                return false;
        return true;
    };
    EXPECT_TRUE(shown());
    picker.playButton()->click();
    EXPECT_FALSE(shown());
    clock.advance(0.5);
    picker.playButton()->click(); // a second press does not put the first one off
    // The clock now stands at 0.79 s after the first press, just short of its 0.8 s.
    clock.advance(0.29);
    EXPECT_FALSE(shown());
    clock.advance(0.01);
    EXPECT_TRUE(shown());
    // This passes 1.3 s, when the second press's own task runs; the previews must stay shown.
    clock.advance(0.5);
    EXPECT_TRUE(shown());

    // A new transition: fresh previews that come back with it.
    *random.draws = {0.1f, 0.5f, 0.9f};
    // One tick moves this preview to 0.9, so that a return to the initial 0.6 below proves it was
    // built anew.
    picker.previews()[1]->setWindowActive(true);
    EXPECT_EQ(picker.previews()[1]->sampleState().value, 0.9f);
    picker.transitionPicker()->setCurrentIndex(2);
    // Setting the index in code does not emit activated, which stands for a user's choice, so the
    // test emits it.
    emit picker.transitionPicker()->activated(2);
    EXPECT_EQ(Keys::popupTransition().get(), allPopupTransitions[2]);
    ASSERT_EQ(picker.previews().size(), 4u);
    for (ThemePreview *p : picker.previews()) {
        EXPECT_EQ(p->sampleState().value, 0.6f);
        EXPECT_EQ(p->hudView()->environment().windowTransition, allPopupTransitions[2]);
    }
    EXPECT_FALSE(shown());
    clock.advance(0.8);
    EXPECT_TRUE(shown());
}
