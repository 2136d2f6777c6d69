#include "ZaverAzo/NotchPanel.h"
#include "ZaverAzo/NotchPanelView.h"
#include "ZaverAzo/NotchSettings.h"

#include "Async/tests/ManualClock.h"
#include "Platform/NotificationCenter/NotificationCenter.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {
// A panel on the manual clock whose window requests and posts are recorded.
struct PanelFixture : ::testing::Test {
    PanelFixture()
    {
        for (const QString &name : {NotchNotification::mouseInside, NotchNotification::mouseOutside})
            posts.push_back(NotificationCenter::defaultCenter().notifications(name).subscribe(
                [this](const Notification &n) { posted.push_back(n.name); }));
    }
    std::unique_ptr<NotchPanel> makePanel()
    {
        auto panel = std::make_unique<NotchPanel>(ActivityStyle::expanded, nullptr, clock);
        HUDEnvironment env;
        env.notchSize = plainDisplaySize;
        env.showNotchWindow = [this] { log.push_back("show"); };
        env.hideNotchWindow = [this](Duration d) { log.push_back(QStringLiteral("hide %1").arg(toSeconds(d))); };
        panel->setEnvironment(env);
        test::drainEvents();
        return panel;
    }
    void settle() { test::drainEvents(); }

    test::TempConfigHome home;
    ManualClock clock;
    QStringList log; // window requests
    QStringList posted;
    std::vector<Subscription> posts;
};
} // namespace

TEST_F(PanelFixture, AHoverShorterThanTheSettleTimeNeverSettlesAndHidesTheWindowAfterASecond)
{
    auto panel = makePanel();
    panel->setHovering(true);
    clock.advance(0.2);
    EXPECT_FALSE(panel->mouseInside());
    panel->setHovering(false);
    clock.advance(1.0);
    settle();
    EXPECT_FALSE(panel->mouseInside());
    // The panel's own "mouseInsideNotch" shows nothing: it has no content.
    EXPECT_EQ(log, QStringList({"hide 1"}));
    EXPECT_EQ(posted, QStringList({"mouseInsideNotch", "mouseOutsideNotch"}));
}

TEST_F(PanelFixture, AHoverSettlesAfterThreeTenthsAndLeavingEndsItAtOnce)
{
    auto panel = makePanel();
    panel->setHovering(true);
    EXPECT_TRUE(panel->mouseInsideInternal());
    clock.advance(0.29);
    EXPECT_FALSE(panel->mouseInside());
    clock.advance(0.01);
    EXPECT_TRUE(panel->mouseInside());
    EXPECT_TRUE(panel->contentEnvironment({}).mouseInsideNotch);
    clock.advance(0.2);
    panel->setHovering(false);
    EXPECT_FALSE(panel->mouseInside());
    clock.advance(3.0);
    settle();
    EXPECT_FALSE(log.contains("hide 1")) << "a settled hover that ends asks nothing of the window";
}

TEST_F(PanelFixture, WithShowOnHoverOffThePointerIsSimplyInside)
{
    Keys::notchShowOnHover().set(false);
    settle();
    auto panel = makePanel();
    panel->setChildCount(2);
    panel->setHovering(true);
    EXPECT_TRUE(panel->mouseInside());
    EXPECT_FALSE(panel->mouseInsideInternal());
    EXPECT_EQ(panel->layout(800, {}).stack.size(), plainDisplaySize) << "the minimum frame stays the notch";
    clock.advance(3.0);
    settle();
    EXPECT_EQ(posted, QStringList({"mouseInsideNotch"}));
    EXPECT_TRUE(log.isEmpty()) << "no window request";

    // On again: the notices bring the window up again (for 2 s, the pointer
    // being elsewhere now).
    panel->setHovering(false);
    Keys::notchShowOnHover().set(true);
    settle();
    NotificationCenter::defaultCenter().post(NotchNotification::mouseInside);
    settle();
    EXPECT_EQ(log, QStringList({"show", "hide 2"}));
}

TEST_F(PanelFixture, AnEntryShowsTheWindowForTwoSecondsOnlyWithContent)
{
    auto panel = makePanel();
    // Another window's notch, so this panel's own hover stays out of it.
    NotificationCenter::defaultCenter().post(NotchNotification::mouseInside);
    settle();
    EXPECT_FALSE(log.contains("show")) << "no content: nothing to show";
    panel->setChildCount(1);
    NotificationCenter::defaultCenter().post(NotchNotification::mouseInside);
    settle();
    EXPECT_EQ(log, QStringList({"show", "hide 2"}));
}

// The pointer entered at :30.741 and the window went at :32.751 under it; a
// click at :33.4 then found nothing. The pointer keeps it open; the 2 s run
// from when it leaves, and the next entry holds it again.
TEST_F(PanelFixture, ThePointerOnThePanelKeepsTheWindowOpenUntilTwoSecondsAfterItLeaves)
{
    auto panel = makePanel();
    panel->setChildCount(1);
    for (int entry = 0; entry < 2; ++entry) {
        log.clear();
        panel->setHovering(true);
        settle();
        clock.advance(30.0);
        settle();
        EXPECT_EQ(log, QStringList({"show"})) << "entry " << entry << ": no hide while the pointer is on it";
        panel->setHovering(false);
        settle();
        EXPECT_EQ(log, QStringList({"show", "hide 2"})) << "entry " << entry;
    }
    // Gone before its entry was heard: nothing holds the window.
    log.clear();
    panel->setHovering(true);
    panel->setHovering(false);
    settle();
    EXPECT_EQ(log.last(), "hide 2");
    EXPECT_EQ(log.count("hide 2"), 1);
}

