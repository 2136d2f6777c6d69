// The onboarding flow, its pages and its window.
#include "Async/tests/ManualClock.h"
#include "Helpers/OffscreenRender.h"
#include "NowPlaying/Settings/NowPlayingSettingsView.h"
#include "Orvane/Onboarding/OnboardingWindow.h"
#include "Orvane/Settings/AppSettings.h"
#include "OrvaneCore/AppActions.h"
#include "OrvaneCore/CoreSettings.h"
#include "Platform/Accessibility/tests/FakeAccessibilityTrust.h"
#include "Platform/Settings/Key.h"
#include "Platform/SettingsOpener/tests/FakeSettingsOpener.h"
#include "TestSupport/TestSupport.h"
#include "ThemeSettings/ThemesSettingsView.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace orvane;

namespace {
// Checks the onboarding flow from its page order up to the window that fades in and out around it.
// OnboardingView moves through the pages, holds Next while a needed permission is missing, and
// records the first launch at the last page. The permissions object reads a fake trust and runs on
// a manual clock, so a test changes the trust and then advances the clock to have it noticed. Both
// are declared before it because it refers to them. Page, editor and window animations are jumped
// to their end instead of being waited for.
struct OnboardingTest : ::testing::Test {
    test::TempConfigHome home;
    ManualClock clock;
    FakeAccessibilityTrust trust{false};
    FakeSettingsOpener opener;
    PermissionsManager permissions{trust, opener, clock};
};
} // namespace

TEST(OnboardingPages, TheFlowGoesForwardOnlyWithItsButtonTitles)
{
    using P = OnboardingPage;
    // Each row holds a page, the page after it and the title of its button. The last row has
    // neither, which is what ends the flow.
    const std::tuple<P, std::optional<P>, std::optional<QString>> table[] = {
        {P::title, P::accessibility, "Get Started"}, {P::accessibility, P::style, "Next"},
        {P::style, P::styleNowPlaying, "Next"},      {P::styleNowPlaying, P::done, "Next"},
        {P::done, std::nullopt, std::nullopt},
    };
    for (const auto &[page, next, title] : table) {
        EXPECT_EQ(nextPage(page), next) << name(page).toStdString();
        EXPECT_EQ(nextButtonTitle(page), title) << name(page).toStdString();
    }
}

TEST_F(OnboardingTest, WalksThePagesHoldsNextForThePermissionAndRecordsTheEnd)
{
    EXPECT_TRUE(shouldShowOnboarding());
    OnboardingView view(permissions);
    EXPECT_EQ(view.size(), QSize(600, 570));
    EXPECT_EQ(view.progress(), OnboardingPage::title);
    EXPECT_TRUE(view.nextButton()->text().startsWith("Get Started"));
    EXPECT_TRUE(view.nextButton()->isEnabled());
    EXPECT_TRUE(qobject_cast<TitleOnboardingView *>(view.page()));
    EXPECT_EQ(view.page()->findChild<QLabel *>("appName")->text(), "Orvane");

    view.nextButton()->click();
    EXPECT_EQ(view.progress(), OnboardingPage::accessibility);
    EXPECT_TRUE(view.nextButton()->text().startsWith("Next"));
    auto *events = qobject_cast<AccessibilityPermissionView *>(view.page());
    ASSERT_TRUE(events);
    EXPECT_FALSE(view.nextButton()->isEnabled()) << "the keyboard without permission";
    trust.setTrusted(true); // granted in the desktop meanwhile
    // Changing the fake is not enough by itself: the permissions object works on this clock, so
    // time has to pass before the button follows.
    clock.advance(0.1);
    EXPECT_TRUE(view.nextButton()->isEnabled());
    // The hold works both ways: permission withdrawn while the page is open disables Next again.
    trust.setTrusted(false);
    clock.advance(0.1);
    EXPECT_FALSE(view.nextButton()->isEnabled());
    // Trust is still false here, so only the change of mode can enable the button.
    events->form()->setSelectedMode(EventMode::system); // both, synced
    test::drainEvents();
    EXPECT_TRUE(view.nextButton()->isEnabled()) << "no keyboard, no permission needed";

    view.nextButton()->click();
    EXPECT_EQ(view.progress(), OnboardingPage::style);
    // Ends the page transition at once, so that the checks below meet the settled page.
    view.pages()->finish();
    auto *styles = qobject_cast<ThemeOnboardingView *>(view.page());
    ASSERT_TRUE(styles);
    EXPECT_EQ(styles->subtitle()->text(), "System HUDs");
    auto *picker = styles->findChild<ThemesSettingsView *>();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->settingsPage(), nullptr) << "the picker alone";
    // Checked at both style steps, since the launch is to be recorded only when the done page is
    // reached.
    EXPECT_FALSE(Keys::hasLaunchedBefore().get());

    view.nextButton()->click();
    EXPECT_EQ(view.progress(), OnboardingPage::styleNowPlaying);
    EXPECT_EQ(view.page(), styles) << "the same page: only its editor moves";
    EXPECT_EQ(styles->subtitle()->text(), "Now Playing");
    // This step leaves the page in place and moves the editor inside it, so it is the editor's
    // transition that has to be finished.
    styles->editor()->finish();
    EXPECT_EQ(styles->editor()->current()->objectName(), "nowPlayingStyleEditor");
    EXPECT_FALSE(Keys::hasLaunchedBefore().get());

    view.nextButton()->click();
    EXPECT_EQ(view.progress(), OnboardingPage::done);
    EXPECT_EQ(SettingsStore::standard().persistentValue("hasLaunchedBefore"), QJsonValue(true));
    EXPECT_FALSE(shouldShowOnboarding());
    EXPECT_TRUE(view.nextButton()->isHidden());
    view.advance(); // nothing after the end
    EXPECT_EQ(view.progress(), OnboardingPage::done);
}

