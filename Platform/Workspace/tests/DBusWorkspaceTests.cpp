/*
 * Checks the workspace at three levels: changeFor on its own with plain strings, the Wayland path
 * with a made-up compositor answer, and the rest against a real session bus. The fixture records
 * each change from the start of a test, and the tests wait until the expected one turns up,
 * because bus signals arrive through the event loop. A second connection plays the app when only
 * the name matters; a separate helper process does when something must be launched and ended.
 */
#include "Platform/Workspace/DBusWorkspace.h"
#include "Platform/Workspace/DesktopEntry.h"

#include "TestSupport/EnvironmentScope.h"
#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>

#include <csignal>
#include <gtest/gtest.h>

using namespace orvane;

TEST(DBusWorkspace, NameOwnerChangesOfAppNamesOnly)
{
    using C = RunningApplicationsChange;
    const QStringList app{"fyi.lunar.Lunar"};
    EXPECT_EQ(DBusWorkspace::changeFor("fyi.lunar.Lunar", "", ":1.7"), (C{std::nullopt, app}));
    EXPECT_EQ(DBusWorkspace::changeFor("fyi.lunar.Lunar", ":1.7", ""), (C{app, std::nullopt}));
    // The name passes straight from one owner to another: a quit and a launch in one change, so
    // the same list is on both sides.
    EXPECT_EQ(DBusWorkspace::changeFor("fyi.lunar.Lunar", ":1.7", ":1.9"), (C{app, app}));
    EXPECT_EQ(DBusWorkspace::changeFor(":1.7", "", ":1.7"), std::nullopt);
    // Here the owner is not a unique name: the bus daemon owns its own name. It is still no app.
    EXPECT_EQ(DBusWorkspace::changeFor("org.freedesktop.DBus", "", "org.freedesktop.DBus"), std::nullopt);
}

// On Wayland the frontmost app is the compositor's activated window's app
// id: an entry of the applications folders when one has the id, nothing
// for an id that is no valid one, and never one where the compositor does
// not tell.
TEST(DBusWorkspace, OnWaylandTheFrontmostAppIsTheActivatedWindowsAppId)
{
    QTemporaryDir data;
    QDir().mkpath(data.path() + "/applications");
    QFile entry(data.path() + "/applications/org.orvane.Player.desktop");
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Player\nExec=player\n");
    entry.close();
    test::EnvironmentScope dataHome("XDG_DATA_HOME");
    // QStandardPaths looks in this folder's applications directory, so the entry written above is
    // found without touching the user's own.
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());

    const struct {
        std::optional<QString> activated;
        bool known;
        // An empty string differs from none: it means that a window is in front but its app can't
        // be named.
        std::optional<QString> frontmost; // none: no frontmost app
        bool hasEntry = false;
    } cases[] = {
        {"org.orvane.Player", true, "org.orvane.Player", true},
        {"org.orvane.NoEntry", true, "org.orvane.NoEntry"},
        {"../../etc/passwd", true, ""}, // an app, but no entry of that name is looked for
        {"", true, ""},
        {std::nullopt, true, std::nullopt},
        {"org.orvane.Player", false, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.activated.value_or("(none)").toStdString() + (c.known ? " known" : " unknown"));
        // A new workspace for each case, because followToplevels can't be undone and the default
        // is checked first.
        DBusWorkspace workspace{QDBusConnection::sessionBus()};
        EXPECT_TRUE(workspace.knowsFrontmostApplication());
        // The callback refers to the case of this round, which outlives the workspace made inside
        // it.
        workspace.followToplevels([&] { return c.activated; }, c.known);
        EXPECT_EQ(workspace.knowsFrontmostApplication(), c.known);
        const auto frontmost = workspace.frontmostApplication();
        // This has to be an assertion that stops the test, since the expected value is read below
        // whenever there is a frontmost app.
        ASSERT_EQ(frontmost.has_value(), c.frontmost.has_value());
        if (frontmost) {
            EXPECT_EQ(frontmost->bundleIdentifier, *c.frontmost);
            EXPECT_EQ(!frontmost->location.desktopEntry.isEmpty(), c.hasEntry)
                << frontmost->location.desktopEntry.toStdString();
        }
    }
}

class DBusWorkspaceBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || !QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no D-Bus session bus (scripts/test.sh starts a private one)";
        // A random name for each test, so that neither a real app nor one left over from another
        // run can own it. The letters before the random part keep that element from starting with
        // a digit, which bus names do not allow.
        bundleID = "org.orvane.test.App" + QUuid::createUuid().toString(QUuid::Id128);
        subscription = workspace.runningApplicationChanges().subscribe(
            [this](const RunningApplicationsChange &c) { changes.push_back(c); });
    }

    bool sawChange(const RunningApplicationsChange &c) const
    {
        // Looks through the whole history and not just the last change, since other apps on the
        // bus may come and go in between.
        return std::find(changes.begin(), changes.end(), c) != changes.end();
    }

    // Built before SetUp runs, so it must cope with a missing bus even for tests that are then
    // skipped.
    DBusWorkspace workspace{QDBusConnection::sessionBus()};
    QString bundleID;
    std::vector<RunningApplicationsChange> changes;
    // Declared last and so destroyed first: no change can reach the list after it is gone.
    Subscription subscription;
};

