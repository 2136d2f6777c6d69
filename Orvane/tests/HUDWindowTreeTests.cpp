#include "Async/tests/ManualClock.h"
#include "Helpers/ThemeWidget.h"
#include "KeyManager/KeyManager.h"
#include "Orvane/AppDelegate.h"
#include "Orvane/HUDWindows/HUDComponents.h"
#include "Orvane/HUDWindows/HUDLayers.h"
#include "Orvane/HUDWindows/HUDWindow.h"
#include "Orvane/HUDWindows/WindowEntry.h"
#include "Orvane/HUDWindows/WindowManagerView.h"
#include "OrvaneCore/PermissionsManager.h"
#include "Platform/Accessibility/tests/FakeAccessibilityTrust.h"
#include "Platform/AudioSystem/InMemoryAudioSystem.h"
#include "Platform/DistributedCenter/tests/InMemoryDistributedCenter.h"
#include "Platform/KeySource/tests/FakeKeySource.h"
#include "Platform/Screens/tests/FakeScreenProvider.h"
#include "Platform/Settings/SettingsDomain.h"
#include "Platform/SettingsOpener/tests/FakeSettingsOpener.h"
#include "Platform/SoundPlayer/tests/RecordingSoundPlayer.h"
#include "TestSupport/TestSupport.h"
#include "ThemeSettings/Theme.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <iostream>
#include <vector>

using namespace orvane;

namespace {
// A theme view that records what its single HUD hands it.
class RecordingThemeView : public HUDView {
public:
    void setEnvironment(const HUDEnvironment &environment) override
    {
        ++environments;
        state = hudState(environment);
    }
    void setState(const HUDState &s, const HUDEnvironment &) override
    {
        ++states;
        state = s;
    }

    int environments = 0, states = 0;
    HUDState state;
};

// The app's containers with a recording theme view.
class RecordingComponents : public HUDComponents {
public:
    explicit RecordingComponents(HUDComponents &app) : app(app) {}
    std::unique_ptr<BarHUDContainer> makeContainer(BarHUDKind kind, DisplayID screenID, bool isNotch) override
    {
        return app.makeContainer(kind, screenID, isNotch);
    }
    HUDView *makeThemeView(Theme) override
    {
        auto *view = new RecordingThemeView;
        views.push_back(view);
        return view;
    }
    NowPlayingContentView *makeNowPlayingView(NowPlayingTheme, DisplayID) override { return nullptr; }

    HUDComponents &app;
    std::vector<QPointer<RecordingThemeView>> views;
};
} // namespace

namespace {

// The app's own road on one screen: its HUD window from the window creator,
// the app's components (the volume container over an in-memory output
// device, the iOS-like theme) and a fake keyboard behind the key manager.
class HUDWindowTree : public ::testing::Test {
protected:
    static constexpr DisplayID screen = 1;
    static constexpr MediaKey soundUp = MediaKey::volumeUp;

    void SetUp() override
    {
        screens.setScreens({FakeScreenProvider::makeScreen(screen, QRectF(0, 0, 1920, 1080), true)});
        screens.setMain(screen);
        audio.addDevice(7, {});
        audio.setDefaultOutputDevice(7);
        SoundPlayer::setShared(&sounds);
        DistributedCenter::setShared(&center);
        AudioServices services;
        services.audio = &audio;
        services.keys = &keys;
        services.settingsOpener = &opener;
        services.pairedDevices = [] { return std::vector<Device>{}; };
        services.clock = &time.clock;
        components = std::make_unique<AppHUDComponents>(services);
        HUDComponents::setShared(components.get());
        delegate = std::make_unique<AppDelegate>(time.clock);
        delegate->windowCreator->createWindow(*delegate, *screens.screen(screen));
        window = static_cast<QtWindowCreator &>(*delegate->windowCreator).window(screen);
    }
    void TearDown() override
    {
        delegate.reset();
        HUDComponents::setShared(nullptr);
        DistributedCenter::setShared(nullptr);
        SoundPlayer::setShared(nullptr);
    }

    test::TempConfigHome home;
    ManualClockScope time;
    FakeScreenProvider screens;
    ScreenProviderScope screenScope{screens};
    InMemoryDistributedCenter center;
    InMemoryAudioSystem audio;
    RecordingSoundPlayer sounds;
    FakeSettingsOpener opener;
    FakeAccessibilityTrust trust{true};
    PermissionsManager permissions{trust, opener, time.clock};
    FakeKeyDesk desk;
    KeyManager keys{permissions, desk.factory(), time.clock};
    // Makes the window anew with recording theme views and presses volume
    // up; gives the volume HUD's view.
    RecordingThemeView *expectAVolumeKeyHandsTheRecordingViewTheStateAlone(float above);

