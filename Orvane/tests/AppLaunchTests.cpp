#include "Loggable/FileLogSink.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

// The real executable: starts, migrates the settings it finds, logs, waits
// quietly, and ends cleanly on SIGTERM.
TEST(AppLaunch, StartsMigratesLogsAndQuitsOnSigterm)
{
    QTemporaryDir home;
    const QString config = home.path() + "/config", state = home.path() + "/state";
    QDir().mkpath(config + "/Orvane");
    {
        QFile f(config + "/Orvane/com.plovix.Orvane.json");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"volumeShowBarOnScrub": false, "theme": "kept"})");
    }
    QProcess app;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", config);
    env.insert("XDG_STATE_HOME", state);
    if (env.value("DISPLAY").isEmpty())
        env.insert("QT_QPA_PLATFORM", "offscreen");
    app.setProcessEnvironment(env);
    app.start(ORVANE_EXECUTABLE, {});
    ASSERT_TRUE(app.waitForStarted(10000));

    // Started: the start-up line is in its log.
    const QString logs = state + "/Orvane/logs";
    QDeadlineTimer deadline(20000);
    std::vector<orvane::LogEntry> entries;
    while (!deadline.hasExpired()) {
        entries = orvane::FileLogSink::readEntries(logs);
        if (!entries.empty())
            break;
        app.waitForFinished(50);
        ASSERT_EQ(app.state(), QProcess::Running) << app.readAllStandardError().toStdString();
    }
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front().category, "OrvaneAppSubSystem");
    EXPECT_TRUE(entries.front().message.startsWith("Orvane ")) << entries.front().message.toStdString();

    ::kill(app.processId(), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(10000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_EQ(app.readAllStandardOutput().trimmed(), "Migrating volumeShowBarOnScrub");

    QFile f(config + "/Orvane/com.plovix.Orvane.json");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject stored = QJsonDocument::fromJson(f.readAll()).object();
    EXPECT_EQ(stored.value("showHUDOnTouchbarScrubbing"), QJsonValue(false));
    EXPECT_FALSE(stored.contains("volumeShowBarOnScrub"));
    EXPECT_EQ(stored.value("theme"), QJsonValue("kept"));
    EXPECT_EQ(stored.value("hideNativeHUDsForAudio"), QJsonValue(R"({"name":"Orvane"})"));
}
