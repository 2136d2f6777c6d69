#include "Async/tests/ManualClock.h"
#include "HUDStandIns.h"
#include "ShellTestSupport.h"

#include "Loggable/tests/MemoryLogSink.h"
#include "NowPlaying/Model/NowPlayingSettings.h"
#include "NowPlaying/Views/NowPlayingContentView.h"
#include "Orvane/AppDelegate.h"
#include "Orvane/HUDWindows/HUDWindow.h"
#include "Orvane/HUDWindows/NowPlayingLayer.h"
#include "Orvane/HUDWindows/SingleHUD.h"
#include "Orvane/HUDWindows/WindowEntry.h"
#include "Orvane/HUDWindows/WindowEntryNotch.h"
#include "Orvane/HUDWindows/WindowManagerView.h"
#include "Orvane/Settings/AppSettings.h"
#include "OrvaneCore/CoreSettings.h"
#include "OrvaneCore/FocusFilterManager.h"
#include "OrvaneCore/Hideable.h"
#include "Platform/DistributedCenter/tests/InMemoryDistributedCenter.h"
#include "Platform/Screens/tests/FakeScreenProvider.h"
#include "Platform/WindowShape/CompositingState.h"
#include "Platform/WindowShape/tests/InMemoryCompositingState.h"
#include "TestSupport/TestSupport.h"
#include "ZaverAzo/NotchPanelView.h"

#include <gtest/gtest.h>

using namespace orvane;
using test::screenWith;
using test::StandInComponents;
using test::StandInContainer;
using test::StandInScreenContent;
using test::StandInThemeView;

TEST(SingleHUD, ShouldShowFollowsTheLockTheShowHUDSettingEditModeAndTheFocusFilter)
{
    using L = LockscreenMode;
    struct Row {
        L mode;
        bool locked, shownByVisibility, editMode, focus, expected;
    };
    // Read together, the rows give an order. "Never" refuses first, then a locked screen refuses
    // unless the mode is always. Past those, edit mode shows the HUD; without it the HUD needs
    // both its own visibility and the Focus filter's consent. The third row is unlocked with
    // nothing visible and the filter against it, yet edit mode makes it true.
    const Row rows[] = {
        {L::always, false, true, false, true, true},
        {L::always, false, false, false, true, false}, // nothing to show
        {L::always, false, false, true, false, true}, // positioning shows it, past the Focus filter
        {L::always, false, true, false, false, false}, // the Focus filter hides it
        {L::always, true, true, false, true, true}, // "Always" shows over the lock screen
        {L::automatic, true, true, false, true, false}, // "While unlocked"
        {L::automatic, true, false, true, true, false}, // not even while positioning
        {L::automatic, false, true, false, true, true},
        {L::whenPlayingMedia, true, true, false, true, false},
        {L::never, false, true, false, true, false}, // "Never", ever
        {L::never, false, false, true, true, false},
    };
    for (const auto &r : rows) {
        const SingleHUD::Inputs in{r.mode, r.locked, r.shownByVisibility, r.editMode, r.focus};
        EXPECT_EQ(SingleHUD::shouldShow(in), r.expected)
            << int(r.mode) << r.locked << r.shownByVisibility << r.editMode << r.focus;
    }

    using K = BarHUDKind;
    // The arguments are the HUD's own visibility, whether it is a notch HUD, the kind that has the
    // compact place now and the HUD's own kind. A plain HUD shows when the last two match, so an
    // empty current kind shows none; a notch HUD skips that comparison but still has to be
    // visible.
    EXPECT_TRUE(SingleHUD::isShownByVisibility(true, false, K::volume, K::volume));
    EXPECT_FALSE(SingleHUD::isShownByVisibility(true, false, K::brightness, K::volume));
    EXPECT_FALSE(SingleHUD::isShownByVisibility(true, false, std::nullopt, K::volume));
    EXPECT_TRUE(SingleHUD::isShownByVisibility(true, true, K::brightness, K::volume)); // a notch HUD
    EXPECT_FALSE(SingleHUD::isShownByVisibility(false, true, K::volume, K::volume));
}

