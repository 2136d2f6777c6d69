// The real app in a Wayland session: the headless sway of scripts/test.sh
// (start_sway), no X server, the test script's bus and pulseaudio. The
// compositor lets no client take keys: `orvane --key` hands them over, and
// the onboarding is an ordinary window of the compositor's.
#include "TestSupport/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "EndToEndSupport.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace orvane;
using test::logged;
using test::sinkVolumePercent;

namespace {

// The windows sway holds, by title, each with its app id.
QStringList swayWindows()
{
    QProcess swaymsg;
    swaymsg.start("swaymsg", {"-t", "get_tree", "-r"});
    if (!swaymsg.waitForFinished(5000))
        return {};
    QStringList found;
    std::function<void(const QJsonObject &)> walk = [&](const QJsonObject &node) {
        if (node.contains("app_id") && !node.value("app_id").isNull())
            found << node.value("app_id").toString() + ": " + node.value("name").toString();
        for (const char *children : {"nodes", "floating_nodes"})
            for (const QJsonValue &child : node.value(children).toArray())
                walk(child.toObject());
    };
    walk(QJsonDocument::fromJson(swaymsg.readAllStandardOutput()).object());
    return found;
}

TEST(WaylandEndToEnd, OnSwayTheCommandLinesVolumeKeyRaisesTheSinkAndTheOnboardingIsAWindow)
{
    const QString socket = qEnvironmentVariable("ORVANE_SWAY_WAYLAND_DISPLAY");
    if (socket.isEmpty() || qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        GTEST_SKIP() << "needs the headless sway and pulseaudio that scripts/test.sh starts";
    QProcess setVolume;
    setVolume.start("pactl", {"set-sink-volume", "@DEFAULT_SINK@", "50%"});
    ASSERT_TRUE(setVolume.waitForFinished(5000));
    ASSERT_EQ(sinkVolumePercent(), 50);

    // A Wayland session as a desktop starts it: no DISPLAY.
    QTemporaryDir home;
    QDir().mkpath(home.path() + "/runtime");
    QFile::setPermissions(home.path() + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString logs = home.path() + "/state/Orvane/logs";
    auto env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    env.insert("WAYLAND_DISPLAY", socket);
    env.insert("XDG_SESSION_TYPE", "wayland");
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("XDG_STATE_HOME", home.path() + "/state");
    env.insert("XDG_RUNTIME_DIR", home.path() + "/runtime");
    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(ORVANE_EXECUTABLE, QStringList());
    ASSERT_TRUE(app.waitForStarted(5000));
    auto stop = qScopeGuard([&] {
        ::kill(pid_t(app.processId()), SIGTERM);
        app.waitForFinished(10000);
    });
    ASSERT_TRUE(test::waitWhileRunning(
        app, [&] { return logged(logs, "Listening to keyboard keys [volumeUp, volumeDown, mute"); }, 60000))
        << app.readAll().toStdString();
    EXPECT_TRUE(test::waitUntil([] { return swayWindows().contains("orvane: Welcome to Orvane"); }, 10000))
        << "the first start's onboarding, a window on sway: " << swayWindows().join("; ").toStdString();

    QProcess key;
    key.setProcessEnvironment(env);
    key.start(ORVANE_EXECUTABLE, {"--key", "volume-up"});
    ASSERT_TRUE(key.waitForFinished(10000));
    EXPECT_EQ(key.exitCode(), 0) << key.readAllStandardError().toStdString();
    EXPECT_TRUE(test::waitUntil([] { return sinkVolumePercent() == 56; }, 5000)) << "50% + 1/16";

    // Shift+Alt: the finer step (1/64).
    key.start(ORVANE_EXECUTABLE, {"--key", "volume-down", "--modifiers", "shift,alt"});
    ASSERT_TRUE(key.waitForFinished(10000));
    EXPECT_EQ(key.exitCode(), 0) << key.readAllStandardError().toStdString();
    EXPECT_TRUE(test::waitUntil([] { return sinkVolumePercent() == 55; }, 5000))
        << "56.25% - 1/64, about 55%: " << sinkVolumePercent().value_or(-1);
}

} // namespace