TEST_F(DBusWorkspaceBus, AnAppRunsWhileItsNameHasAnOwner)
{
    // A connection of its own in this same process, so the name gets a different owner while the
    // pid stays the test's.
    auto other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "workspace-test-app");
    ASSERT_TRUE(other.isConnected());
    EXPECT_FALSE(workspace.isRunning(bundleID));
    EXPECT_EQ(workspace.runningApplication(bundleID), std::nullopt);

    ASSERT_TRUE(other.registerService(bundleID));
    // Waiting for the signal first shows that the change is announced, and not merely visible when
    // asked for.
    ASSERT_TRUE(test::waitUntil([&] { return sawChange({std::nullopt, QStringList{bundleID}}); }));
    EXPECT_TRUE(workspace.isRunning(bundleID));
    const auto app = workspace.runningApplication(bundleID);
    ASSERT_TRUE(app);
    EXPECT_EQ(app->pid, QCoreApplication::applicationPid());
    // No desktop entry has this random name, so the location falls back to the executable, here
    // the test program itself.
    EXPECT_EQ(app->location.executable, QFileInfo("/proc/self/exe").symLinkTarget());

    ASSERT_TRUE(other.unregisterService(bundleID));
    ASSERT_TRUE(test::waitUntil([&] { return sawChange({QStringList{bundleID}, std::nullopt}); }));
    EXPECT_FALSE(workspace.isRunning(bundleID));
    QDBusConnection::disconnectFromBus("workspace-test-app");
}

// Started from its desktop entry, asked to quit, seen leaving.
TEST_F(DBusWorkspaceBus, LaunchFromDesktopEntryTerminateAndExit)
{
    QTemporaryDir dataHome;
    const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    QDir(dataHome.path()).mkpath("applications");
    const QString entryPath = dataHome.path() + "/applications/" + bundleID + ".desktop";
    {
        QFile entry(entryPath);
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        // The program path is quoted because it may contain spaces. %U drops out, so the app gets
        // the bundle identifier as its one argument.
        entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Test App\nExec=\"%1\" %2 %U\n")
                        .arg(BUS_APP, bundleID)
                        .toUtf8());
    }
    EXPECT_EQ(DesktopEntry::locate(bundleID), entryPath);

    ASSERT_TRUE(workspace.launch({entryPath, {}}));
    // Kept in a variable and asserted only after the guard below exists: a failed assertion leaves
    // the function at once, and the app would keep running.
    const bool started = test::waitUntil([&] { return workspace.isRunning(bundleID); });
    auto app = workspace.runningApplication(bundleID);
    // Never leave the stand-in app behind, whatever happens below.
    auto stopApp = qScopeGuard([&] {
        // The pid is asked for again, so nothing is killed once the app has gone and given up its
        // name.
        if (auto running = workspace.runningApplication(bundleID))
            ::kill(pid_t(running->pid), SIGKILL);
        qputenv("XDG_DATA_HOME", oldDataHome);
    });
    ASSERT_TRUE(started);
    ASSERT_TRUE(app);
    EXPECT_NE(app->pid, QCoreApplication::applicationPid());
    // With an entry found, the executable stays empty, which the comparison checks as well.
    EXPECT_EQ(app->location, (AppLocation{entryPath, {}}));

    bool exited = false;
    // The subscription has to be kept in a variable, since dropping it ends the watch.
    auto watch = workspace.exited(*app).subscribe([&](bool) { exited = true; });
    // Gives a premature report the chance to arrive; without it, the check below would pass merely
    // because no event had been handled.
    test::drainEvents();
    EXPECT_FALSE(exited);
    EXPECT_TRUE(workspace.terminate(*app));
    EXPECT_TRUE(test::waitUntil([&] { return exited; }));
    // The end of the process and the loss of its name come by separate ways, a descriptor and the
    // bus, so each is waited for on its own.
    EXPECT_TRUE(test::waitUntil([&] { return sawChange({QStringList{bundleID}, std::nullopt}); }));

    // A process that has gone is reported too.
    bool again = false;
    // This watch starts after the exit, so no later event of the process could trigger it: the
    // value must come from finding the process already ended.
    auto late = workspace.exited(*app).subscribe([&](bool) { again = true; });
    EXPECT_TRUE(test::waitUntil([&] { return again; }));
    // There is nothing left to ask.
    EXPECT_FALSE(workspace.terminate(*app));
}