TEST(SingleHUD, TheHUDSitsAtItsPositionInsideTheMarginsAndTheCompactInset)
{
    const QRectF screen(0, 0, 1920, 1080);
    const QSizeF hud(200, 40);
    // Insets run top, left, bottom, right: bars has 25 above and 70 below, sides has 60 at the
    // left and 80 at the right.
    const EdgeInsets none, bars{25, 0, 70, 0}, sides{0, 60, 0, 80};
    struct Row {
        Alignment position;
        EdgeInsets insets;
        double inset;
        QRectF expected;
    };
    // At the bottom trailing corner with sides and 5, x is 1920 − 80 − 5 − 200 = 1635 and y is
    // 1080 − 5 − 40 = 1035. At a plain edge the other axis is centred: (1920 − 200) / 2 = 860
    // across or (1080 − 40) / 2 = 520 down.
    const Row rows[] = {
        {Alignment::bottom(), none, 10, {860, 1030, 200, 40}},
        {Alignment::bottom(), bars, 10, {860, 960, 200, 40}}, // the panel's height plus 10 above the edge
        {Alignment::top(), bars, 10, {860, 35, 200, 40}},
        {Alignment::leading(), sides, 0, {60, 520, 200, 40}},
        {Alignment::trailing(), sides, 0, {1640, 520, 200, 40}},
        {Alignment::topLeading(), bars, 10, {10, 35, 200, 40}},
        {Alignment::bottomTrailing(), sides, 5, {1635, 1035, 200, 40}},
        {Alignment::center(), none, 0, {860, 520, 200, 40}},
        // "Center": the HUD's 0.8 guide on the frame's: 0.8 × (1080 − 40) down
        {Alignment::oneQuarterCenter(), none, 0, {860, 832, 200, 40}},
    };
    for (const auto &r : rows)
        EXPECT_EQ(SingleHUD::hudFrame(screen, hud, r.position, r.insets, r.inset), r.expected)
            << r.position.rawValue().toStdString();

    // The first flag is the horizontal axis, the second the vertical. A HUD at the top or bottom
    // ignores side margins and one at the left ignores those above and below, so a dock beside it
    // doesn't shift it off centre; a corner heeds both.
    EXPECT_EQ(SingleHUD::safeAreaIgnoreAxis(Alignment::bottom()), (AxisSet{true, false}));
    EXPECT_EQ(SingleHUD::safeAreaIgnoreAxis(Alignment::top()), (AxisSet{true, false}));
    EXPECT_EQ(SingleHUD::safeAreaIgnoreAxis(Alignment::leading()), (AxisSet{false, true}));
    EXPECT_EQ(SingleHUD::safeAreaIgnoreAxis(Alignment::bottomTrailing()), AxisSet{});
    EXPECT_EQ(SingleHUD::safeAreaIgnoreAxis(Alignment::oneQuarterCenter()), AxisSet{});
}

namespace {

// Screens with HUD windows around hand-made content, as the window creator
// builds them, on fake screens and the manual clock.
class HUDScreens : public ::testing::Test {
protected:
    // Owns the window alone. The other pointers are borrowed: the containers belong to the layers
    // addScreen moves them into, so they must not be used once the screen is gone.
    struct Screen {
        std::unique_ptr<HUDWindow> window;
        StandInScreenContent *content = nullptr;
        std::map<BarHUDKind, BarHUDLayer *> huds;
        std::map<BarHUDKind, StandInContainer *> containers;
    };

    void SetUp() override
    {
        Logger::setSink(logs);
        DistributedCenter::setShared(&center);
        HUDComponents::setShared(&components);
    }
    void TearDown() override
    {
        // The screens go first, while the shared objects are still set, so that windows and layers
        // being destroyed don't meet a cleared centre or factory.
        screensByID.clear();
        HUDComponents::setShared(nullptr);
        DistributedCenter::setShared(nullptr);
        Logger::setSink(nullptr);
    }

    // A window for screen id, with the given bar HUDs in its plain layers.
    Screen &addScreen(DisplayID id, std::vector<BarHUDKind> kinds)
    {
        // std::map keeps its elements in place, so the reference returned for one screen stays
        // valid after a second is added. setScreens must have listed the id before, since the next
        // line dereferences the lookup.
        Screen &s = screensByID[id];
        const ScreenInfo info = *screens.screen(id);
        s.window = std::make_unique<HUDWindow>(screens.desktopRect(info.frame).toRect());
        s.content = new StandInScreenContent;
        auto *root = new WindowManagerView(delegate, s.window.get(), s.content, s.window.get());
        for (BarHUDKind kind : kinds) {
            auto container = std::make_unique<StandInContainer>(kind, id);
            s.containers[kind] = container.get();
            auto *layer = new BarHUDLayer(delegate, std::move(container), new StandInThemeView(Theme::ios));
            s.huds[kind] = layer;
            s.content->addLayer(layer);
        }
        HUDEnvironment env;
        env.screenID = id;
        root->setEnvironment(env);
        s.window->orderFrontRegardless();
        s.window->orderOut();
        s.window->setObjectName(QString::number(id));
        return s;
    }
    // The presenter's decision, not the window's state: a window stays up for a second after its
    // last HUD goes, while this turns false at once.
    static bool shows(const Screen &s, BarHUDKind kind) { return s.huds.at(kind)->presenter()->shouldShow(); }
    static const StandInThemeView *theme(const Screen &s, BarHUDKind kind)
    {
        return static_cast<const StandInThemeView *>(s.huds.at(kind)->presenter()->content());
    }

    // The order of these members matters: the clock comes before the delegate that takes it, and
    // the screens and the compositing state before the scopes that install them. They are
    // destroyed the other way round.
    ManualClockScope time;
    test::TempConfigHome home;
    FakeScreenProvider screens;
    ScreenProviderScope screenScope{screens};
    InMemoryDistributedCenter center;
    StandInComponents components;
    InMemoryCompositingState compositing;
    CompositingStateScope compositingScope{compositing};
    std::shared_ptr<MemoryLogSink> logs = std::make_shared<MemoryLogSink>();
    AppDelegate delegate{time.clock};
    std::map<DisplayID, Screen> screensByID;
};

constexpr DisplayID builtIn = 1, external = 2;

} // namespace