// The now-playing page of a fresh install picks the system-wide source (every
// MPRIS player) without writing it; a source the user stored shows as it is.
// Going through to the end writes no source either.
TEST_F(OnboardingTest, TheNowPlayingPagePreselectsTheSystemWideSource)
{
    // Takes three advances from the title page: accessibility, style, styleNowPlaying. It calls
    // advance() directly because the fixture's trust is false and Next would be disabled on the
    // accessibility page. The view must not be past the target already, as the done page does not
    // advance and the loop would never end.
    const auto sourceOnTheNowPlayingPage = [](OnboardingView &view) -> MusicSourceSection * {
        while (view.progress() != OnboardingPage::styleNowPlaying) {
            view.advance();
            view.pages()->finish();
        }
        auto *styles = qobject_cast<ThemeOnboardingView *>(view.page());
        if (!styles)
            return nullptr;
        styles->editor()->finish();
        return styles->editor()->current()->findChild<MusicSourceSection *>();
    };
    {
        // The inner scope destroys this view before the key changes, so the second view has to
        // start from the stored value.
        OnboardingView view(permissions);
        MusicSourceSection *source = sourceOnTheNowPlayingPage(view);
        ASSERT_TRUE(source);
        EXPECT_TRUE(source->systemWide()->isChecked());
        EXPECT_FALSE(source->specificApps()->isChecked());
        // The view is never shown, so isVisible() would be false for every toggle and prove
        // nothing. isVisibleTo() tells whether the toggle would appear if the section did.
        for (BoundToggle *player : source->playerToggles())
            EXPECT_FALSE(player->isVisibleTo(source)) << "no players to pick for the system-wide source";
        view.advance();
        ASSERT_EQ(view.progress(), OnboardingPage::done);
        // An absent stored value and a false from get() together show that the choice is just the
        // default, not something the flow wrote.
        EXPECT_EQ(SettingsStore::standard().persistentValue("nowPlayingUseScriptingBridge"), std::nullopt);
        EXPECT_FALSE(Keys::nowPlayingUseScriptingBridge().get());
    }
    Keys::nowPlayingUseScriptingBridge().set(true);
    OnboardingView view(permissions);
    MusicSourceSection *source = sourceOnTheNowPlayingPage(view);
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->specificApps()->isChecked()) << "the stored choice stays";
    // The size is asserted before indexing, and the entry is then checked for null before it is
    // used.
    ASSERT_EQ(source->playerNotes().size(), 2u);
    ASSERT_TRUE(source->playerNotes()[0]);
    EXPECT_TRUE(source->playerNotes()[0]->isVisibleTo(source)) << "and the Music app says it is not available";
    EXPECT_EQ(source->playerNotes()[0]->text(), "Not available on Linux");
}

TEST_F(OnboardingTest, TheClosingPageOpensTheSettingsAndKeepsItsLinksToTheBuilds)
{
    int opened = 0;
    // The opener is shared by the whole program and this one refers to a local counter, so it is
    // cleared again before the test returns.
    AppActions::setSettingsOpener([&] { ++opened; });
    DoneOnboardingView done;
    done.exploreSettings()->click();
    EXPECT_EQ(opened, 1);
    AppActions::setSettingsOpener(nullptr);
    EXPECT_TRUE(done.findChild<QWidget *>("LaunchAtLoginToggle"));
    // The default build sets no profile address, so neither link shows.
    EXPECT_TRUE(done.findChild<QPushButton *>("followOnX")->isHidden());
    EXPECT_TRUE(done.findChild<QPushButton *>("followOnMastodon")->isHidden());
    EXPECT_TRUE(done.findChild<QWidget *>("profileLinks")->isHidden()) << "no empty box where they would be";
    // In turn: empty, no scheme, a scheme other than the web's, and a web scheme without a host.
    for (const char *address : {"", "not a url", "ftp://example.org/x", "https://"})
        EXPECT_FALSE(configuredURL(address)) << address;
    EXPECT_EQ(configuredURL("https://mastodon.social/@plovix"), QUrl("https://mastodon.social/@plovix"));
}

