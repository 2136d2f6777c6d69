/*
 * Exercises the small helpers around displays, focus filters, property changes, notifications,
 * window shortcuts and frames, and the mouse. The stream tests share one pattern: subscribe, cause
 * a change, cancel, cause another, then compare the recorded list, which shows both what is
 * delivered and that delivery stops. Fakes or directly posted events stand in for the desktop,
 * except in the last test, which needs a real X server to move the pointer.
 */
#include "OrvaneCore/AppActions.h"
#include "OrvaneCore/Display.h"
#include "OrvaneCore/FocusFilterManager.h"
#include "OrvaneCore/Mouse.h"
#include "OrvaneCore/NotificationNames.h"
#include "OrvaneCore/ObjectChanges.h"
#include "OrvaneCore/WindowHelpers.h"

#include "Platform/NotificationCenter/NotificationCenter.h"
#include "Platform/Screens/tests/FakeScreenProvider.h"
#include "TestSupport/TestSupport.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

using namespace orvane;

TEST(Display, FlagTextNamesTheSetFlagsInItsFixedOrder)
{
    EXPECT_EQ(Display::description(0), "");
    EXPECT_EQ(Display::description(DisplayChange::add | DisplayChange::moved), "Add, Moved");
    // The mask sets the thirteen lowest bits. The two that the last check shows to be unnamed add
    // nothing, which leaves the eleven names here, in alphabetical order.
    EXPECT_EQ(Display::description(0x1FFF),
              "Add, Begin Configuration, Desktop Shape Changed, Disabled, Enabled, Mirror, "
              "Moved, Remove, Set Main, Set Mode, Unmirror");
    EXPECT_EQ(Display::description(64 | 128), ""); // not named
}

TEST(Display, EachConsumerHasItsOwnRegistrationUntilItLetsGo)
{
    FakeScreenProvider screens;
    // Makes the fake the provider in use for this test. It is declared after the fake, so it ends
    // before the fake is destroyed.
    ScreenProviderScope scope(screens);
    screens.setScreens({FakeScreenProvider::makeScreen(5, {0, 0, 100, 100})});
    EXPECT_EQ(screenWithDisplayID(5)->frame, QRectF(0, 0, 100, 100));
    EXPECT_FALSE(screenWithDisplayID(6));
    std::vector<DisplayReconfiguration> a, b;
    auto subA = Display::reconfigurations().subscribe([&](const auto &c) { a.push_back(c); });
    auto subB = Display::reconfigurations().subscribe([&](const auto &c) { b.push_back(c); });
    screens.sendChange({9, DisplayChange::add});
    // Only the first consumer lets go between the two changes, so it keeps one record while the
    // second gets both.
    subA.cancel();
    screens.sendChange({9, DisplayChange::remove});
    EXPECT_EQ(a, (std::vector<DisplayReconfiguration>{{9, DisplayChange::add}}));
    EXPECT_EQ(b.size(), 2u);
}

TEST(FocusFilterManager, EverySwitchStartsOnAndAnnouncesEveryAssignment)
{
    FocusFilterManager filters;
    EXPECT_TRUE(filters.showNowPlaying.get() && filters.showVolume.get() && filters.showBrightness.get()
                && filters.showKeyboardBrightness.get());
    std::vector<bool> seen;
    auto sub = filters.showVolume.values().subscribe([&](bool v) { seen.push_back(v); });
    filters.showVolume = false;
    filters.showVolume = false;
    // The leading true is the value at subscription. The second false shows that assigning an
    // equal value is still announced.
    EXPECT_EQ(seen, (std::vector<bool>{true, false, false}));
}

namespace {
// A minimal object with a notifying property that starts at 3. Because the class is declared in a
// source file, the moc output has to be included at the end of it.
class Level : public QObject {
    Q_OBJECT
    Q_PROPERTY(int level READ level WRITE setLevel NOTIFY levelChanged)
public:
    int level() const { return m_level; }
    void setLevel(int v)
    {
        // Notifies without comparing, so setting an equal value also emits the signal.
        m_level = v;
        Q_EMIT levelChanged();
    }
Q_SIGNALS:
    void levelChanged();

private:
    int m_level = 3;
};
} // namespace