    std::unique_ptr<AppHUDComponents> components;
    std::unique_ptr<RecordingComponents> recording;
    std::unique_ptr<AppDelegate> delegate;
    HUDWindow *window = nullptr;
};

// Prints widget and the widgets inside it, one a line, indented by level
// (the window is level 1); gives the deepest level.
int printTree(const QWidget *widget, int level = 1)
{
    std::cout << std::string(2 * (level - 1), ' ') << widget->metaObject()->className();
    if (!widget->objectName().isEmpty())
        std::cout << " \"" << widget->objectName().toStdString() << '"';
    std::cout << (widget->isVisibleTo(widget->window()) || widget->isWindow() ? "" : " (hidden)") << '\n';
    int deepest = level;
    for (const QWidget *child : widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        deepest = std::max(deepest, printTree(child, level + 1));
    return deepest;
}

int levelIn(const QWidget *window, const QWidget *widget)
{
    int level = 1;
    for (const QWidget *w = widget; w && w != window; w = w->parentWidget())
        ++level;
    return level;
}

} // namespace

// Makes the window anew with recording theme views and presses volume up:
// the volume HUD's view takes the new state alone, and no view is handed an
// environment for the key. above: a level the new one is to pass.
RecordingThemeView *HUDWindowTree::expectAVolumeKeyHandsTheRecordingViewTheStateAlone(float above)
{
    const float level = above;
    delegate.reset();
    recording = std::make_unique<RecordingComponents>(*components);
    HUDComponents::setShared(recording.get());
    delegate = std::make_unique<AppDelegate>(time.clock);
    delegate->windowCreator->createWindow(*delegate, *screens.screen(screen));
    window = static_cast<QtWindowCreator &>(*delegate->windowCreator).window(screen);
    EXPECT_TRUE(window);
    if (!window)
        return nullptr;
    test::drainEvents();
    EXPECT_FALSE(recording->views.empty());
    std::vector<int> environmentsBefore;
    for (const auto &view : recording->views)
        environmentsBefore.push_back(view ? view->environments : 0);
    RecordingThemeView *volume = nullptr;
    for (const auto &view : recording->views)
        if (view && view->state.kind == BarHUDKind::volume)
            volume = view;
    EXPECT_TRUE(volume);
    if (!volume)
        return nullptr;
    const int statesBefore = volume->states;
    EXPECT_FALSE(volume->state.shown);

    desk.sendMediaKey(soundUp, true);
    test::drainEvents();
    desk.sendMediaKey(soundUp, false);
    test::drainEvents();
    EXPECT_GT(volume->states, statesBefore);
    EXPECT_FLOAT_EQ(volume->state.value, audio.volume(7).value_or(-1));
    EXPECT_GT(volume->state.value, level);
    EXPECT_TRUE(volume->state.shown);
    EXPECT_TRUE(volume->state.visible);
    for (std::size_t i = 0; i < recording->views.size(); ++i) {
        if (recording->views[i]) {
            EXPECT_EQ(recording->views[i]->environments, environmentsBefore[i]) << "no environment per key";
        }
    }
    return volume;
}

// The widgets of a window showing the volume HUD are the window, one view
// for that HUD and the theme's view (with the theme's own inner view);
// everything that decides and places draws nothing and is no widget, and no
// hidden window stands beside the HUD windows.
TEST_F(HUDWindowTree, TheWindowHoldsOneViewPerVisibleHUDAroundTheThemesView)
{
    ASSERT_TRUE(window);
    ASSERT_TRUE(desk.isRunning());
    desk.sendMediaKey(soundUp, true);
    test::drainEvents();
    desk.sendMediaKey(soundUp, false);
    ASSERT_TRUE(window->isVisible());

    const int deepest = printTree(window);
    EXPECT_LE(deepest, 4);
    const auto *theme = window->findChild<ThemeWidget *>();
    ASSERT_TRUE(theme);
    EXPECT_EQ(levelIn(window, theme), 3);
    const auto views = window->findChildren<HUDView *>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(views.size(), 1) << "one view for the one visible HUD";
    EXPECT_TRUE(views.front()->isVisible());
    EXPECT_EQ(window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).size(), 1);
    EXPECT_EQ(QApplication::topLevelWidgets(), QWidgetList{window});
}

