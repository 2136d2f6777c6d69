// Faults around the real app: its audio server killed and started again
// while keys are pressed, its session bus restarted, its helper killed again
// and again while a player plays, and Lunar hanging up at once on every
// connection. After each the app must still work as a user sees it (a
// volume key moves the volume and shows the HUD) and keep every setting the
// user had. Each test gives the app a pulseaudio and a session bus of its
// own, so no other test's server or bus goes away with them; the keys and
// the screen are the test script's X server's.
#include "AppUnderTest.h"
#include "LunarPort.h"
#include "TestSupport/PrivateNetwork.h"

#include "Platform/AudioSystem/tests/PulseTestSupport.h"
#include "Platform/Mpris/tests/TestPlayers.h"
#include "TestSupport/TinyFilesystem.h"

#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace orvane;
using namespace std::chrono_literals;

namespace {

// What the user had set before the fault; none of it may be lost.
const QJsonObject userSettings{
    {"hasLaunchedBefore", true},
    {"reduceTranslucency", true},
    {"ignoreDock", true},
    {"settingsTabSelection", 0}, // General: no HUD in edit mode beside it
    {"theme", R"({"all":{"_0":"classic"}})"},
    // Now playing from whatever the desktop's players play, through the helper.
    {"nowPlayingEnabled", true},
    {"nowPlayingUseScriptingBridge", false},
    {"nowPlayingTheme", R"({"all":{"_0":"classic"}})"},
};

class FaultsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs the X server that scripts/test.sh starts";
        if (!test::PrivatePulseServer::canRun())
            GTEST_SKIP() << "needs pulseaudio (scripts/setup.sh installs it)";
        ASSERT_TRUE(x.ok());
        ASSERT_TRUE(keyboard.isConnected());
        if (x.compositorRuns())
            GTEST_SKIP() << "a compositing manager runs on this display; the test script's Xvfb has none";
        x.movePointerTo(0, 0);
        ASSERT_TRUE(pulse.start()) << "pulseaudio did not start";
        ASSERT_TRUE(test::pactl(pulse.address(), {"set-sink-volume", "@DEFAULT_SINK@", "50%"}).has_value());
        ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    }
    void TearDown() override
    {
        // What the app said, to read a failure by.
        if (HasFailure() && app)
            for (const QString &m : app->messages().mid(std::max<qsizetype>(0, app->messages().size() - 80)))
                std::printf("  log: %s\n", qPrintable(m.left(300)));
    }

    // The app on the test's audio server and bus, with the user's settings
    // and these; up and working before the fault. prepare runs before it starts.
    void startApp(const QJsonObject &more = {}, const std::function<void(test::AppUnderTest &)> &prepare = {})
    {
        QJsonObject settings = userSettings;
        for (auto it = more.begin(); it != more.end(); ++it)
            settings.insert(it.key(), it.value());
        app = std::make_unique<test::AppUnderTest>(settings);
        app->environment.insert("PULSE_SERVER", pulse.address());
        app->environment.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
        // No real session to follow.
        app->environment.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent");
        app->environment.remove("XDG_SESSION_ID");
        if (prepare)
            prepare(*app);
        ASSERT_TRUE(app->start());
        ASSERT_TRUE(app->waitUntilListening()) << app->output().toStdString();
        ASSERT_EQ(volumeKeyFails(), "") << "before the fault";
    }

    std::string volumeKeyFails() { return test::volumeKeyFails(*app, x, keyboard, pulse.address()).toStdString(); }

    // After the fault: still running, a key still works, nothing lost.
    void expectStillWorks()
    {
        ASSERT_TRUE(app->isRunning()) << app->output().toStdString();
        EXPECT_EQ(volumeKeyFails(), "");
        EXPECT_EQ(app->lostSettings().join("; ").toStdString(), "") << "settings lost";
    }

    bool onBus(const QString &name) { return bus.connection().interface()->isServiceRegistered(name).value(); }

    // One of the app's intents, as `orvane --intent` calls it; the reply.
    QDBusMessage intent(const QString &method, const QVariantList &arguments = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall("com.plovix.Orvane", "/com/plovix/Orvane",
                                                           "com.plovix.Orvane.Intents", method);
        call.setArguments(arguments);
        return bus.connection().call(call, QDBus::Block, 10000);
    }
    QByteArray settingsBytes() const
    {
        QFile file(app->settingsFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }
    QJsonObject settingsOnDisk() const { return QJsonDocument::fromJson(settingsBytes()).object(); }
    // No HUD shows in the moment after a key, where one would.
    bool noHUDFollows()
    {
        return !app->waitFor([&] { return !x.visibleHUD().isEmpty(); }, 1500);
    }

    test::X11Observer x;
    test::X11TestKeyboard keyboard;
    test::PrivatePulseServer pulse;
    test::RestartableBus bus;
    std::unique_ptr<test::AppUnderTest> app;
};

