// The real app beside the real mate-settings-daemon, in a MATE session of
// the test's own: an X server, a session bus (with dconf on it, so the
// daemon, gsettings and the app share one settings database in the test's
// config folder) and a pulseaudio. In the Orvane mode the app takes the
// volume keys over from the daemon and gives its bindings back; in the
// System mode the daemon handles the keys and its own OSD stays off.
#include "AppUnderTest.h"
#include "Platform/AudioSystem/tests/PulseTestSupport.h"
#include "PrivateXServer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSaveFile>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString daemonProgram = QStringLiteral("/usr/bin/mate-settings-daemon");
const QString mediaKeys = QStringLiteral("org.mate.SettingsDaemon.plugins.media-keys");

// Every window that maps on the screen from now on, by its WM_CLASS.
class MapWatcher {
public:
    explicit MapWatcher(const QString &display) : c(xcb_connect(display.toUtf8().constData(), nullptr))
    {
        if (xcb_connection_has_error(c))
            return;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const quint32 mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    ~MapWatcher() { xcb_disconnect(c); }

    // The classes of the windows mapped since the last call.
    QStringList mapped()
    {
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        QStringList out;
        while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
            if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY)
                out << windowClass(reinterpret_cast<xcb_map_notify_event_t *>(e)->window);
            std::free(e);
        }
        return out;
    }

    // Whether a window of this class shows now.
    bool viewable(const QString &windowClass) const
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        Reply tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
        if (!tree)
            return false;
        const xcb_window_t *children = xcb_query_tree_children(tree.p);
        for (int i = 0; i < xcb_query_tree_children_length(tree.p); ++i) {
            Reply attributes(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr));
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE
                && this->windowClass(children[i]) == windowClass)
                return true;
        }
        return false;
    }

private:
    QString windowClass(xcb_window_t w) const
    {
        Reply reply(
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
        if (!reply)
            return QStringLiteral("?");
        const char *data = static_cast<const char *>(xcb_get_property_value(reply.p));
        const int length = xcb_get_property_value_length(reply.p);
        return QString::fromLatin1(data, int(qstrnlen(data, length)));
    }

    xcb_connection_t *c;
};

class DesktopDaemonEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFile::exists(daemonProgram))
            GTEST_SKIP() << "no mate-settings-daemon (apt-get install mate-settings-daemon)";
        if (!PrivatePulseServer::canRun())
            GTEST_SKIP() << "no pulseaudio";
        ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";
        ASSERT_TRUE(pulse.start()) << "pulseaudio did not start";
        QDir().mkpath(config());
        QDir().mkpath(runtime());
        QFile::setPermissions(runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("DISPLAY", x.display().toUtf8());
        keyboard = std::make_unique<X11TestKeyboard>();
        ASSERT_TRUE(keyboard->isConnected());
        startBus();
        ASSERT_FALSE(busAddress.isEmpty()) << "dbus-daemon did not start";
        ASSERT_TRUE(pactl({"set-sink-volume", "@DEFAULT_SINK@", "50%"}));
        startDaemon();
        MapWatcher windows(x.display());
        ASSERT_TRUE(daemonHoldsTheVolumeKeys()) << "mate-settings-daemon never changed the volume on a key";
        // What "its OSD never maps" stands on: the watcher sees it map.
        QStringList seen;
        ASSERT_TRUE(waitUntil([&] { return (seen += windows.mapped()).contains("mate-settings-daemon"); }, 3000))
            << "the daemon showed no OSD; mapped: " << seen.join(", ").toStdString();
    }
    void TearDown() override
    {
        for (QProcess *p : {&daemon, &bus})
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000))
                    p->kill();
                p->waitForFinished(5000);
            }
    }

    QString config() const { return m_session.path() + "/config"; }
    QString runtime() const { return m_session.path() + "/runtime"; }

    // What the session's programs share: the display, the bus, the settings
    // database, the audio server, and the desktop's name.
    QProcessEnvironment sessionEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", x.display());
        env.insert("XDG_CONFIG_HOME", config());
        env.insert("XDG_RUNTIME_DIR", runtime());
        env.insert("HOME", m_session.path());
        env.insert("PULSE_SERVER", pulse.address());
        env.insert("XDG_CURRENT_DESKTOP", "MATE");
        env.insert("XDG_SESSION_TYPE", "x11");
        env.remove("WAYLAND_DISPLAY");
        env.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent");
        env.remove("GSETTINGS_BACKEND");
        env.remove("QT_QPA_PLATFORM");
        if (!busAddress.isEmpty())
            env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
        return env;
    }

    // dconf-service starts on the bus with the bus's environment: the test's
    // config and runtime folders.
    void startBus()
    {
        bus.setProcessEnvironment(sessionEnvironment());
        bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1", "--address=unix:dir=" + runtime()});
        if (!bus.waitForStarted(5000))
            return;
        while (!bus.canReadLine() && bus.waitForReadyRead(10000)) {}
        busAddress = QString::fromUtf8(bus.readLine()).trimmed();
    }

    void startDaemon()
    {
        daemon.setProcessEnvironment(sessionEnvironment());
        daemon.setProcessChannelMode(QProcess::MergedChannels);
        daemon.start(daemonProgram, {});
        ASSERT_TRUE(daemon.waitForStarted(5000));
    }

    bool run(const QString &program, const QStringList &arguments, QString *output = nullptr) const
    {
        QProcess p;
        p.setProcessEnvironment(sessionEnvironment());
        p.start(program, arguments);
        if (!p.waitForFinished(10000) || p.exitCode() != 0)
            return false;
        if (output)
            *output = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        return true;
    }
    bool pactl(const QStringList &arguments) const { return run("pactl", arguments); }
    int volume() const { return sinkVolumePercent(pulse.address()).value_or(-1); }

    // The daemon's media-keys settings, one "key value" a line.
    QString bindings() const
    {
        QString out;
        run("gsettings", {"list-recursively", mediaKeys}, &out);
        return out;
    }
    QString binding(const QString &key) const
    {
        QString out;
        run("gsettings", {"get", mediaKeys, key}, &out);
        return out;
    }

    void tapVolumeUp()
    {
        keyboard->press(Keysym::volumeUp);
        keyboard->release(Keysym::volumeUp);
    }

    // The daemon is up once a volume key moves the volume its 5 %.
    bool daemonHoldsTheVolumeKeys()
    {
        const int before = volume();
        for (int attempt = 0; attempt < 20; ++attempt) {
            tapVolumeUp();
            if (waitWhileRunning(
                    daemon, [&] { return volume() != before; }, 1000))
                return true;
        }
        return false;
    }

    // Waits for a condition of the session while nothing is running that
    // the waiting could miss.
    bool waitUntil(const std::function<bool()> &done, int timeoutMs = 10000)
    {
        return waitWhileRunning(daemon, done, timeoutMs);
    }

    std::unique_ptr<AppUnderTest> startApp(const QJsonObject &settings)
    {
        auto app = std::make_unique<AppUnderTest>(settings);
        app->moveSettingsTo(config());
        const QProcessEnvironment session = sessionEnvironment();
        for (const char *name : {"DISPLAY", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "PULSE_SERVER", "XDG_CURRENT_DESKTOP",
                                 "XDG_SESSION_TYPE", "DBUS_SYSTEM_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS", "HOME"})
            app->environment.insert(name, session.value(name));
        app->environment.remove("GSETTINGS_BACKEND");
        app->environment.remove("WAYLAND_DISPLAY");
        EXPECT_TRUE(app->start());
        return app;
    }
    // As another process writing the app's settings file would.
    void writeSetting(const QString &key, const QJsonValue &value)
    {
        const QString path = config() + "/Orvane/com.plovix.Orvane.json";
        QFile in(path);
        QJsonObject object;
        if (in.open(QIODevice::ReadOnly))
            object = QJsonDocument::fromJson(in.readAll()).object();
        in.close();
        object.insert(key, value);
        QSaveFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QJsonDocument(object).toJson());
        ASSERT_TRUE(out.commit());
    }
    QJsonValue storedSetting(const QString &key) const
    {
        QFile in(config() + "/Orvane/com.plovix.Orvane.json");
        if (!in.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(in.readAll()).object().value(key);
    }
    static bool quit(AppUnderTest &app)
    {
        ::kill(pid_t(app.process.processId()), SIGTERM);
        return app.process.waitForFinished(15000) && app.process.exitStatus() == QProcess::NormalExit;
    }
    static bool logged(AppUnderTest &app, const QString &start)
    {
        return app.waitFor([&] {
            for (const QString &m : app.messages())
                if (m.startsWith(start))
                    return true;
            return false;
        });
    }

    // One volume key with the daemon in charge: its 5 % step, once, and
    // its own OSD never maps.
    void theDaemonsKeyShowsNoOSD(const char *when)
    {
        MapWatcher windows(x.display());
        // An OSD of a key from before may still show, until its timeout.
        ASSERT_TRUE(waitUntil([&] { return !windows.viewable("mate-settings-daemon"); })) << when;
        const int before = volume();
        tapVolumeUp();
        EXPECT_TRUE(waitUntil([&] { return volume() == before + 5; }, 5000))
            << when << ": the volume went from " << before << "% to " << volume() << "%";
        waitUntil([] { return false; }, 1500); // its OSD would be up by now
        EXPECT_EQ(volume(), before + 5) << when;
        EXPECT_FALSE(windows.mapped().contains("mate-settings-daemon")) << when << ": the daemon's OSD mapped";
        EXPECT_FALSE(windows.viewable("mate-settings-daemon")) << when;
    }

    PrivateXServer x;
    PrivatePulseServer pulse;
    QProcess bus, daemon;
    QString busAddress;
    std::unique_ptr<X11TestKeyboard> keyboard;
    QTemporaryDir m_session;
};