// One compact HUD at a time, across all screens: a new kind hides the
// others at once (not when their timers end), and leaves HUDs of its own
// kind on other screens alone.
TEST_F(HUDScreens, OneCompactHUDAtATimeAcrossTwoScreens)
{
    screens.setScreens({FakeScreenProvider::makeScreen(builtIn, {0, 0, 1920, 1080}, true),
                        FakeScreenProvider::makeScreen(external, {1920, 0, 1920, 1080})});
    Screen &a = addScreen(builtIn, {BarHUDKind::volume, BarHUDKind::brightness});
    Screen &b = addScreen(external, {BarHUDKind::volume, BarHUDKind::brightness});
    using K = BarHUDKind;

    a.containers[K::volume]->setVisible(true);
    EXPECT_EQ(delegate.currentVisibleSmallHUD.get(), K::volume);
    EXPECT_TRUE(shows(a, K::volume));
    EXPECT_TRUE(theme(a, K::volume)->last.showWindow);
    EXPECT_TRUE(a.window->isVisible());
    EXPECT_FALSE(b.window->isVisible());

    b.containers[K::volume]->setVisible(true); // the same kind elsewhere
    EXPECT_TRUE(a.containers[K::volume]->visible);
    EXPECT_TRUE(shows(a, K::volume) && shows(b, K::volume));
    EXPECT_TRUE(b.window->isVisible());

    a.containers[K::brightness]->setVisible(true); // a brightness key
    EXPECT_EQ(delegate.currentVisibleSmallHUD.get(), K::brightness);
    EXPECT_FALSE(a.containers[K::volume]->visible);
    EXPECT_FALSE(b.containers[K::volume]->visible);
    EXPECT_TRUE(shows(a, K::brightness));
    EXPECT_FALSE(shows(a, K::volume));
    EXPECT_FALSE(shows(b, K::volume));

    // One second is how long an empty window stays. The second screen lost its last HUD at the
    // brightness press and closes now; the first still has brightness to show, so the end of its
    // volume HUD must not close it.
    time.clock.advance(1.0);
    EXPECT_TRUE(a.window->isVisible()) << "the brightness HUD keeps its window";
    EXPECT_FALSE(b.window->isVisible()) << "nothing left on the other screen";

    // The brightness HUD's timer ends: its window goes 1 s later.
    a.containers[K::brightness]->setVisible(false);
    time.clock.advance(0.99);
    EXPECT_TRUE(a.window->isVisible());
    // At 0.99 s the close is 0.01 s away. The press has to call it off, or the window would vanish
    // during the 5 s that follow with the volume HUD still in it.
    a.containers[K::volume]->setVisible(true); // a key press inside that second
    time.clock.advance(5.0);
    EXPECT_TRUE(a.window->isVisible());
    EXPECT_TRUE(shows(a, K::volume));
}

TEST_F(HUDScreens, TheLockAndTheShowHUDSettingDecideOverTheLockScreen)
{
    // Visible frames count upwards from the screen's lower edge: 70 is the margin at the bottom
    // and 1080 − 70 − 985 = 25 the one at the top.
    screens.setScreens({screenWith(builtIn, {0, 0, 1920, 1080}, {0, 70, 1920, 985})});
    Screen &a = addScreen(builtIn, {BarHUDKind::volume});
    center.post({ScreenLockNotification::locked, std::nullopt});

    Keys::compactHUDVisibilityMode().set(LockscreenMode::automatic); // "While unlocked"
    // The container turns visible and stays so. From here the setting and edit mode change the
    // answer, and a change to the setting has to take effect without a new key press.
    a.containers[BarHUDKind::volume]->setVisible(true);
    EXPECT_FALSE(shows(a, BarHUDKind::volume));
    EXPECT_FALSE(a.window->isVisible());

    Keys::compactHUDVisibilityMode().set(LockscreenMode::always);
    EXPECT_TRUE(shows(a, BarHUDKind::volume));
    EXPECT_TRUE(a.window->isVisible());
    // Over the lock screen only the top margin counts.
    EXPECT_EQ(theme(a, BarHUDKind::volume)->last.screenSafeAreaInsets, (EdgeInsets{25, 0, 0, 0}));

    Keys::compactHUDVisibilityMode().set(LockscreenMode::never);
    delegate.editMode = HUDKind::volume;
    EXPECT_FALSE(shows(a, BarHUDKind::volume)) << "not even while positioning";
}

TEST_F(HUDScreens, TheFocusFilterHidesAHUDOnlyOutsideEditMode)
{
    screens.setScreens({FakeScreenProvider::makeScreen(builtIn, {0, 0, 1920, 1080})});
    Screen &a = addScreen(builtIn, {BarHUDKind::volume});
    StandInContainer &volume = *a.containers[BarHUDKind::volume];
    volume.set([](StandInContainer &c) {
        c.focusVisibility = false;
        c.visible = true;
    });
    EXPECT_FALSE(shows(a, BarHUDKind::volume));
    delegate.editMode = HUDKind::volume; // positioned in the settings window
    EXPECT_TRUE(shows(a, BarHUDKind::volume));
    // Edit mode lifts the filter just for the kind being positioned, so with brightness in its
    // place the volume HUD is hidden again although its container is still visible.
    delegate.editMode = HUDKind::brightness;
    EXPECT_FALSE(shows(a, BarHUDKind::volume));
}

