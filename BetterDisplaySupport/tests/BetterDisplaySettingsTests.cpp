/*
 * Checks how BetterDisplay's settings are switched to the compatible set and back by a restart,
 * and what the status view says meanwhile. The fixture reads the settings file itself, so the
 * tests see what reached the disk and not just what the setting objects return. Time and processes
 * are driven by hand: a test starts the app in the workspace, asks for the restart, then either
 * lets the app quit or moves the clock to the timeout, and looks at the file, the launches and the
 * collected results.
 */
#include "Async/tests/ManualClock.h"
#include "BetterDisplaySupport/BetterDisplayStatusView.h"
#include "BetterDisplaySupport/BetterDisplaySupport.h"
#include "Loggable/tests/MemoryLogSink.h"
#include "OrvaneCore/AppStatusView.h"
#include "Platform/Workspace/tests/InMemoryWorkspace.h"

#include "TestSupport/TestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

#include <gtest/gtest.h>

using namespace orvane;
using Result = BetterDisplaySupport::RestartResult;

namespace {
const QString betterDisplayID = QStringLiteral("pro.betterdisplay.BetterDisplay");
const AppLocation installed{"/usr/share/applications/pro.betterdisplay.BetterDisplay.desktop", {}};

class BetterDisplaySettings : public ::testing::Test {
protected:
    // What BetterDisplay would read: the domain's file.
    QJsonObject stored() const
    {
        // A file that can't be opened gives an empty object, which equals neither the compatible
        // nor the restored set, so both checks below fail on it.
        QFile f(config.settingsFile(betterDisplayID));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    bool isCompatible() const
    {
        // The whole object is compared, so an extra key in the file fails the check as surely as a
        // wrong value.
        return stored()
            == QJsonObject{{"osdShowBasic", false}, {"osdShowCustom", false}, {"osdIntegrationNotification", true}};
    }
    bool isRestored() const
    {
        return stored()
            == QJsonObject{{"osdShowBasic", true}, {"osdShowCustom", true}, {"osdIntegrationNotification", false}};
    }
    void restart()
    {
        // Results are appended and not overwritten, so a callback that ran twice would show in the
        // count.
        BetterDisplaySupport::restartBetterDisplay([this](Result r) { results.push_back(r); }, workspace, clock);
    }

    // Members are built in this order and destroyed in reverse, so the temporary config home is
    // there before the clock and workspace and outlasts them.
    test::TempConfigHome config;
    ManualClock clock;
    InMemoryWorkspace workspace;
    std::vector<Result> results;
};
} // namespace

TEST_F(BetterDisplaySettings, CompatibilityWritesBetterDisplaysOwnDomain)
{
    // Nothing has been written yet, so these are the defaults: both OSDs on and the notification
    // off.
    EXPECT_TRUE(BetterDisplaySupport::osdShowBasic().get());
    EXPECT_TRUE(BetterDisplaySupport::osdShowCustom().get());
    EXPECT_FALSE(BetterDisplaySupport::osdIntegrationNotification().get());
    BetterDisplaySupport::applyCompatibilitySettings();
    EXPECT_TRUE(isCompatible());
}

// Its settings go in only after the old process has gone.
TEST_F(BetterDisplaySettings, RestartWritesAfterTheExitThenRelaunches)
{
    BetterDisplaySupport::applyCompatibilitySettings();
    workspace.start(betterDisplayID, installed);
    restart();
    ASSERT_EQ(workspace.terminateRequests().size(), 1u);
    EXPECT_EQ(workspace.terminateRequests()[0].bundleIdentifier, betterDisplayID);
    // A tenth of a second before the timeout the app still runs, so neither the file nor the
    // launches may have changed.
    clock.advance(BetterDisplaySupport::quitTimeout - 0.1);
    EXPECT_TRUE(isCompatible());
    EXPECT_TRUE(workspace.launches().empty());

    // The exit alone sets off the writing, the relaunch and the result; the clock doesn't move
    // here.
    workspace.quit(betterDisplayID);
    EXPECT_TRUE(isRestored());
    EXPECT_EQ(workspace.launches(), std::vector<AppLocation>{installed});
    EXPECT_EQ(results, std::vector<Result>{Result::relaunched});
    // Going far past the timeout shows that it no longer counts after a finished restart: a second
    // result would make the size 2.
    clock.advance(60.0);
    EXPECT_EQ(results.size(), 1u);
}

TEST_F(BetterDisplaySettings, RestartThatTimesOutChangesNothing)
{
    auto logs = std::make_shared<MemoryLogSink>();
    // The sink has to be in place before the restart, or the error logged at the timeout would not
    // be caught.
    Logger::setSink(logs);
    BetterDisplaySupport::applyCompatibilitySettings();
    workspace.start(betterDisplayID, installed);
    restart();
    clock.advance(BetterDisplaySupport::quitTimeout);
    EXPECT_EQ(results, std::vector<Result>{Result::timedOut});
    EXPECT_TRUE(isCompatible());
    EXPECT_TRUE(workspace.launches().empty());
    ASSERT_FALSE(logs->entries().empty());
    EXPECT_EQ(logs->entries().back().level, LogLevel::Error);
    // Quitting later changes nothing either.
    workspace.quit(betterDisplayID);
    EXPECT_TRUE(isCompatible());
    EXPECT_EQ(results.size(), 1u);
}

TEST_F(BetterDisplaySettings, RestartWhenNotRunningOrNotStartable)
{
    BetterDisplaySupport::applyCompatibilitySettings();
    // With no process to wait for, the settings are restored at once, and an app that wasn't
    // running is neither asked to quit nor launched.
    restart();
    EXPECT_TRUE(isRestored());
    EXPECT_TRUE(workspace.terminateRequests().empty());
    EXPECT_TRUE(workspace.launches().empty());

    // Running from nowhere known: restored, not started again.
    BetterDisplaySupport::applyCompatibilitySettings();
    // The request to quit now ends the app by itself, so the restart finishes without the clock
    // being moved.
    workspace.setQuitsOnRequest(true);
    workspace.start(betterDisplayID);
    restart();
    EXPECT_TRUE(isRestored());
    EXPECT_TRUE(workspace.launches().empty());
    EXPECT_EQ(results, (std::vector<Result>{Result::notRelaunched, Result::notRelaunched}));
    // No timer may stay pending after either restart.
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST_F(BetterDisplaySettings, StatusViewShowsTheDotAboveTheNote)
{
    BetterDisplayStatusView view(nullptr, workspace);
    // The view is shown first so that its layout has placed the labels whose positions are
    // compared at the end.
    view.show();
    EXPECT_EQ(view.status()->text(), "BetterDisplay is not running");
    workspace.start(betterDisplayID);
    EXPECT_EQ(view.status()->text(), "BetterDisplay is running");
    EXPECT_EQ(view.note()->text(),
              "Note: Orvane will change the following BetterDisplay settings to enable compatibility:\n"
              "- Application → Dispatch OSD Notifications (On)\n"
              "- Keyboard → Show brightness, volume, mute OSD (Off)\n"
              "- Keyboard → Show custom OSD icons (Off)");
    EXPECT_LT(view.note()->font().pointSizeF(), view.font().pointSizeF());
    EXPECT_LT(view.status()->geometry().top(), view.note()->geometry().top());
}