const QString systemMode = QStringLiteral(R"({"name":"System"})");

} // namespace

// Orvane mode: the daemon lets go of the volume keys, one key changes the
// volume once by Orvane's step and only Orvane's HUD maps; a switch to the
// System mode hands the keys back (and turns the daemon's OSD off); quitting
// leaves the daemon's settings as they were, and its keys work again.
TEST_F(DesktopDaemonEndToEnd, TheVolumeKeysAreHandedOverAndBack)
{
    const QString before = bindings();
    ASSERT_TRUE(before.contains("volume-up 'XF86AudioRaiseVolume'")) << before.toStdString();
    auto app = startApp({});
    ASSERT_TRUE(app->waitUntilListening()) << app->output().toStdString();
    ASSERT_TRUE(logged(*app, "Asked MATE to let go of the media keys")) << app->messages().join('\n').toStdString();
    ASSERT_TRUE(logged(*app, "Took the media keys the desktop let go of")) << app->messages().join('\n').toStdString();
    EXPECT_EQ(binding("volume-up"), "''");
    EXPECT_EQ(app->messages().filter("The X server refused").join('\n'), "");
    EXPECT_TRUE(storedSetting("desktopKeysHandedOverByOrvane").toString().contains(R"("desktop":"MATE")"));

    X11Observer observer;
    MapWatcher windows(x.display());
    const int start = volume();
    tapVolumeUp();
    ASSERT_TRUE(app->waitFor([&] { return std::abs(volume() - (start + 6.25)) <= 1; }, 5000))
        << "from " << start << "% to " << volume() << "%\n"
        << app->messages().join('\n').toStdString();
    EXPECT_TRUE(app->waitFor([&] { return !observer.visibleHUD().isEmpty(); }, 5000)) << "Orvane's HUD did not show";
    app->waitFor([] { return false; }, 1500); // a second change would be in by now
    EXPECT_LE(std::abs(volume() - (start + 6.25)), 1) << "the key changed the volume twice: " << volume() << "%";
    const QStringList mapped = windows.mapped();
    EXPECT_FALSE(mapped.contains("mate-settings-daemon")) << mapped.join(", ").toStdString();
    EXPECT_FALSE(mapped.isEmpty());

    // Another mode: the daemon's volume keys are its own again.
    writeSetting("hideNativeHUDsForAudio", systemMode);
    writeSetting("hideNativeHUDsForBrightness", systemMode);
    EXPECT_TRUE(waitUntil([&] { return binding("volume-up") == "'XF86AudioRaiseVolume'"; })) << bindings().toStdString();
    EXPECT_TRUE(waitUntil([&] { return binding("enable-osd") == "false"; }));
    // The daemon heard of its bindings after it heard of its OSD.
    ASSERT_TRUE(daemonHoldsTheVolumeKeys());
    theDaemonsKeyShowsNoOSD("in the System mode");

    ASSERT_TRUE(quit(*app)) << app->output().toStdString();
    EXPECT_EQ(bindings(), before);
    EXPECT_TRUE(daemonHoldsTheVolumeKeys()) << "the daemon's keys did not work after Orvane quit";
}