TEST_F(HUDScreens, OvershootReachesTheThemeOnlyWhileOvershootingIsOn)
{
    screens.setScreens({FakeScreenProvider::makeScreen(builtIn, {0, 0, 1920, 1080})});
    Screen &a = addScreen(builtIn, {BarHUDKind::volume});
    a.containers[BarHUDKind::volume]->set([](StandInContainer &c) {
        c.overshoot = true;
        c.visible = true;
    });
    EXPECT_TRUE(theme(a, BarHUDKind::volume)->last.overshoot);
    Keys::overshooting().set(false);
    // The container still says overshoot; the theme gets it combined with the setting, so turning
    // the setting off clears it in a HUD already on screen.
    EXPECT_FALSE(theme(a, BarHUDKind::volume)->last.overshoot);
    EXPECT_EQ(theme(a, BarHUDKind::volume)->last.windowTransition, Keys::popupTransition().get());
}

namespace {
// A window's shape in its screen's coordinates: the window stands at its
// offset in the screen.
QRegion screenShape(const QRegion &shape, const HUDWindow &window)
{
    return shape.translated(window.offset());
}
} // namespace

// A bottom HUD sits the bottom panel's height plus the compact inset above
// the screen's edge; a side panel does not push it off the screen's centre.
TEST_F(HUDScreens, TheHUDKeepsClearOfBottomPanelsButStaysCentred)
{
    screens.setScreens({screenWith(builtIn, {0, 0, 1920, 1080}, {90, 70, 1830, 985})}); // left dock 90, bottom 70
    Screen &a = addScreen(builtIn, {BarHUDKind::volume});
    a.containers[BarHUDKind::volume]->setVisible(true);
    BarHUDLayer *hud = a.huds[BarHUDKind::volume];
    // That is y = 960, with 10 as the inset's default. Were the left dock counted, x would be 90 +
    // (1830 − 200) / 2 = 905 instead of 860.
    EXPECT_EQ(hud->hudRect(), QRect(860, 1080 - 70 - 10 - 40, 200, 40));
    // The window's shape is the HUD and nothing else.
    EXPECT_EQ(screenShape(a.window->boundingShape(), *a.window), QRegion(860, 960, 200, 40));

    Keys::compactHUDInset().set(20);
    EXPECT_EQ(hud->hudRect(), QRect(860, 1080 - 70 - 20 - 40, 200, 40));
    // Leaves the bottom panel's 70 out while the inset of 20 stays, so y goes from 950 to 1020.
    Keys::ignoreDock().set(true);
    EXPECT_EQ(hud->hudRect(), QRect(860, 1080 - 20 - 40, 200, 40));

    // At the left edge the side dock counts, the bottom one does not.
    Keys::ignoreDock().set(false);
    a.containers[BarHUDKind::volume]->set([](StandInContainer &c) { c.position = Alignment::leading(); });
    EXPECT_EQ(hud->hudRect(), QRect(90 + 20, (1080 - 40) / 2, 200, 40));
}

// The window's shape follows what shows: the HUD while it is shown and
// through its out-transition, nothing after.
TEST_F(HUDScreens, TheWindowIsShapedToTheHUDWhileItShows)
{
    screens.setScreens({FakeScreenProvider::makeScreen(builtIn, {0, 0, 1920, 1080})});
    Screen &a = addScreen(builtIn, {BarHUDKind::volume});
    EXPECT_TRUE(a.window->boundingShape().isEmpty());
    a.containers[BarHUDKind::volume]->setVisible(true);
    EXPECT_EQ(screenShape(a.window->boundingShape(), *a.window), QRegion(860, 1030, 200, 40));
    // The input shape has to match too, or clicks around the HUD would land on this window and not
    // on what lies below.
    EXPECT_EQ(screenShape(a.window->inputShape(), *a.window), QRegion(860, 1030, 200, 40));

    // The theme shrinks: the HUD is placed anew and the shape follows.
    auto *view = const_cast<StandInThemeView *>(theme(a, BarHUDKind::volume));
    view->setHUDSize({100, 20});
    // The new width centres at (1920 − 100) / 2 = 910 and the new height puts y at 1080 − 10 − 20
    // = 1050. The test waits for this, as it does not count on the new place being there when
    // setHUDSize returns.
    ASSERT_TRUE(test::waitUntil([&] { return a.huds[BarHUDKind::volume]->hudRect() == QRect(910, 1050, 100, 20); }));
    EXPECT_EQ(view->geometry().translated(a.window->offset()), QRect(910, 1050, 100, 20)); // the window's one widget for the HUD
    EXPECT_EQ(screenShape(a.window->boundingShape(), *a.window), QRegion(910, 1050, 100, 20));
    view->setHUDSize({200, 40});
    ASSERT_TRUE(test::waitUntil(
        [&] { return screenShape(a.window->boundingShape(), *a.window) == QRegion(860, 1030, 200, 40); }));

    a.containers[BarHUDKind::volume]->setVisible(false);
    time.clock.advance(0.5);
    // Half a second in, the out-transition may still be drawing, and emptying the shape now would
    // cut it off.
    EXPECT_EQ(screenShape(a.window->boundingShape(), *a.window), QRegion(860, 1030, 200, 40));
    time.clock.advance(0.5);
    EXPECT_TRUE(a.window->boundingShape().isEmpty());
    EXPECT_TRUE(a.window->inputShape().isEmpty());
    EXPECT_FALSE(a.window->isVisible());
}