TEST(ObjectChanges, CurrentValueFirstThenEveryChangeUntilLetGo)
{
    Level object;
    std::vector<ObjectChange<QString>> seen;
    // The function turns each int into text, and the results show it applied to old and new values
    // alike.
    auto sub = changes<int>(&object, "level", 7, [](int v) {
                   return QString::number(v);
               }).subscribe([&](const ObjectChange<QString> &c) { seen.push_back(c); });
    object.setLevel(4);
    sub.cancel();
    object.setLevel(5);
    // The first record has no old value. The change to 5 is missing because it came after the
    // cancel.
    EXPECT_EQ(seen, (std::vector<ObjectChange<QString>>{{std::nullopt, "3"}, {"3", "4"}}));
}

TEST(NotificationNames, VolumeDidChangeTravelsTheDefaultCentre)
{
    int heard = 0;
    auto sub = NotificationCenter::defaultCenter().notifications(volumeDidChange).subscribe([&](const Notification &) {
        ++heard;
    });
    // Posted by its literal text while the subscriber uses the constant, so the test fails if the
    // constant's text changes.
    NotificationCenter::defaultCenter().post("volumeDidChange");
    EXPECT_EQ(heard, 1);
}

TEST(AppActions, OpenSettingsUsesTheRegisteredOpener)
{
    int opened = 0;
    AppActions::setSettingsOpener([&] { ++opened; });
    AppActions::openSettings();
    // The opener is kept beyond this test and refers to a local counter, so it must be removed
    // before the counter goes out of scope.
    AppActions::setSettingsOpener(nullptr);
    AppActions::openSettings(); // only logs
    EXPECT_EQ(opened, 1);
}

TEST(WindowHelpers, TheKeypadModifierMarksAnAlternateItem)
{
    QAction option("Alternate"), plain("Plain");
    option.setShortcut(QKeySequence(Qt::Key_Comma));
    plain.setShortcut(QKeySequence(Qt::Key_Comma));
    // The keypad bit becomes the alternate mark and is dropped from the mask; Alt remains and is
    // joined to the comma already set.
    setKeyEquivalentModifierMask(option, Qt::AltModifier | Qt::KeypadModifier);
    setKeyEquivalentModifierMask(plain, Qt::ControlModifier);
    EXPECT_TRUE(option.property(alternateMenuItemProperty).toBool());
    EXPECT_EQ(option.shortcut(), QKeySequence(Qt::AltModifier | Qt::Key_Comma));
    EXPECT_FALSE(plain.property(alternateMenuItemProperty).toBool());
    EXPECT_EQ(plain.shortcut(), QKeySequence(Qt::ControlModifier | Qt::Key_Comma));
}

// The mask is kept on its own: modifiers set before the key, or kept while
// the key changes or goes, are not lost.
TEST(WindowHelpers, TheModifierMaskIsKeptApartFromTheKey)
{
    QAction beforeKey("Before"), alternate("Alternate"), changing("Changing");
    setKeyEquivalentModifierMask(beforeKey, Qt::ControlModifier | Qt::ShiftModifier);
    // With no key to show, the modifiers wait in their property, and the shortcut stays empty
    // until the next call supplies Q.
    EXPECT_TRUE(beforeKey.shortcut().isEmpty());
    setKeyEquivalent(beforeKey, Qt::Key_Q);
    EXPECT_EQ(beforeKey.shortcut(), QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Q));

    setKeyEquivalentModifierMask(alternate, Qt::AltModifier | Qt::KeypadModifier);
    setKeyEquivalent(alternate, Qt::Key_Comma);
    EXPECT_TRUE(alternate.property(alternateMenuItemProperty).toBool());
    EXPECT_EQ(alternate.shortcut(), QKeySequence(Qt::AltModifier | Qt::Key_Comma));

    changing.setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_W));
    setKeyEquivalent(changing, Qt::Key_E); // the shortcut's own modifiers stay
    EXPECT_EQ(changing.shortcut(), QKeySequence(Qt::ControlModifier | Qt::Key_E));
    setKeyEquivalent(changing, Qt::Key(0));
    EXPECT_TRUE(changing.shortcut().isEmpty());
    // The shortcut is empty by now, so Ctrl can only come from the stored mask, which the next key
    // then picks up.
    EXPECT_EQ(keyEquivalentModifierMask(changing), Qt::ControlModifier);
    setKeyEquivalent(changing, Qt::Key_R);
    EXPECT_EQ(changing.shortcut(), QKeySequence(Qt::ControlModifier | Qt::Key_R));
}

