/*
 * Checks how an app's running state is followed, first as a stream and then through the view that
 * shows it. Most cases start and quit apps in an in-memory workspace, where reports arrive during
 * the call and can be compared at once; one case uses a real session bus and has to wait for them.
 * The expected lists include the state delivered on subscribing, so they pin down the number of
 * reports as well as their values.
 */
#include "OrvaneCore/AppStatus.h"
#include "OrvaneCore/AppStatusView.h"
#include "Platform/Workspace/DBusWorkspace.h"
#include "Platform/Workspace/tests/InMemoryWorkspace.h"

#include "TestSupport/TestSupport.h"

#include <QUuid>

#include <gtest/gtest.h>

using namespace orvane;

namespace {
const QString lunarID = QStringLiteral("fyi.lunar.Lunar");

// Records what a stream delivers. The values are declared before the subscription because the
// current state already arrives inside the constructor, and so that they are destroyed after the
// subscription. The callback holds this, so a recorder must not be copied or moved while
// subscribed.
struct Reports {
    std::vector<bool> values;
    Subscription subscription;
    explicit Reports(Stream<bool> s)
    {
        subscription = s.subscribe([this](const bool &v) { values.push_back(v); });
    }
};
} // namespace

TEST(AppStatus, FirstTheCurrentStateThenLaunchesAndQuits)
{
    InMemoryWorkspace ws;
    Reports notRunning(AppStatus::isRunning(lunarID, ws));
    EXPECT_EQ(notRunning.values, std::vector<bool>{false});

    ws.start("com.other.App");
    ws.start(lunarID);
    // The other app's start and quit leave no entry: the three values are the initial state and
    // this app's own two changes.
    ws.quit("com.other.App");
    ws.quit(lunarID);
    EXPECT_EQ(notRunning.values, (std::vector<bool>{false, true, false}));

    ws.start(lunarID);
    // A subscriber that joins while the app runs starts with true and sees nothing of the earlier
    // history.
    Reports running(AppStatus::isRunning(lunarID, ws));
    EXPECT_EQ(running.values, std::vector<bool>{true});
}

TEST(AppStatus, RepeatedReportsAreDroppedButMayRepeatTheFirstValue)
{
    InMemoryWorkspace ws;
    ws.start(lunarID);
    Reports r(AppStatus::isRunning(lunarID, ws));
    // A second instance: its report repeats the first value once...
    ws.start(lunarID);
    // ...and a third adds nothing.
    ws.start(lunarID);
    // Two quits add a single false, so the five calls after subscribing leave two entries behind
    // the initial one.
    ws.quit(lunarID);
    ws.quit(lunarID);
    EXPECT_EQ(r.values, (std::vector<bool>{true, true, false}));
}

TEST(AppStatus, ChangesSayWhetherTheAppCameOrWent)
{
    using C = RunningApplicationsChange;
    const QStringList lunar{lunarID}, other{"com.other.App"};
    // An id in the second list means running, even if the first has it too; an id in the first
    // list alone means gone. An id in neither gives no report, which differs from false.
    EXPECT_EQ(AppStatus::report(C{std::nullopt, lunar}, lunarID), true);
    EXPECT_EQ(AppStatus::report(C{lunar, std::nullopt}, lunarID), false);
    EXPECT_EQ(AppStatus::report(C{lunar, lunar}, lunarID), true);
    EXPECT_EQ(AppStatus::report(C{other, other}, lunarID), std::nullopt);
    EXPECT_EQ(AppStatus::report(C{QStringList{""}, QStringList{""}}, lunarID), std::nullopt);
    EXPECT_EQ(AppStatus::report(C{}, lunarID), std::nullopt);
}

TEST(AppStatus, FollowsAnAppOnTheSessionBus)
{
    // The variable is tested first, so without an address the session bus is not even opened.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || !QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no D-Bus session bus (scripts/test.sh starts a private one)";
    DBusWorkspace ws(QDBusConnection::sessionBus());
    // The random part keeps the name from clashing with another owner on the bus. Id128 writes it
    // without braces, which bus names do not allow, and the text before it keeps the last element
    // from starting with a digit.
    const QString id = "org.orvane.test.Status" + QUuid::createUuid().toString(QUuid::Id128);
    // A second, separately named connection plays the app, apart from the one the workspace
    // listens on.
    auto app = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "app-status-test");
    Reports r(AppStatus::isRunning(id, ws));
    ASSERT_TRUE(app.registerService(id));
    // The change arrives through the event loop. Waiting for it before the name is released makes
    // sure the running state is seen on its own.
    EXPECT_TRUE(test::waitUntil([&] { return r.values.size() == 2; }));
    ASSERT_TRUE(app.unregisterService(id));
    EXPECT_TRUE(test::waitUntil([&] { return r.values.size() == 3; }));
    EXPECT_EQ(r.values, (std::vector<bool>{false, true, false}));
    QDBusConnection::disconnectFromBus("app-status-test");
}

TEST(AppStatusView, TextAndDot)
{
    EXPECT_EQ(AppStatusView::text("Lunar", true), "Lunar is running");
    EXPECT_EQ(AppStatusView::text("Lunar", false), "Lunar is not running");
    // A name is taken as it is, even one that looks like a placeholder.
    EXPECT_EQ(AppStatusView::text("%@", false), "%@ is not running");
    EXPECT_NE(AppStatusView::dotColor(true), AppStatusView::dotColor(false));
}

TEST(AppStatusView, FollowsTheAppWhileShown)
{
    InMemoryWorkspace ws;
    std::vector<bool> changes;
    AppStatusView view(
        lunarID, "Lunar", [&](bool r) { changes.push_back(r); }, nullptr, ws);
    // Constructing the view reports nothing; the first report comes with showing it.
    EXPECT_TRUE(changes.empty());

    view.show();
    EXPECT_EQ(changes, std::vector<bool>{false});
    EXPECT_FALSE(view.isRunning());
    EXPECT_EQ(view.text(), "Lunar is not running");
    EXPECT_EQ(view.dotColor(), AppStatusView::dotColor(false));

    ws.start(lunarID);
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));
    EXPECT_EQ(view.text(), "Lunar is running");
    EXPECT_EQ(view.dotColor(), AppStatusView::dotColor(true));

    // Hidden, it lets go; shown again, it reports the state once more.
    view.hide();
    ws.quit(lunarID);
    ws.start(lunarID);
    // The quit and start while hidden are not recorded, nor made up for later: showing the view
    // adds just the current state, true, although the last report was true as well.
    EXPECT_EQ(changes.size(), 2u);
    view.show();
    EXPECT_EQ(changes, (std::vector<bool>{false, true, true}));
}