// ---- The per-screen content ----

namespace {
class WindowEntryTest : public HUDScreens {
protected:
    WindowEntry &entry(DisplayID id, bool notch = false)
    {
        // The parent object owns the entry. It is declared after the widget and so destroyed
        // first, taking the entries with it while the widget they were placed on is still there.
        auto *e = new WindowEntry(delegate, components, &parent);
        e->place(&window, QRect(0, 0, 1920, 1080));
        HUDEnvironment env;
        env.screenID = id;
        env.screenHasNotch = notch;
        e->setEnvironment(env);
        return *e;
    }
    QWidget window;
    QObject parent;
};
} // namespace

// Whatever the theme, the screen has its volume layer, and with it the
// model that takes the keys; the theme only picks the view that draws it.
TEST_F(WindowEntryTest, TheVolumeLayerFollowsTheThemeOfItsKindOfScreen)
{
    screens.setScreens({FakeScreenProvider::makeScreen(builtIn, {0, 0, 1920, 1080})});
    // Circular isn't in this list, which the last step of the test needs.
    components.themes = {Theme::ios, Theme::classic, Theme::notch};
    // The first value is for screens with a notch, the second for the others. Screen 2 counts as
    // notched because entry says so in its environment; setScreens doesn't list it.
    Keys::theme().set(ThemeDisplayBehavior<Theme>::separate(Theme::notch, Theme::ios));
    WindowEntry &plain = entry(builtIn);
    WindowEntry &notched = entry(external, true);
    auto themeOf = [](const WindowEntry &e) {
        return static_cast<StandInThemeView *>(e.volumeLayer()->presenter()->content())->theme;
    };
    ASSERT_TRUE(plain.volumeLayer());
    EXPECT_EQ(plain.resolvedTheme(), Theme::ios);
    EXPECT_EQ(themeOf(plain), Theme::ios);
    // With the notch theme the volume HUD is the notch layer's alone, drawn
    // by the notch theme, with a container made for the notch.
    EXPECT_EQ(notched.resolvedTheme(), Theme::notch);
    EXPECT_FALSE(notched.volumeLayer());
    ASSERT_TRUE(notched.notchLayer()->hud(BarHUDKind::volume));
    EXPECT_EQ(static_cast<StandInThemeView *>(notched.notchLayer()->hud(BarHUDKind::volume)->presenter()->content())->theme,
              Theme::notch);
    EXPECT_FALSE(plain.notchLayer()->hud(BarHUDKind::volume));

    // Another theme: a new view, the same container (and model) in the plain
    // layers; the notched screen's moves out of the notch with a new one.
    StandInContainer *container = components.container(builtIn);
    Keys::theme().set(ThemeDisplayBehavior<Theme>::all(Theme::classic));
    EXPECT_EQ(components.container(builtIn), container);
    // One for the plain screen, one for the notch and a third when the second screen's volume HUD
    // moves to the plain layers. The plain screen adds none, since a new theme replaces its view
    // and keeps the container.
    EXPECT_EQ(components.made, 3);
    EXPECT_EQ(themeOf(plain), Theme::classic);
    ASSERT_TRUE(notched.volumeLayer());
    EXPECT_EQ(themeOf(notched), Theme::classic);
    EXPECT_FALSE(notched.notchLayer()->hud(BarHUDKind::volume));

    // A theme with no view yet: the layer stays, drawing nothing.
    Keys::theme().set(ThemeDisplayBehavior<Theme>::all(Theme::circular));
    ASSERT_TRUE(plain.volumeLayer());
    EXPECT_EQ(plain.volumeLayer()->presenter()->content(), nullptr);
}

TEST_F(WindowEntryTest, TurningTheVolumeHUDOffRemovesItsContainerAndModel)
{
    screens.setScreens({FakeScreenProvider::makeScreen(builtIn, {0, 0, 1920, 1080})});
    WindowEntry &e = entry(builtIn);
    ASSERT_TRUE(e.volumeLayer());
    EXPECT_EQ(components.made, 1);
    // Written by its stored key; the entry reacts before setValue returns, as the next line
    // expects. Off destroys the container instead of hiding it, so the count goes from 1 to 2 when
    // the feature is turned on again.
    SettingsStore::standard().setValue("volumeHudEnabled", QJsonValue(false));
    EXPECT_FALSE(e.volumeLayer());
    SettingsStore::standard().setValue("volumeHudEnabled", QJsonValue(true));
    ASSERT_TRUE(e.volumeLayer());
    EXPECT_EQ(components.made, 2) << "a fresh container and model";
}