// What decides and places a bar HUD is three parts deep under its window:
// the window's root (its screen, margins, lock and the shared edit mode), the
// screen's content (which HUDs, which theme) and the HUD's layer, which
// decides and hands its theme view the state with a plain call. The window
// asks the app for nothing but the shared state it was made with.
TEST_F(HUDWindowTree, ABarHUDsLayerIsThreePartsBelowItsWindow)
{
    ASSERT_TRUE(window);
    const auto layers = window->findChildren<BarHUDLayer *>();
    ASSERT_FALSE(layers.empty());
    for (const BarHUDLayer *layer : layers) {
        std::vector<std::string> chain;
        for (const QObject *o = layer; o && o != window; o = o->parent())
            chain.push_back(o->metaObject()->className());
        EXPECT_EQ(chain,
                  (std::vector<std::string>{"orvane::BarHUDLayer", "orvane::WindowEntry", "orvane::WindowManagerView"}));
        EXPECT_TRUE(layer->findChildren<QObject *>().empty()) << "nothing under the layer: its decisions are no node";
        ASSERT_TRUE(layer->presenter()->content());
        EXPECT_EQ(layer->presenter()->content()->parentWidget(), window) << "the theme view is the window's child";
    }

    // The window follows the shared edit mode it was made with.
    ASSERT_TRUE(window->findChild<WindowManagerView *>(QString(), Qt::FindDirectChildrenOnly));
    const auto *theme = window->findChild<ThemeWidget *>();
    ASSERT_TRUE(theme);
    EXPECT_FALSE(theme->environment().editMode);
    delegate->editMode = HUDKind::volume;
    test::drainEvents();
    EXPECT_TRUE(theme->environment().editMode);
    EXPECT_TRUE(theme->environment().showWindow) << "the volume HUD shows while it is positioned";
    EXPECT_TRUE(window->isVisible());
    delegate->editMode = std::nullopt;
    test::drainEvents();
    EXPECT_FALSE(theme->environment().editMode);
}

// A volume key reaches the theme view as the HUD state alone: the new level,
// the HUD shown, its kind; the window's entries are not handed down again.
// With the app's own theme view the theme reads the same state, the window's
// entries kept as the window gave them.
TEST_F(HUDWindowTree, AVolumeKeyHandsTheThemeViewTheHUDStateAlone)
{
    ASSERT_TRUE(window);
    ASSERT_TRUE(desk.isRunning());

    // The app's theme view first.
    auto *theme = window->findChild<ThemeWidget *>();
    ASSERT_TRUE(theme);
    const HUDEnvironment before = theme->environment();
    desk.sendMediaKey(soundUp, true);
    test::drainEvents();
    desk.sendMediaKey(soundUp, false);
    test::drainEvents();
    const float level = audio.volume(7).value_or(-1);
    EXPECT_GT(level, 0.5f);
    EXPECT_FLOAT_EQ(theme->environment().hudValue, level);
    EXPECT_TRUE(theme->environment().showWindow);
    EXPECT_TRUE(theme->environment().hudIsVisible);
    EXPECT_EQ(theme->environment().screenID, before.screenID);
    EXPECT_EQ(theme->environment().screenSafeAreaInsets, before.screenSafeAreaInsets);
    EXPECT_TRUE(theme->environment().setHUDValue) << "the callbacks stay";
    EXPECT_EQ(theme->window(), window) << "the view reads its window from its widget";

    // Then a recording one on a fresh window.
    expectAVolumeKeyHandsTheRecordingViewTheStateAlone(level);
    delegate.reset();
}

// In the notch the same: the notch theme's volume view takes the state alone,
// centred under the notch, and keeps the notch's entries.
TEST_F(HUDWindowTree, AVolumeKeyHandsTheNotchThemeViewTheHUDStateAlone)
{
    Keys::theme().set(ThemeDisplayBehavior<Theme>::all(Theme::notch));
    SettingsStore::standard().setValue("nowPlayingEnabled", QJsonValue(false));
    test::drainEvents();
    ASSERT_TRUE(window);
    ASSERT_TRUE(desk.isRunning());

    // The app's notch view first.
    ThemeWidget *theme = nullptr;
    for (QWidget *widget : QApplication::allWidgets())
        if (auto *view = qobject_cast<ThemeWidget *>(widget); view && view->environment().hudKind == BarHUDKind::volume)
            theme = view;
    ASSERT_TRUE(theme);
    const HUDEnvironment before = theme->environment();
    ASSERT_TRUE(before.geometryNamespace);
    desk.sendMediaKey(soundUp, true);
    test::drainEvents();
    desk.sendMediaKey(soundUp, false);
    test::drainEvents();
    const float level = audio.volume(7).value_or(-1);
    EXPECT_GT(level, 0.5f);
    EXPECT_FLOAT_EQ(theme->environment().hudValue, level);
    EXPECT_TRUE(theme->environment().showWindow);
    EXPECT_EQ(theme->environment().displayAlignment, Alignment::center());
    EXPECT_EQ(theme->environment().geometryNamespace, before.geometryNamespace);
    EXPECT_EQ(theme->environment().screenID, before.screenID);
    EXPECT_TRUE(theme->environment().setHUDValue) << "the callbacks stay";

    // Then a recording one on a fresh window.
    RecordingThemeView *volume = expectAVolumeKeyHandsTheRecordingViewTheStateAlone(level);
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->state.alignment, Alignment::center());
    delegate.reset();
}