TEST_F(PanelFixture, StopAndCloseEndTheHoverUntilThePointerComesBack)
{
    auto panel = makePanel();
    QStringList ran;
    panel->setHideActions({NotchHideAction::make([&] { ran << "A"; }), NotchHideAction::make([&] { ran << "B"; })});
    panel->setHovering(true);
    clock.advance(0.3);
    ASSERT_TRUE(panel->mouseInside());
    panel->stopHover();
    EXPECT_FALSE(panel->mouseInside());
    clock.advance(1.0);
    EXPECT_FALSE(panel->mouseInside()) << "the pointer staying inside does not settle again";

    panel->setHovering(false);
    panel->setHovering(true);
    clock.advance(0.3);
    ASSERT_TRUE(panel->mouseInside());
    panel->close();
    EXPECT_EQ(ran, QStringList({"A", "B"}));
    EXPECT_FALSE(panel->mouseInside());
    EXPECT_FALSE(panel->mouseInsideInternal());
    clock.advance(1.0);
    EXPECT_FALSE(panel->mouseInside());
    panel->setHovering(false);
    panel->setHovering(true);
    clock.advance(0.3);
    EXPECT_TRUE(panel->mouseInside());
}

TEST_F(PanelFixture, CloseButtonShowsOnlyOnASettledHoverOfAnOpenUnlockedPanel)
{
    auto panel = makePanel();
    struct Case {
        bool settled, show, locked, setting, visible;
    };
    const Case cases[] = {
        {true, true, false, true, true}, {false, true, false, true, false}, {true, false, false, true, false},
        {true, true, true, true, false}, {true, true, false, false, false},
    };
    for (const Case &c : cases) {
        Keys::notchShowCloseButton().set(c.setting);
        settle();
        HUDEnvironment env = panel->environment();
        env.systemIsLocked = c.locked;
        panel->setEnvironment(env);
        panel->setShow(c.show);
        panel->setHovering(false);
        if (c.settled) {
            panel->setHovering(true);
            clock.advance(0.3);
        }
        EXPECT_EQ(panel->closeButtonVisible(), c.visible) << c.settled << c.show << c.locked << c.setting;
    }
}

TEST_F(PanelFixture, CloseButtonPaddingAndMinimumFrame)
{
    auto panel = makePanel();
    EXPECT_EQ(panel->closeButtonPadding(), 4);
    HUDEnvironment env = panel->environment();
    for (QSizeF size : {plainDisplayMenubarSize, QSizeF(185, 32)}) {
        env.notchSize = size;
        panel->setEnvironment(env);
        EXPECT_EQ(panel->closeButtonPadding(), 8);
    }
    // Hovering grows the panel 10 wider and 3 taller than the notch.
    EXPECT_EQ(panel->layout(800, {}).stack, QRectF(307.5, 0, 185, 32));
    panel->setHovering(true);
    EXPECT_EQ(panel->layout(800, {}).stack, QRectF(302.5, 0, 195, 35));
    // Content hangs below the notch, centred; the outline is 20 wider.
    const NotchPanelLayout l = panel->layout(800, QSizeF(300, 40));
    EXPECT_EQ(l.stack, QRectF(250, 0, 300, 72));
    EXPECT_EQ(l.content, QRectF(250, 32, 300, 40));
    EXPECT_EQ(l.mask, QRectF(240, 0, 320, 72));
}

TEST(NotchPanelLayout, OtherStylesLayOutTheNotchAlone)
{
    NotchPanelLayoutInput in;
    in.areaWidth = 400;
    in.notchSize = plainDisplaySize;
    in.contentSize = QSizeF(200, 35);
    in.showsContent = false;
    EXPECT_EQ(notchPanelLayout(in).stack, QRectF(200, 0, 0, 12));
    in.showsContent = true;
    EXPECT_EQ(notchPanelLayout(in).stack, QRectF(100, 0, 200, 47));
}

// A content size that moves on the content's own springs is followed as it
// is: a spring restarted every frame would leave the outline far behind.
TEST_F(PanelFixture, TheOutlineFollowsAContentSizeThatMovesAndSpringsToOneThatJumps)
{
    auto panel = makePanel();
    panel->setShow(true);
    NotchPanelView view(*panel, nullptr, clock);
    view.resize(800, 200);
    view.setContentSize(QSizeF(300, 70));
    clock.advance(3.0);
    ASSERT_FALSE(view.isAnimating());
    const auto outlineWidth = [&] { return view.outline().boundingRect().width(); };
    const auto maskWidth = [&](double content) { return panel->layout(800, QSizeF(content, 70)).mask.width(); };
    EXPECT_EQ(outlineWidth(), maskWidth(300));

    // Frame by frame, as a row's width springs from 300 to 360.
    for (double w : {305.0, 318.0, 340.0, 360.0}) {
        view.setContentSize(QSizeF(w, 70), true);
        EXPECT_EQ(outlineWidth(), maskWidth(w)) << w;
        EXPECT_FALSE(view.isAnimating());
        clock.advance(1.0 / 60);
    }

    // A size that jumps: the outline springs after it.
    view.setContentSize(QSizeF(200, 70));
    EXPECT_EQ(outlineWidth(), maskWidth(360));
    EXPECT_TRUE(view.isAnimating());
    clock.advance(0.1);
    EXPECT_LT(outlineWidth(), maskWidth(360));
    EXPECT_GT(outlineWidth(), maskWidth(200));
    // Its own spring still running, a following size retargets it rather
    // than cutting it short.
    view.setContentSize(QSizeF(210, 70), true);
    EXPECT_TRUE(view.isAnimating());
    clock.advance(3.0);
    EXPECT_EQ(outlineWidth(), maskWidth(210));
}