TEST_F(WindowEntryTest, WithoutItsScreenOrItsSourceThereIsNothing)
{
    WindowEntry &e = entry(builtIn);
    e.setEnvironment(HUDEnvironment{}); // no screenID
    EXPECT_FALSE(e.volumeLayer());

    struct NoSources : HUDComponents {
        // A factory may return null for a container. The entry must then go without the layer, not
        // keep one around nothing.
        std::unique_ptr<BarHUDContainer> makeContainer(BarHUDKind, DisplayID, bool) override { return nullptr; }
        HUDView *makeThemeView(Theme) override { return nullptr; }
        NowPlayingContentView *makeNowPlayingView(NowPlayingTheme, DisplayID) override { return nullptr; }
    } none;
    WindowEntry bare(delegate, none);
    HUDEnvironment env;
    env.screenID = builtIn;
    bare.setEnvironment(env);
    EXPECT_FALSE(bare.volumeLayer());
}

TEST_F(WindowEntryTest, OneSharedPositionOverridesTheKindsOwn)
{
    screens.setScreens({FakeScreenProvider::makeScreen(builtIn, {0, 0, 1920, 1080})});
    WindowEntry &e = entry(builtIn);
    components.container(builtIn)->set([](StandInContainer &c) { c.position = Alignment::leading(); });
    // The view is fetched once and used to the end, so the settings below have to reach the
    // existing view. The container's own leading position waits unused until sharing is turned
    // off.
    auto *view = static_cast<StandInThemeView *>(e.volumeLayer()->presenter()->content());
    EXPECT_EQ(view->last.displayAlignment, Alignment::bottom()); // synced, at its default
    Keys::syncedDisplayPosition().set(Alignment::top());
    EXPECT_EQ(view->last.displayAlignment, Alignment::top());
    Keys::syncDisplayPosition().set(false);
    EXPECT_EQ(view->last.displayAlignment, Alignment::leading());
}

// Back to front: display brightness, keyboard backlight, volume, each while
// its feature is on; a layer turned on later still draws behind the others.
TEST_F(WindowEntryTest, TheBarHUDLayersStackInTheirOrderEachWhileItsFeatureIsOn)
{
    using K = BarHUDKind;
    screens.setScreens({FakeScreenProvider::makeScreen(builtIn, {0, 0, 1920, 1080})});
    // Listed with volume first, while the layers come out with volume last: the stacking order is
    // the entry's own and not the factory's.
    components.kinds = {K::volume, K::brightness, K::keyboardBrightness};
    Keys::theme().set(ThemeDisplayBehavior<Theme>::all(Theme::classic));
    WindowEntry &e = entry(builtIn);
    EXPECT_EQ(e.layerKinds(), (std::vector<K>{K::brightness, K::keyboardBrightness, K::volume}));

    struct Case {
        const char *key;
        std::vector<K> kinds;
    } cases[] = {
        {"brightnessEnabled", {K::keyboardBrightness, K::volume}},
        {"keyboardBrightnessEnabled", {K::brightness, K::volume}},
        {"volumeHudEnabled", {K::brightness, K::keyboardBrightness}},
    };
    for (const auto &c : cases) {
        SettingsStore::standard().setValue(c.key, QJsonValue(false));
        EXPECT_EQ(e.layerKinds(), c.kinds) << c.key;
        // Turned back on, the layer has to return to its own place. Brightness, for one, comes
        // back at the front of the list and isn't appended after volume. This also restores the
        // state for the next case.
        SettingsStore::standard().setValue(c.key, QJsonValue(true));
        EXPECT_EQ(e.layerKinds(), (std::vector<K>{K::brightness, K::keyboardBrightness, K::volume})) << c.key;
    }
    // The views, as the window holds them: brightness's lowest, volume's on top.
    std::vector<HUDView *> views;
    for (K kind : e.layerKinds()) {
        HUDView *view = e.layer(kind)->presenter()->content();
        ASSERT_TRUE(view);
        // Gives the window its three views in stacking order, since Qt keeps a widget's children
        // from lowest to topmost.
        view->setParent(&window);
        views.push_back(view);
    }
    // Brings brightness above volume, so the child list now reads keyboard, volume, brightness.
    // The rebuild that the next line sets off has to put it back under the others.
    views.front()->raise(); // as if shown last
    Keys::syncDisplayPosition().set(false); // any rebuild
    const auto stacked = window.findChildren<HUDView *>(Qt::FindDirectChildrenOnly);
    EXPECT_EQ(std::vector<HUDView *>(stacked.begin(), stacked.end()), views);

    // Off everywhere: only the (future) notch layer would be left.
    for (const char *key : {"brightnessEnabled", "keyboardBrightnessEnabled", "volumeHudEnabled"})
        SettingsStore::standard().setValue(key, QJsonValue(false));
    EXPECT_TRUE(e.layerKinds().empty());
}