namespace {
// A view that shows and takes the pointer on one rectangle, laid out over
// the whole window as the HUD views are, and counts what reached it.
class PointerTarget : public HUDView {
public:
    explicit PointerTarget(const QRect &hit) : hit(hit) {}
    void setEnvironment(const HUDEnvironment &) override {}
    QRegion visibleShape(bool) const override { return hit; }

    const QRect hit;
    int presses = 0, entries = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
    void enterEvent(QEnterEvent *) override { ++entries; }
};
} // namespace

// A HUD in front (the volume HUD at the bottom) covers the window as every
// view does, yet the pointer over a HUD behind it (the notch bar at the top)
// reaches that one; where no HUD takes it, none gets it.
TEST(HUDWindowPointer, APointReachesTheViewWhoseInputShapeHoldsItWhateverTheStacking)
{
    HUDWindow window(QRect(0, 0, 800, 600));
    auto *back = new PointerTarget(QRect(300, 0, 200, 80));
    auto *front = new PointerTarget(QRect(300, 500, 200, 60));
    for (PointerTarget *view : {back, front}) {
        view->setParent(&window);
        HUDWindow::markShaped(view);
        HUDWindow::place(view, QRect(0, 0, 800, 600));
        view->show();
    }
    window.updateShape();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const struct {
        QPoint at;
        int backPresses, frontPresses;
    } cases[] = {
        {{400, 40}, 1, 0},
        {{400, 530}, 1, 1},
        {{100, 300}, 1, 1},
    };
    QTest::mouseMove(window.windowHandle(), QPoint(100, 300) - window.offset());
    for (const auto &c : cases) {
        const QPoint inWindow = c.at - window.offset();
        QTest::mouseMove(window.windowHandle(), inWindow);
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, inWindow);
        EXPECT_EQ(back->presses, c.backPresses) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(front->presses, c.frontPresses) << c.at.x() << "," << c.at.y();
    }
    EXPECT_EQ(back->entries, 1);
    EXPECT_EQ(front->entries, 1);
}

namespace {
// A view that may draw within an extent and draws a shape the test sets.
class ExtentView : public HUDView {
public:
    explicit ExtentView(const QRect &extent) : extent(extent) {}
    void setEnvironment(const HUDEnvironment &) override {}
    QRegion visibleShape(bool) const override { return shape; }
    QRect drawExtent() const override { return extent; }

    const QRect extent;
    QRegion shape;
};
} // namespace

// The window covers what its views that draw something may draw: a closed
// notch at the top that draws nothing does not stretch it to a HUD at the
// bottom. Before any draws, it covers them all, in place for the first frame.
TEST(HUDWindowExtent, CoversTheViewsThatDrawSomething)
{
    const QRect notch(300, 0, 200, 80), pill(300, 500, 200, 60);
    const struct {
        const char *name;
        bool notchDraws, pillDraws;
        QRect frame;
    } cases[] = {
        {"the pill alone draws", false, true, pill},
        {"both draw", true, true, notch | pill},
        {"the notch alone draws", true, false, notch},
        {"neither draws yet", false, false, notch | pill},
    };
    for (const auto &c : cases) {
        HUDWindow window(QRect(0, 0, 800, 600));
        auto *top = new ExtentView(notch);
        auto *bottom = new ExtentView(pill);
        top->shape = c.notchDraws ? QRegion(notch.adjusted(10, 10, -10, -10)) : QRegion();
        bottom->shape = c.pillDraws ? QRegion(pill.adjusted(10, 10, -10, -10)) : QRegion();
        for (ExtentView *view : {top, bottom}) {
            view->setParent(&window);
            HUDWindow::markShaped(view);
            HUDWindow::place(view, QRect(0, 0, 800, 600));
            view->show();
        }
        window.updateShape();
        EXPECT_EQ(window.geometry(), c.frame) << c.name;
        EXPECT_EQ(top->pos() + window.offset(), QPoint(0, 0)) << c.name << ": the views keep their place";
    }
}
