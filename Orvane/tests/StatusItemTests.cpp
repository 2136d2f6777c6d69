/*
 * Checks which clicks on the status item open its menu and which announce themselves for now
 * playing, and that the menu's switches stay in step with the stored settings. The first test runs
 * the decision function alone over a table. The fixture tests drive a real menu and status item
 * against settings kept in a temporary config home. Setting changes and click notifications may
 * arrive through the event loop, so those tests drain events before they look at the result.
 */
#include "Audio/AudioSettings.h"
#include "DisplayBrightness/BrightnessSettings.h"
#include "KeyboardBrightness/KeyboardBrightnessSettings.h"
#include "NowPlaying/Model/NowPlayingModel.h"
#include "NowPlaying/Model/NowPlayingSettings.h"
#include "Orvane/Shell/StatusItem.h"
#include "Platform/NotificationCenter/NotificationCenter.h"
#include "TestSupport/TestSupport.h"

#include <QAction>

#include <gtest/gtest.h>

using namespace orvane;
using Outcome = StatusItemClick::Outcome;

namespace {

struct ClickCase {
    bool showOnClick;
    bool nowPlayingEnabled;
    bool rightClick;
    Qt::KeyboardModifiers modifiers;
    Outcome outcome;
};

TEST(StatusItemClick, OnlyAPlainLeftClickShowsNowPlayingAndOnlyWhenBothSettingsAskForIt)
{
    // Both settings must be true and the click must be a left one. Of the modifiers tried, Alt
    // alone changes the answer: Shift with Control still shows now playing, while Alt with Shift
    // opens the menu.
    const ClickCase cases[] = {
        {false, true, false, Qt::NoModifier, Outcome::openMenu},
        {false, false, false, Qt::NoModifier, Outcome::openMenu},
        {true, false, false, Qt::NoModifier, Outcome::openMenu},
        {true, true, false, Qt::NoModifier, Outcome::showNowPlaying},
        {true, true, false, Qt::ShiftModifier | Qt::ControlModifier, Outcome::showNowPlaying},
        {true, true, true, Qt::NoModifier, Outcome::openMenu},
        {true, true, false, Qt::AltModifier, Outcome::openMenu},
        {true, true, false, Qt::AltModifier | Qt::ShiftModifier, Outcome::openMenu},
        {false, true, true, Qt::AltModifier, Outcome::openMenu},
    };
    for (const ClickCase &c : cases)
        EXPECT_EQ(StatusItemClick::outcome(c.showOnClick, c.nowPlayingEnabled, c.rightClick, c.modifiers), c.outcome)
            << c.showOnClick << c.nowPlayingEnabled << c.rightClick << int(c.modifiers);
}

class StatusItemTest : public ::testing::Test {
protected:
    // A fixture object is made for each test, so the temporary home is in place before any key is
    // read or set in the test body.
    test::TempConfigHome home;
};

TEST_F(StatusItemTest, TheMenuSwitchesFollowTheirSettingsBothWays)
{
    MenuBarItem menu;
    const struct {
        QAction *action;
        const Key<bool> &key;
        QString title;
    } switches[] = {
        {menu.volumeAction(), Keys::volumeHudEnabled(), "Volume"},
        {menu.brightnessAction(), Keys::brightnessEnabled(), "Brightness"},
        {menu.keyboardBrightnessAction(), Keys::keyboardBrightnessEnabled(), "Keyboard Brightness"},
        {menu.nowPlayingAction(), Keys::nowPlayingEnabled(), "Now Playing"},
    };
    // Each switch is tested in both directions: triggering the action must write false to the key,
    // and setting the key back to true must check the action again. The key is read straight after
    // the trigger, so that write has to be synchronous; only the way back gets a drain.
    for (const auto &s : switches) {
        EXPECT_EQ(s.action->text(), s.title);
        EXPECT_TRUE(s.action->isChecked()) << "on by default";
        s.action->trigger();
        EXPECT_FALSE(s.key.get()) << s.title.toStdString();
        s.key.set(true);
        test::drainEvents();
        EXPECT_TRUE(s.action->isChecked()) << s.title.toStdString();
    }
    QStringList texts;
    for (QAction *a : menu.actions())
        texts << a->text();
    // The whole list is compared, so adding, renaming or moving a menu entry fails here.
    EXPECT_EQ(texts,
              QStringList({"Quick Settings", "Volume", "Brightness", "Keyboard Brightness", "Now Playing", "",
                           "Settings...", "Quit"}));
}

TEST_F(StatusItemTest, ALeftClickShowsNowPlayingWhenAskedAndTheMenuAfterNowPlayingIsSwitchedOffInIt)
{
    StatusItem item;
    int clicks = 0;
    // The handler captures the counter by reference. Declaring the counter first means it outlives
    // the subscription, as locals are destroyed in reverse order.
    Subscription s = NotificationCenter::defaultCenter()
                         .notifications(QString::fromLatin1(userClickedMenubarIcon))
                         .subscribe([&](const Notification &) { ++clicks; });
    Keys::nowPlayingShowOnMenubarItemClick().set(true);
    item.click(false, Qt::NoModifier);
    test::drainEvents();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(item.menu().isVisible());

    item.click(true, Qt::NoModifier);
    EXPECT_TRUE(item.menu().isVisible()) << "a right click opens the menu";
    // Now playing was on by default, so this trigger switches it off while the show-on-click
    // setting stays true. The count must therefore stay at 1 after the next left click.
    item.menu().nowPlayingAction()->trigger();
    // Hidden first, so that a visible menu further down can only come from the second left click.
    item.menu().hide();
    item.click(false, Qt::NoModifier);
    test::drainEvents();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(item.menu().isVisible()) << "with now playing off, a left click opens the menu";
    item.menu().hide();
}

} // namespace