namespace {
// A now-playing view that shows while a test says so.
class StandInNowPlayingView final : public NowPlayingContentView {
public:
    explicit StandInNowPlayingView(NowPlayingTheme theme) : theme(theme) {}
    void setEnvironment(const HUDEnvironment &environment) override { last = environment; }
    WindowVisibilityPreference::Key windowVisibility() const override { return {shows, seconds(1)}; }
    // An invalid size while hidden. With it the notch layer withdraws the size it publishes
    // instead of publishing an empty one.
    QSize contentSize() const override { return shows ? size : QSize(); }
    bool sizeIsMoving() const override { return moving; }
    void setShows(bool on)
    {
        shows = on;
        emit changed();
    }
    void setSize(QSize s)
    {
        size = s;
        emit changed();
    }
    NowPlayingTheme theme;
    bool shows = false;
    QSize size{300, 60};
    bool moving = false;
    HUDEnvironment last;
};

struct NowPlayingComponents : StandInComponents {
    NowPlayingContentView *makeNowPlayingView(NowPlayingTheme theme, DisplayID) override
    {
        auto *view = new StandInNowPlayingView(theme);
        made.push_back(view);
        return view;
    }
    // Hides the base's counter of the same name. The QPointers own nothing and turn null when a
    // view is destroyed; back() is the view made last, which the tests take after building an
    // entry.
    std::vector<QPointer<StandInNowPlayingView>> made;
};

class NotchLayerTest : public WindowEntryTest {
protected:
    void SetUp() override
    {
        WindowEntryTest::SetUp();
        // Replaces the factory the base SetUp has just shared, so this line must follow that call.
        // The inherited TearDown clears either one.
        HUDComponents::setShared(&nowPlaying);
        screens.setScreens({FakeScreenProvider::makeScreen(builtIn, {0, 0, 1920, 1080})});
        nowPlaying.kinds = {BarHUDKind::volume, BarHUDKind::brightness, BarHUDKind::keyboardBrightness};
        nowPlaying.themes = {Theme::ios, Theme::notch};
    }
    // Hides the base's entry, whose first argument is a screen: here entry(true) means a notch,
    // not screen 1. It also passes the factory that can make now-playing views.
    WindowEntry &entry(bool notch = false)
    {
        auto *e = new WindowEntry(delegate, nowPlaying, &parent);
        e->place(&window, QRect(0, 0, 1920, 1080));
        HUDEnvironment env;
        env.screenID = builtIn;
        env.screenHasNotch = notch;
        e->setEnvironment(env);
        return *e;
    }
    static std::vector<BarHUDKind> kinds(const WindowEntryNotch &layer)
    {
        std::vector<BarHUDKind> out;
        for (NotchBarHUDLayer *hud : layer.huds())
            out.push_back(hud->kind());
        return out;
    }
    NowPlayingComponents nowPlaying;
};
} // namespace

TEST_F(NotchLayerTest, WithTheNotchThemeTheBarHUDsAreTheNotchLayersVolumeFirst)
{
    using K = BarHUDKind;
    Keys::theme().set(ThemeDisplayBehavior<Theme>::all(Theme::notch));
    SettingsStore::standard().setValue("nowPlayingEnabled", QJsonValue(false));
    WindowEntry &e = entry();
    EXPECT_TRUE(e.layerKinds().empty()) << "no plain bar layers";
    // Volume comes first here, unlike in the plain stack, where it is last. The screen has no
    // notch of its own; the theme alone moves the bar HUDs into the notch layer.
    EXPECT_EQ(kinds(*e.notchLayer()), (std::vector<K>{K::volume, K::brightness, K::keyboardBrightness}));
    EXPECT_FALSE(e.notchLayer()->nowPlaying());
    EXPECT_TRUE(nowPlaying.made.empty());

    // Theme iOS with the notch style: the notch holds now playing alone.
    Keys::theme().set(ThemeDisplayBehavior<Theme>::all(Theme::ios));
    SettingsStore::standard().setValue("nowPlayingEnabled", QJsonValue(true));
    EXPECT_TRUE(kinds(*e.notchLayer()).empty());
    ASSERT_TRUE(e.notchLayer()->nowPlaying());
    EXPECT_EQ(e.layerKinds(), (std::vector<K>{K::brightness, K::keyboardBrightness, K::volume}));
    EXPECT_FALSE(e.classicNowPlaying());
}

TEST_F(NotchLayerTest, PositioningTheNotchPreviewsEveryNotchHUDUnlessNowPlayingHasTheNotch)
{
    Keys::theme().set(ThemeDisplayBehavior<Theme>::all(Theme::notch));
    SettingsStore::standard().setValue("nowPlayingEnabled", QJsonValue(false));
    WindowEntry &e = entry();
    delegate.editMode = HUDKind::notch;
    HUDEnvironment env;
    env.screenID = builtIn;
    env.editModeKind = HUDKind::notch;
    e.setEnvironment(env);
    auto editMode = [&](BarHUDKind kind) {
        return static_cast<StandInThemeView *>(e.notchLayer()->hud(kind)->presenter()->content())->last.editMode;
    };
    for (BarHUDKind kind : {BarHUDKind::volume, BarHUDKind::brightness, BarHUDKind::keyboardBrightness})
        EXPECT_TRUE(editMode(kind));
    // Now playing takes the notch over, so the preview falls away in the same three HUDs, though
    // edit mode itself hasn't changed.
    SettingsStore::standard().setValue("nowPlayingEnabled", QJsonValue(true));
    for (BarHUDKind kind : {BarHUDKind::volume, BarHUDKind::brightness, BarHUDKind::keyboardBrightness})
        EXPECT_FALSE(editMode(kind)) << "only what the container marks";
}