TEST(WindowHelpers, AnimatedFrameKeepsTheCentreAndBottomWithoutAnOrigin)
{
    // The second case grows the window: 100 + (400 - 600) / 2 puts the left edge at 0, while the
    // bottom stays at 40. The third ignores the current frame altogether.
    struct Case {
        QRectF current;
        QSizeF size;
        std::optional<QPointF> origin;
        QRectF target;
    } cases[] = {
        {{100, 40, 400, 300}, {300, 300}, std::nullopt, {150, 40, 300, 300}},
        {{100, 40, 400, 300}, {600, 200}, std::nullopt, {0, 40, 600, 200}},
        {{100, 40, 400, 300}, {300, 300}, QPointF(5, 6), {5, 6, 300, 300}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(animatedFrame(c.current, c.size, c.origin), c.target);
}

TEST(WindowHelpers, SettingsWindowAndTitleButtons)
{
    QWidget settings, other;
    settings.setObjectName(settingsWindowIdentifier);
    EXPECT_TRUE(isSettingsWindow(&settings));
    EXPECT_FALSE(isSettingsWindow(&other));
    EXPECT_FALSE(isSettingsWindow(nullptr));
    // Checked through the flags alone, so the window need not be shown.
    hideMiniaturizeAndZoomButtons(&settings);
    EXPECT_TRUE(settings.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(settings.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
}

TEST(Mouse, GlobalClicksAreNotOfferedOnX11)
{
    EXPECT_FALSE(Mouse::clicks(Mouse::Kind::global));
}

// A click already queued when the subscription is dropped never reaches the
// subscriber, who may be gone by then.
TEST(Mouse, AClickQueuedBeforeLettingGoIsNotDelivered)
{
    QWindow window;
    window.resize(300, 200);
    auto stream = Mouse::clicks(Mouse::Kind::local);
    ASSERT_TRUE(stream);
    std::vector<QPointF> clicks;
    auto sub = stream->subscribe([&](QPointF p) { clicks.push_back(p); });
    // Posts the press instead of sending it, so it stays in the queue until events are drained.
    // The event is allocated with new because the queue takes ownership of it.
    const auto queueClick = [&] {
        QCoreApplication::postEvent(&window,
                                    new QMouseEvent(QEvent::MouseButtonPress, QPointF(10, 20), QPointF(10, 20),
                                                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    };
    queueClick();
    test::drainEvents();
    // Positions count from the bottom left: 20 below the top of a window 200 high is 180. This
    // first click also proves that the stream works, without which the silence checked below would
    // mean nothing.
    ASSERT_EQ(clicks, std::vector<QPointF>{QPointF(10, 180)});

    queueClick();
    // The order matters: the click is already queued when the subscription ends, and only then are
    // events processed.
    sub.cancel();
    test::drainEvents();
    EXPECT_EQ(clicks.size(), 1u);
}

TEST(Mouse, LocalClicksAndPointerInsideOnARealWindow)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X server (DISPLAY) to move the pointer";
    QWidget window;
    window.setGeometry(200, 200, 300, 200);
    std::vector<bool> inside;
    // Registered before the window is shown, so no report can be missed.
    mouseInside(&window, [&](bool in) { inside.push_back(in); });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    std::vector<QPointF> clicks;
    auto stream = Mouse::clicks(Mouse::Kind::local);
    ASSERT_TRUE(stream);
    auto sub = stream->subscribe([&](QPointF p) { clicks.push_back(p); });
    int delivered = 0;
    // Counts the presses that reach the widget. Returning false lets each event go on, so the
    // counter does not disturb what it measures.
    struct Counter : QObject {
        int *n;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::MouseButtonPress)
                ++*n;
            return false;
        }
    } counter;
    // The pointer has no initial value, so it must be set before the filter is installed.
    counter.n = &delivered;
    window.installEventFilter(&counter);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(10, 20));
    // The click is delivered during the call, so no waiting is needed. Exactly one record also
    // shows that a press passing through both the window and its widget is not reported twice.
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], QPointF(10, 180)); // from the window's bottom left
    EXPECT_EQ(delivered, 1); // and the click still arrived

    QCursor::setPos(window.mapToGlobal(QPoint(150, 100)));
    // The list may still be empty here, so that is tested before its last entry is read. Only the
    // last entry counts, which tolerates earlier reports from wherever the pointer happened to be.
    ASSERT_TRUE(test::waitUntil([&] { return !inside.empty() && inside.back(); }, 3000));
    // This point lies outside the window, which was placed at 200, 200. The list has an entry by
    // now, so its last one can be read directly.
    QCursor::setPos(20, 20);
    ASSERT_TRUE(test::waitUntil([&] { return !inside.back(); }, 3000));
}

#include "CoreHelpersTests.moc"
