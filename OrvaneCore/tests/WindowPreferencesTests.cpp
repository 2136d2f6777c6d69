/*
 * Pins down how reports from window content merge into one value and what follows from it: calls
 * to a visibility listener, or safe area insets with some edges cleared. Some tests reduce values
 * directly; others report under a sender's address and check the result. The insets depend on both
 * the merged axes and the Dock setting.
 */
#include "OrvaneCore/WindowPreferences.h"

#include "OrvaneCore/CoreSettings.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace orvane;
using Visibility = WindowVisibilityPreference;
using IgnoreAxis = SafeAreaIgnoreAxisPreference;

TEST(WindowVisibilityPreference, AVisibleReportBeatsHidingAndTheLastVisibleStands)
{
    using Key = Visibility::Key;
    const Key hide3{false, seconds(3)}, show05{true, seconds(0.5)}, show2{true, seconds(2)};
    struct Case {
        Visibility::Value accumulated, next, combined;
    } cases[] = {
        {hide3, show05, show05},        {show05, hide3, show05},
        {show05, std::nullopt, show05}, {std::nullopt, hide3, std::nullopt},
        {show05, show2, show2},         {std::nullopt, show2, show2},
    };
    for (const auto &c : cases) {
        auto value = c.accumulated;
        // A hide is never stored: over nothing it leaves nothing, and over show05 it leaves show05
        // with its 0.5 s.
        Visibility::reduce(value, c.next);
        EXPECT_EQ(value, c.combined);
    }
}

TEST(WindowVisibilityPreference, TheHostIsToldOfEveryChangeAndNothingMeansHideAfterOneSecond)
{
    PreferenceCollector<Visibility> host;
    std::vector<std::pair<bool, Duration>> told;
    onWindowVisibilityChange(host, [&](bool visible, Duration delay) { told.emplace_back(visible, delay); });
    int hud = 0, nowPlaying = 0;
    host.report(&hud, Visibility::Key{true, seconds(1)});
    host.report(&nowPlaying, Visibility::Key{false, seconds(3)}); // no change: the visible one stands
    host.report(&hud, Visibility::Key{false, seconds(1)}); // nobody visible any more
    // Three reports give two calls, and subscribing gives none. Once both reporters hide, the
    // merged value is empty, so nowPlaying's 3 s plays no part in the last call.
    EXPECT_EQ(told, (std::vector<std::pair<bool, Duration>>{{true, seconds(1)}, {false, seconds(1)}}));
}

TEST(SafeAreaIgnoreAxisPreference, ReportsCombineToTheUnion)
{
    IgnoreAxis::Value value = IgnoreAxis::defaultValue();
    EXPECT_EQ(value, (IgnoreAxis::Key{{}, false}));
    IgnoreAxis::reduce(value, {{true, false}, false});
    IgnoreAxis::reduce(value, {{false, true}, true});
    IgnoreAxis::reduce(value, {{}, false});
    EXPECT_EQ(value, (IgnoreAxis::Key{AxisSet::both(), true}));
}

TEST(SafeAreaInsets, IgnoredAxesAndTheDock)
{
    // The first and third numbers are the vertical edges, cleared by the second axis flag; the
    // second and fourth are the sides, cleared by the first.
    const EdgeInsets screen{25, 10, 70, 12};
    struct Case {
        AxisSet ignore;
        bool ignoreDock;
        EdgeInsets out;
    } cases[] = {
        {{}, false, {25, 10, 70, 12}},          {AxisSet::both(), false, {0, 0, 0, 0}},
        {AxisSet::both(), true, {0, 0, 0, 0}},  {{}, true, {25, 0, 0, 0}}, // the Dock's edges go, the menu bar's stays
        {{true, false}, false, {25, 0, 70, 0}}, {{false, true}, false, {0, 10, 0, 12}},
        {{false, true}, true, {0, 0, 0, 0}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(adjustedSafeAreaInsets(screen, c.ignore, c.ignoreDock), c.out);
}

TEST(SafeAreaInsetManager, FollowsTheContentsReportsAndTheDockSetting)
{
    test::TempConfigHome home;
    SafeAreaInsetManager manager;
    std::vector<std::pair<AxisSet, bool>> changes;
    manager.setOnIgnoreAxisChange([&](AxisSet axis, bool animated) { changes.emplace_back(axis, animated); });
    HUDEnvironment window;
    window.screenSafeAreaInsets = {25, 10, 70, 12};
    window.screenID = 4;

    EXPECT_EQ(manager.environmentFor(window).screenSafeAreaInsets, (EdgeInsets{25, 10, 70, 12}));
    int theme = 0;
    manager.contentPreferences().report(&theme, {{true, false}, true});
    EXPECT_EQ(manager.ignoreAxis(), (AxisSet{true, false}));
    const auto content = manager.environmentFor(window);
    EXPECT_EQ(content.screenSafeAreaInsets, (EdgeInsets{25, 0, 70, 0}));
    EXPECT_EQ(content.screenID, 4u);

    Keys::ignoreDock().set(true);
    // The content's report already cleared 10 and 12; the setting now takes 70 as well, with no
    // new report.
    EXPECT_EQ(manager.adjustedInsets(window.screenSafeAreaInsets), (EdgeInsets{25, 0, 0, 0}));

    manager.contentPreferences().report(&theme, {{false, true}, false});
    // The second report has the same sender, so it replaces the first: the axes become {false,
    // true}, not the union. Each reported flag arrives reversed, true as false and false as true,
    // and the Dock setting in between adds no entry.
    EXPECT_EQ(changes, (std::vector<std::pair<AxisSet, bool>>{{{true, false}, false}, {{false, true}, true}}));
}

TEST(SafeAreaInsetManager, StartsFromItsCreationAxesUntilTheContentReports)
{
    test::TempConfigHome home;
    SafeAreaInsetManager manager(AxisSet{false, true});
    // The creation axes clear 25 and 70 and leave the sides.
    EXPECT_EQ(manager.adjustedInsets({25, 10, 70, 12}), (EdgeInsets{0, 10, 0, 12}));
}