TEST_F(NotchLayerTest, TheNowPlayingStylePicksTheLayerAndItsViewOpensTheNotch)
{
    Keys::nowPlayingTheme().set(
        ThemeDisplayBehavior<NowPlayingTheme>::separate(NowPlayingTheme::notch, NowPlayingTheme::classic));
    WindowEntry &plain = entry();
    ASSERT_TRUE(plain.classicNowPlaying());
    EXPECT_FALSE(plain.notchLayer()->nowPlaying());
    auto *classic = nowPlaying.made.back().data();
    EXPECT_EQ(classic->theme, NowPlayingTheme::classic);
    EXPECT_TRUE(classic->last.focusFilterAllowed);
    // The filter reaches the view as a flag in its environment and does not remove it: the panel
    // keeps its content. The manager is shared by the whole process, so the value is put back
    // below before the test goes on.
    FocusFilterManager::shared().showNowPlaying = false;
    EXPECT_FALSE(plain.classicNowPlaying()->layer()->content() == nullptr);
    EXPECT_FALSE(
        static_cast<StandInNowPlayingView *>(plain.classicNowPlaying()->layer()->content())->last.focusFilterAllowed);
    FocusFilterManager::shared().showNowPlaying = true;

    WindowEntry &notched = entry(true);
    EXPECT_FALSE(notched.classicNowPlaying());
    ASSERT_TRUE(notched.notchLayer()->nowPlaying());
    auto *inNotch = nowPlaying.made.back().data();
    EXPECT_EQ(inNotch->theme, NowPlayingTheme::notch);
    NotchPanel &panel = notched.notchLayer()->root()->panel();
    // The view is a child of the panel from the start, but the notch stays shut until the view has
    // something to show.
    EXPECT_EQ(panel.childCount(), 1);
    EXPECT_FALSE(panel.show());
    // Shown: the notch opens, and the view publishes its size as the notch's.
    inNotch->setShows(true);
    EXPECT_TRUE(panel.show());
    EXPECT_EQ(notched.notchLayer()->geometryNamespace()->sourceSize("NotchSize"), QSizeF(300, 60));
    inNotch->setShows(false);
    EXPECT_FALSE(panel.show());
    EXPECT_FALSE(notched.notchLayer()->geometryNamespace()->sourceSize("NotchSize"));

    // Another style removes the view, and its model with it.
    Keys::nowPlayingTheme().set(ThemeDisplayBehavior<NowPlayingTheme>::all(NowPlayingTheme::classic));
    EXPECT_FALSE(notched.notchLayer()->nowPlaying());
    EXPECT_TRUE(notched.classicNowPlaying());
}

// The now-playing view's size, moving frame by frame on its own springs,
// is followed by the notch's outline as it is; a size that jumps, the
// outline springs after.
TEST_F(NotchLayerTest, TheNotchOutlineFollowsTheNowPlayingSizeWhileItMoves)
{
    Keys::nowPlayingTheme().set(ThemeDisplayBehavior<NowPlayingTheme>::all(NowPlayingTheme::notch));
    WindowEntry &notched = entry(true);
    StandInNowPlayingView *view = nowPlaying.made.back().data();
    const NotchPanelView &panelView = *notched.notchLayer()->root()->view()->panelView();
    const auto outlineWidth = [&] { return panelView.outline().boundingRect().width(); };
    view->setShows(true);
    // Three seconds let the opening spring come to rest; without that, the checks below could not
    // tell its motion from that of a size change.
    time.clock.advance(3);
    ASSERT_FALSE(panelView.isAnimating());

    // Set before the size, because setSize emits changed() and the flag has to be true by then.
    // The outline then reaches its new target at once, with no spring of its own trailing the
    // view's.
    view->moving = true;
    view->setSize({340, 60});
    EXPECT_FALSE(panelView.isAnimating());
    EXPECT_EQ(outlineWidth(), panelView.targetLayout().mask.width());
    view->moving = false;
    view->setSize({300, 60});
    // With moving off, the step from 340 to 300 is a jump: the outline starts at the old width and
    // springs down, so right after the change it is still wider than its target.
    EXPECT_TRUE(panelView.isAnimating());
    EXPECT_GT(outlineWidth(), panelView.targetLayout().mask.width());
}

// The classic panel grows (a player names its track by the file first, then
// by its tags): its window's shape grows with it.
TEST_F(NotchLayerTest, TheWindowFollowsTheClassicPanelAsItGrows)
{
    Keys::nowPlayingTheme().set(ThemeDisplayBehavior<NowPlayingTheme>::all(NowPlayingTheme::classic));
    InMemoryCompositingState compositing;
    HUDWindow hud(QRect(0, 0, 1920, 1080), compositing);
    auto *e = new WindowEntry(delegate, nowPlaying, &parent);
    e->place(&hud, QRect(0, 0, 1920, 1080));
    HUDEnvironment env;
    env.screenID = builtIn;
    e->setEnvironment(env);
    hud.show();
    StandInNowPlayingView *view = nowPlaying.made.back().data();
    view->setShows(true);
    EXPECT_EQ(hud.boundingShape().boundingRect().size(), QSize(300, 60));
    view->setSize({420, 70});
    // A shape still at 300 × 60 would cut the larger panel off.
    EXPECT_EQ(hud.boundingShape().boundingRect().size(), QSize(420, 70));
}