// Lunar's side of its report channel, on its port, hanging up on every
// connection at once (up to a thousand times); it notes when each came.
class HangingUpLunar {
public:
    static constexpr int maxConnections = 1000;

    ~HangingUpLunar()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            ::close(m_listener);
    }

    bool listen()
    {
        if ((m_listener = test::listenOnLunarsPort(16)) < 0)
            return false;
        m_clock.start();
        m_thread = std::thread([this] {
            for (int n = 0; n < maxConnections && !m_stop;) {
                pollfd p{m_listener, POLLIN, 0};
                if (::poll(&p, 1, 100) <= 0)
                    continue;
                const int peer = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (peer < 0)
                    continue;
                ::close(peer);
                ++n;
                const std::lock_guard lock(m_mutex);
                m_times.push_back(m_clock.elapsed());
            }
        });
        return true;
    }

    // When each connection came, in milliseconds since listen().
    std::vector<qint64> times() const
    {
        const std::lock_guard lock(m_mutex);
        return m_times;
    }
    size_t connections() const { return times().size(); }

private:
    int m_listener = -1;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
    QElapsedTimer m_clock;
    mutable std::mutex m_mutex;
    std::vector<qint64> m_times;
};

} // namespace

// The server is killed (no goodbye) twice, with volume keys pressed while it
// is gone and as it comes back at the same address: the app finds it again
// and the next key moves the new server's sink.
TEST_F(FaultsEndToEnd, TheAudioServerKilledAndStartedAgainWhileKeysArePressed)
{
    startApp();
    const QRegularExpression connected("^Connected to the audio server"), lost("^Lost the audio server");
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const qint64 server = pulse.pid();
        ASSERT_GT(server, 0);
        for (int press = 0; press < 12; ++press) {
            if (press == 3) {
                ::kill(pid_t(server), SIGKILL);
                pulse.stop();
            }
            if (press == 9) {
                ASSERT_TRUE(pulse.start()) << "pulseaudio did not start again";
            }
            const quint32 key = press % 2 ? test::Keysym::volumeDown : test::Keysym::volumeUp;
            keyboard.press(key);
            keyboard.release(key);
        }
        ASSERT_TRUE(app->waitForLogged(lost, round)) << app->output().toStdString();
        ASSERT_TRUE(app->waitForLogged(connected, round + 1, 15000)) << "the app found the server again";
        ASSERT_TRUE(app->waitForLogged(QRegularExpression("^Following the audio server's default output device"),
                                       round + 1, 5000));
        expectStillWorks();
    }
}

// The session's dbus-daemon dies and a new one comes up at the same address:
// the app outlives it and keeps its keys and settings.
TEST_F(FaultsEndToEnd, TheSessionBusRestarted)
{
    startApp();
    ASSERT_TRUE(app->waitFor([&] { return onBus("com.plovix.Orvane"); }, 10000)) << "the app offers its intents";

    bus.stop();
    keyboard.press(test::Keysym::volumeUp);
    keyboard.release(test::Keysym::volumeUp);
    ASSERT_TRUE(bus.start());
    expectStillWorks();
}