TEST_F(OnboardingTest, TheWindowFadesInOnceHasOnlyACloseButtonAndFadesOutBeforeClosing)
{
    // The QPointer turns null when the window is deleted, which is how the end of the closing is
    // seen below.
    QPointer<OnboardingWindow> window = OnboardingWindow::make(permissions);
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "not resizable";
    EXPECT_EQ(window->size(), QSize(600, 570));
    window->setAttribute(Qt::WA_DeleteOnClose);

    window->show();
    ASSERT_TRUE(window->fade());
    EXPECT_EQ(window->fade()->duration(), OnboardingWindow::showDuration);
    // Jumping to the full duration finishes the animation, after which fade() gives null.
    window->fade()->setCurrentTime(OnboardingWindow::showDuration);
    EXPECT_FALSE(window->fade()) << "done";
    window->hide();
    window->show(); // shown before: no second fade
    EXPECT_FALSE(window->fade());

    // The first close() only starts the closing fade; the window stays alive and visible until
    // that has run.
    window->close();
    ASSERT_TRUE(window) << "still there while it fades out";
    ASSERT_TRUE(window->fade());
    EXPECT_TRUE(window->isVisible());
    window->fade()->setCurrentTime(OnboardingWindow::closeDuration);
    test::drainEvents();
    // Deletion on close is deferred to the event loop, so it is awaited rather than checked at
    // once.
    ASSERT_TRUE(test::waitUntil([&] { return !window; }));
}

TEST_F(OnboardingTest, ShowingItAgainBringsTheSameWindowForward)
{
    OnboardingWindow *first = showOnboarding();
    EXPECT_EQ(onboardingWindow(), first);
    EXPECT_EQ(showOnboarding(), first);
    EXPECT_EQ(first->view()->progress(), OnboardingPage::title);
    // The opening fade is finished first, so that the fade reached after close() is the closing
    // one.
    first->fade()->setCurrentTime(OnboardingWindow::showDuration);
    // Made before closing, because the plain pointer dangles once the window is deleted.
    QPointer<OnboardingWindow> gone(first);
    first->close();
    first->fade()->setCurrentTime(OnboardingWindow::closeDuration);
    ASSERT_TRUE(test::waitUntil([&] { return !gone; }));
    // The shared pointer must be cleared with the window, or a later call would return a deleted
    // one.
    EXPECT_EQ(onboardingWindow(), nullptr);
}

// Quitting closes every window first and is called off when one holds its
// close back: the window closes at once then, without its fade.
TEST_F(OnboardingTest, QuittingClosesItWithoutHoldingTheQuitBack)
{
    QPointer<OnboardingWindow> window = showOnboarding();
    QEvent quit(QEvent::Quit);
    // sendEvent() delivers the event before it returns, so the window must already be gone or
    // hidden on the next line.
    QCoreApplication::sendEvent(qApp, &quit);
    // The window may have been deleted by now, so the pointer is tested before it is used.
    EXPECT_FALSE(window && window->isVisible());
    ASSERT_TRUE(test::waitUntil([&] { return !window; }));
}

// The pictures in docs/screenshots/onboarding: ORVANE_ONBOARDING_SCREENSHOT_DIR
// chooses where they go (the build's test output otherwise).
TEST_F(OnboardingTest, ScreenshotsOfEachStep)
{
    QString dir = qEnvironmentVariable("ORVANE_ONBOARDING_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = QDir::temp().filePath("orvane-onboarding-screenshots");
    QDir().mkpath(dir);
    QApplication::setPalette(QApplication::style()->standardPalette());
    // The live previews are pictured at rest.
    ManualClockScope previews;
    OnboardingView view(permissions);
    view.show();
    // In the order of the flow, one name for each page; the loop relies on both having five
    // entries.
    const char *files[] = {"1-welcome.png", "2-event-mode.png", "3-system-huds.png", "4-now-playing.png", "5-all-set.png"};
    for (std::size_t i = 0; i < std::size(files); ++i) {
        // The first picture shows the title page the view starts on, so advancing begins with the
        // second round.
        if (i > 0)
            view.advance();
        view.pages()->finish();
        // Matches in the third and fourth rounds, which share one page. In the fourth only the
        // editor moves, so finishing the page transition alone would picture it midway.
        if (auto *styles = qobject_cast<ThemeOnboardingView *>(view.page()))
            styles->editor()->finish();
        test::drainEvents();
        // The previews run on the manual clock, so 2 seconds pass at once and the drain after it
        // applies the result before the picture is saved.
        previews.clock.advance(seconds(2));
        test::drainEvents();
        EXPECT_TRUE(savePNG(view, QSize(600, 570), 1.0, QDir(dir).filePath(files[i]), view.palette().color(QPalette::Window)))
            << files[i];
    }
}