// A run killed while it holds the keys: the next run, in the System mode,
// gives the daemon its bindings back at start, keeps its OSD off while it
// runs and gives that back at quit.
TEST_F(DesktopDaemonEndToEnd, AfterACrashTheNextRunGivesTheKeysBackAndTheSystemModeHidesTheDaemonsOSD)
{
    const QString before = bindings();
    {
        auto crashed = startApp({});
        ASSERT_TRUE(crashed->waitUntilListening()) << crashed->output().toStdString();
        ASSERT_TRUE(logged(*crashed, "Asked MATE to let go of the media keys"));
        ::kill(pid_t(crashed->process.processId()), SIGKILL);
        crashed->process.waitForFinished(5000);
    }
    ASSERT_EQ(binding("volume-up"), "''") << "nobody gave the keys back yet";

    writeSetting("hideNativeHUDsForAudio", systemMode);
    writeSetting("hideNativeHUDsForBrightness", systemMode);
    auto app = startApp({});
    ASSERT_TRUE(logged(*app, "Orvane ")) << app->output().toStdString();
    EXPECT_TRUE(waitUntil([&] { return binding("volume-up") == "'XF86AudioRaiseVolume'"; }));
    EXPECT_TRUE(waitUntil([&] { return binding("enable-osd") == "false"; }));
    EXPECT_TRUE(storedSetting("desktopOSDHiddenByOrvane").toString().contains(R"("desktop":"MATE")"));
    ASSERT_TRUE(waitUntil([&] { return daemonHoldsTheVolumeKeys(); }, 15000));
    theDaemonsKeyShowsNoOSD("in the System mode after a crash");

    ASSERT_TRUE(quit(*app)) << app->output().toStdString();
    EXPECT_EQ(bindings(), before);
    EXPECT_TRUE(storedSetting("desktopOSDHiddenByOrvane").isUndefined());
    // With its OSD back, the daemon shows it on a key once it has heard of
    // the change (over D-Bus, a moment after it was written).
    MapWatcher windows(x.display());
    ASSERT_TRUE(waitUntil([&] { return !windows.viewable("mate-settings-daemon"); }));
    QStringList seen;
    bool shown = false;
    for (int attempt = 0; attempt < 5 && !shown; ++attempt) {
        tapVolumeUp();
        shown = waitUntil([&] { return (seen += windows.mapped()).contains("mate-settings-daemon"); }, 1000);
    }
    EXPECT_TRUE(shown) << "the daemon's OSD did not come back; mapped: " << seen.join(", ").toStdString();
}