// ... and is reachable again on the new bus: its intents from the command
// line, and through a helper that follows the new bus, a player started
// there.
TEST_F(FaultsEndToEnd, TheIntentsAreOfferedAgainOnARestartedSessionBus)
{
    if (!test::MpvPlayer::isAvailable())
        GTEST_SKIP() << "mpv and mpv-mpris are not installed (scripts/setup.sh installs them)";
    QTemporaryDir music;
    const QString track = music.filePath("track.mp3");
    ASSERT_TRUE(test::writeTestTrack(track, {"Before", "Faults Artist", "Faults Album", 60, test::testCover()}));
    auto mpv = std::make_unique<test::MpvPlayer>(bus.address(), track);
    ASSERT_TRUE(test::waitUntil([&] { return onBus("org.mpris.MediaPlayer2.mpv"); }, 10000))
        << mpv->output().toStdString();
    startApp();
    ASSERT_TRUE(app->waitFor([&] { return onBus("com.plovix.Orvane"); }, 10000)) << "the app offers its intents";
    const QRegularExpression allowed("^mpv is Allowed$");
    ASSERT_TRUE(app->waitFor([&] { return app->count(allowed) > 0; }, 15000)) << "mpv's item reaches the app";

    bus.stop();
    mpv.reset();
    ASSERT_TRUE(bus.start());
    EXPECT_TRUE(app->waitFor([&] { return onBus("com.plovix.Orvane"); }, 10000))
        << "the app offers its intents on the new bus";
    QProcess cli;
    cli.setProcessEnvironment(app->environment);
    cli.start(ORVANE_EXECUTABLE, {"--intent", "show-now-playing=3s"});
    ASSERT_TRUE(cli.waitForFinished(10000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAll().toStdString();

    const qsizetype items = app->count(allowed);
    ASSERT_TRUE(test::writeTestTrack(track, {"After", "Faults Artist", "Faults Album", 60, test::testCover()}));
    test::MpvPlayer next(bus.address(), track);
    ASSERT_TRUE(test::waitUntil([&] { return onBus("org.mpris.MediaPlayer2.mpv"); }, 10000))
        << next.output().toStdString();
    EXPECT_TRUE(app->waitFor([&] { return app->count(allowed) > items; }, 15000))
        << "the next track reaches the app through the helper on the new bus";
    expectStillWorks();
}

// mpv plays over MPRIS while the helper that follows it is killed five
// times: each time the app starts it again, connects, and the playing item
// comes back to it, without showing now playing for a track that did not
// change.
TEST_F(FaultsEndToEnd, TheHelperKilledAgainAndAgainWhileAPlayerPlays)
{
    if (!test::MpvPlayer::isAvailable())
        GTEST_SKIP() << "mpv and mpv-mpris are not installed (scripts/setup.sh installs them)";
    QTemporaryDir music;
    const QString track = music.filePath("track.mp3");
    ASSERT_TRUE(test::writeTestTrack(track, {"Faults Title", "Faults Artist", "Faults Album", 60, test::testCover()}));
    test::MpvPlayer mpv(bus.address(), track);
    ASSERT_TRUE(mpv.isRunning());
    ASSERT_TRUE(test::waitUntil([&] { return onBus("org.mpris.MediaPlayer2.mpv"); }, 10000)) << mpv.output().toStdString();
    startApp();

    const QRegularExpression started("^Started OrvaneHelper \\(pid (\\d+)\\)"), connected("^Connected to .*OrvaneHelper");
    // The helper that runs now, and whether the item came over its connection.
    const auto helper = [&] {
        const QStringList said = app->messages();
        qint64 pid = 0;
        bool item = false;
        for (const QString &m : said) {
            if (const auto s = started.match(m); s.hasMatch())
                pid = s.captured(1).toLongLong();
            if (connected.match(m).hasMatch())
                item = false;
            else if (m == "mpv is Allowed")
                item = true;
        }
        return std::make_pair(pid, item);
    };
    ASSERT_TRUE(app->waitFor([&] { return helper().second; }, 15000)) << "mpv's item reaches the app";
    // A new helper's first item is the same track, not a change: nothing pops up.
    const QRegularExpression shown("^Now playing is shown");
    const qsizetype shownBefore = app->count(shown);
    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE(round);
        const qint64 killed = helper().first;
        ASSERT_GT(killed, 0);
        const qsizetype connections = app->count(connected);
        ASSERT_EQ(::kill(pid_t(killed), SIGKILL), 0);
        ASSERT_TRUE(app->waitFor([&] {
            const auto [pid, item] = helper();
            return pid != killed && item && app->count(connected) > connections;
        })) << "a new helper, connected, and the item again";
    }
    EXPECT_EQ(app->count(shown), shownBefore) << "a helper's restart showed now playing";
    EXPECT_TRUE(mpv.isRunning());
    expectStillWorks();
}

// Lunar runs and takes connections but hangs up on each at once: the app
// tries again a few times, a growing pause apart, then waits for Lunar to
// start anew instead of hammering it; meanwhile it answers a second launch
// and its keys.
TEST_F(FaultsEndToEnd, LunarHangingUpAtOnceIsTriedAgainAtAPace)
{
    // Nobody else on the machine dials our fake Lunar, nor listens in its place.
    ORVANE_REQUIRE_PRIVATE_NETWORK();
    HangingUpLunar lunar;
    ASSERT_TRUE(lunar.listen()) << "port 23803 stays taken";
    ASSERT_TRUE(bus.connection().registerService("fyi.lunar.Lunar"));
    // Lunar reports the brightness; the volume keys stay the app's.
    startApp({{"hideNativeHUDsForBrightness", R"({"name":"Lunar"})"}});
    ASSERT_TRUE(app->waitFor([&] { return lunar.connections() >= 1; })) << "the app connects to Lunar";

    // Over the next ten seconds: three more tries, 1, 2 and 4 s apart, then
    // none.
    EXPECT_FALSE(app->waitFor([&] { return lunar.connections() > 4; }, 10000)) << lunar.connections() << " connections";
    const std::vector<qint64> times = lunar.times();
    EXPECT_EQ(times.size(), 4u) << "tried again, and not without end";
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_GE(times[i] - times[i - 1], 900 << (i - 1)) << "the pause before try " << i;

    // Still the app's keys and a second launch, at once.
    ASSERT_TRUE(app->isRunning()) << app->output().toStdString();
    QElapsedTimer took;
    took.start();
    QProcess second;
    second.setProcessEnvironment(app->environment);
    second.start(ORVANE_EXECUTABLE, {});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_LE(took.elapsed(), 3000) << "a second launch is answered at once";
    expectStillWorks();
}

// A setting changed where the disk can't take it: a full disk, a folder the
// user made read-only. The change holds for the run (the next volume key
// shows no HUD), the file stays as it was byte for byte, the failure is
// logged once, and once the folder takes writes again the quit writes it.
TEST_F(FaultsEndToEnd, ASettingThatCannotBeWrittenHoldsForTheRunAndTheFileStaysWhole)
{
    struct Case {
        const char *what;
        bool fullDisk;
        const char *logged;
    };
    for (const Case &c :
         {Case{"a full disk", true, "No space left on device"}, Case{"a read-only folder", false, "Permission denied"}}) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<test::TinyFilesystem> disk;
        if (c.fullDisk) {
            disk = std::make_unique<test::TinyFilesystem>(256 * 1024);
            if (!disk->unavailable().isEmpty()) {
                std::printf("[ SKIPPED  ] %s: %s\n", c.what, qPrintable(disk->unavailable()));
                continue;
            }
        }
        const QString folder = disk ? disk->path() : QString();
        startApp({}, [&](test::AppUnderTest &a) {
            a.runAsAUser = true;
            if (disk)
                a.moveSettingsTo(folder);
        });
        const QString settingsFolder = QFileInfo(app->settingsFile()).absolutePath();
        if (disk) {
            ASSERT_TRUE(test::TinyFilesystem::fillFolder(settingsFolder));
        } else {
            ASSERT_TRUE(QFile::setPermissions(settingsFolder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
        const QByteArray before = settingsBytes();

        const QDBusMessage reply = intent("EnableAudio", {false});
        ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
        const QRegularExpression failed("^Cannot write settings file .*" + QRegularExpression::escape(c.logged));
        ASSERT_TRUE(app->waitForLogged(failed)) << "the failure is logged";
        keyboard.press(test::Keysym::volumeUp);
        keyboard.release(test::Keysym::volumeUp);
        EXPECT_TRUE(noHUDFollows()) << "the volume HUD is off for the run";
        ASSERT_EQ(intent("EnableNowPlaying", {false}).type(), QDBusMessage::ReplyMessage);
        EXPECT_EQ(settingsBytes(), before);
        EXPECT_EQ(app->count(failed), 1);

        if (disk)
            QFile::remove(settingsFolder + "/filler");
        else
            QFile::setPermissions(settingsFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ::kill(pid_t(app->process.processId()), SIGTERM);
        ASSERT_TRUE(app->process.waitForFinished(10000));
        EXPECT_EQ(settingsOnDisk().value("volumeHudEnabled"), QJsonValue(false)) << "written on the way out";
        EXPECT_EQ(settingsOnDisk().value("nowPlayingEnabled"), QJsonValue(false));
        EXPECT_EQ(app->lostSettings().filter(QRegularExpression("^(?!volumeHudEnabled|nowPlayingEnabled)")).join("; "), "");
        app.reset();
    }
}

// An intent's string larger than any mode name is refused: the caller hears
// why, nothing is stored, the file stays readable, and the app works on.
// An unknown name of sensible size is still stored.
TEST_F(FaultsEndToEnd, AnOversizedIntentIsRefusedAndLosesNothing)
{
    startApp();
    const QByteArray before = settingsBytes();
    const QDBusMessage reply = intent("SetAudioEventControllerMode", {QString(5'000'000, u'x')});
    EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(reply.errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
    EXPECT_EQ(intent("SetBrightnessEventControllerMode", {QString(65, u'x')}).type(), QDBusMessage::ErrorMessage);
    ASSERT_EQ(intent("EnableNowPlaying", {true}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(settingsBytes(), before);
    expectStillWorks();

    ASSERT_EQ(intent("SetBrightnessEventControllerMode", {"Nonsense"}).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(app->waitFor(
        [&] { return settingsOnDisk().value("hideNativeHUDsForBrightness") == QJsonValue(R"({"name":"Nonsense"})"); }));
    EXPECT_EQ(app->lostSettings().join("; "), "");
}

// Twenty other processes write a key each while the app writes its own:
// the lock beside the file keeps every key of every writer.
TEST_F(FaultsEndToEnd, OtherWritersAndTheAppKeepEachOthersKeys)
{
    startApp();
    const QString folder = QFileInfo(app->settingsFile()).absolutePath();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::unique_ptr<QProcess>> writers;
        for (int i = 0; i < 20; ++i) {
            writers.push_back(std::make_unique<QProcess>());
            writers.back()->start(
                SETTINGS_WRITER,
                {folder, "com.plovix.Orvane", QString("writer%1.%2").arg(round).arg(i), QString::number(i)});
            ASSERT_EQ(intent("EnableKeyboardBrightness", {i % 2 == 0}).type(), QDBusMessage::ReplyMessage);
        }
        for (auto &w : writers)
            ASSERT_TRUE(w->waitForFinished(20000) && w->exitCode() == 0) << w->readAllStandardError().toStdString();
        ASSERT_EQ(intent("EnableKeyboardBrightness", {true}).type(), QDBusMessage::ReplyMessage);
        const auto missing = [&] {
            QStringList out;
            const QJsonObject now = settingsOnDisk();
            for (int i = 0; i < 20; ++i)
                if (now.value(QString("writer%1.%2").arg(round).arg(i)) != QJsonValue(i))
                    out << QString("writer%1.%2").arg(round).arg(i);
            if (now.value("keyboardBrightnessEnabled") != QJsonValue(true))
                out << "keyboardBrightnessEnabled";
            return out;
        };
        EXPECT_TRUE(app->waitFor([&] { return missing().isEmpty(); }, 5000)) << missing().join(' ').toStdString();
    }
    expectStillWorks();
}

// The feedback sound, turned on while the app runs (as the Audio page or
// another writer does): the next volume key plays it on the app's audio
// server, where before the same key played nothing.
TEST_F(FaultsEndToEnd, TheFeedbackSoundTurnedOnPlaysOnTheNextVolumeKey)
{
    startApp({{"playSoundWhenAudioChanged", false}});
    // Every playback stream the server opens, as pactl reports it.
    QProcess events;
    // Line-buffered: pactl's own output waits for a full buffer on a pipe.
    events.start("stdbuf", {"-oL", "pactl", "--server=" + pulse.address(), "subscribe"});
    ASSERT_TRUE(events.waitForStarted());
    QByteArray seen;
    const auto streams = [&] {
        while (events.waitForReadyRead(0))
            seen += events.readAllStandardOutput();
        return QString::fromUtf8(seen).count(QRegularExpression("Event 'new' on sink-input"));
    };
    ASSERT_EQ(volumeKeyFails(), "");
    EXPECT_EQ(streams(), 0) << "a sound played with the switch off";

    const QString folder = QFileInfo(app->settingsFile()).absolutePath();
    QProcess writer;
    writer.start(SETTINGS_WRITER, {folder, "com.plovix.Orvane", "playSoundWhenAudioChanged", "true"});
    ASSERT_TRUE(writer.waitForFinished(20000) && writer.exitCode() == 0);
    EXPECT_TRUE(app->waitFor(
        [&] {
            if (!volumeKeyFails().empty())
                return false;
            return app->waitFor([&] { return streams() > 0; }, 2000);
        },
        15000))
        << "no sound played on the volume key; the server said:\n"
        << seen.toStdString();
    events.kill();
    events.waitForFinished();
    EXPECT_TRUE(app->isRunning());
}

// A flood of intents, each a settings change, while volume keys are pressed:
// every press still moves the volume, soon.
TEST_F(FaultsEndToEnd, AnIntentsFloodDelaysNoVolumeKey)
{
    startApp();
    std::atomic<bool> flooding = true;
    std::thread flood([&] {
        QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), "flood");
        for (int i = 0; flooding && i < 5000; ++i) {
            QDBusMessage call
                = QDBusMessage::createMethodCall("com.plovix.Orvane", "/com/plovix/Orvane", "com.plovix.Orvane.Intents",
                                                 i % 2 ? "EnableNowPlaying" : "EnableKeyboardBrightness");
            call.setArguments({(i / 2) % 2 == 0});
            connection.call(call, QDBus::Block, 10000);
        }
        QDBusConnection::disconnectFromBus("flood");
    });
    for (int press = 0; press < 5; ++press) {
        SCOPED_TRACE(press);
        const auto before = test::sinkVolumePercent(pulse.address());
        ASSERT_TRUE(before.has_value());
        const quint32 key = *before > 50 ? test::Keysym::volumeDown : test::Keysym::volumeUp;
        const double expected = *before + (*before > 50 ? -6.25 : 6.25);
        keyboard.press(key);
        keyboard.release(key);
        EXPECT_TRUE(app->waitFor(
            [&] {
                const auto now = test::sinkVolumePercent(pulse.address());
                return now && std::abs(*now - expected) <= 1;
            },
            2000))
            << "the key moved the volume one step";
    }
    flooding = false;
    flood.join();
    EXPECT_TRUE(app->isRunning()) << app->output().toStdString();
}
