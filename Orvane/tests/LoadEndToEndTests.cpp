// The real app under load and while the things around it change under it:
// screens coming and going in a burst, its settings file replaced, cut short
// and deleted behind its back, and thousands of volume keys at once. Each
// test gives the app an X server and a session bus of its own, and shares the
// test script's pulseaudio. After each, a volume key still changes the volume
// and shows the HUD, and the user's settings are as the user left them.
#include "Loggable/FileLogSink.h"
#include "Platform/KeySource/tests/X11TestKeyboard.h"
#include "TestSupport/DBusMock.h"
#include "TestSupport/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>

#include "EndToEndSupport.h"
#include "PrivateXServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <unistd.h>

using namespace orvane;

namespace {
// Under AddressSanitizer freed memory is held back (its quarantine), so the
// resident size says nothing about what the app lets go.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool memoryTells = false;
#else
constexpr bool memoryTells = true;
#endif

// Pulse's full volume; every step below is a whole number of its units.
constexpr int fullVolume = 65536;
constexpr int unitsOf(double step)
{
    return int(step * fullVolume);
}

// What the user has set: a step other than the default, a shorter stay of
// the HUD, and settings the app has no reason to touch.
const QJsonObject userSettings{
    {"hasLaunchedBefore", true},
    {"regularStepSize", 1.0 / 32},
    {"systemHUDVisibilityDuration", 1.0},
    {"playSoundWhenAudioChanged", false},
    {"overshooting", false},
    {"showMenuBarIcon", false},
    {"compactHUDInset", 10},
    {"settingsTabSelection", 1},
};
constexpr int userStep = unitsOf(1.0 / 32);
constexpr int defaultStep = unitsOf(1.0 / 16);

// The default sink as pactl reports it: volume in pulse's units, and mute.
std::optional<int> sinkVolume()
{
    QProcess pactl;
    pactl.start("pactl", {"get-sink-volume", "@DEFAULT_SINK@"});
    if (!pactl.waitForFinished(5000) || pactl.exitCode() != 0)
        return std::nullopt;
    const auto m = QRegularExpression("(\\d+) /\\s*\\d+%").match(QString::fromUtf8(pactl.readAllStandardOutput()));
    return m.hasMatch() ? std::optional<int>(m.captured(1).toInt()) : std::nullopt;
}
std::optional<bool> sinkMuted()
{
    QProcess pactl;
    pactl.start("pactl", {"get-sink-mute", "@DEFAULT_SINK@"});
    if (!pactl.waitForFinished(5000) || pactl.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(pactl.readAllStandardOutput()).contains("yes");
}
bool setSink(int percent, bool muted)
{
    return QProcess::execute("pactl", {"set-sink-volume", "@DEFAULT_SINK@", QString::number(percent) + "%"}) == 0
        && QProcess::execute("pactl", {"set-sink-mute", "@DEFAULT_SINK@", muted ? "1" : "0"}) == 0;
}

// A second screen, "Side", as the X server's RandR monitor, made the primary
// one while it is there: what a desktop's display settings do when a monitor
// is plugged in or out. Each call returns once the server has taken it.
struct SideScreen {
    static bool add(const QRect &r)
    {
        const QString geometry = QStringLiteral("%1/%2x%3/%4+%5+%6")
                                     .arg(r.width())
                                     .arg(r.width() * 254 / 960) // millimetres at 96 dpi
                                     .arg(r.height())
                                     .arg(r.height() * 254 / 960)
                                     .arg(r.x())
                                     .arg(r.y());
        return xrandr({"--setmonitor", "*Side", geometry, "none"});
    }
    static bool remove() { return xrandr({"--delmonitor", "Side"}); }
    static bool xrandr(const QStringList &arguments) { return QProcess::execute("xrandr", arguments) == 0; }
};

// The real executable on an X server, a session bus and homes of its own,
// started on the user's settings file; the test's X clients talk to its
// X server.
class LoadEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            GTEST_SKIP() << "needs the pulseaudio that scripts/test.sh starts";
        ASSERT_FALSE(m_x.display().isEmpty()) << "Xvfb did not start";
        ASSERT_TRUE(m_bus.isRunning()) << "no dbus-daemon for a session bus of the test's own";
        m_display.emplace(m_x.display());
        observer = std::make_unique<test::X11Observer>();
        keyboard = std::make_unique<test::X11TestKeyboard>();
        ASSERT_TRUE(observer->ok() && keyboard->isConnected());
        observer->movePointerTo(0, 0);
        QDir().mkpath(settingsFolder());
        QDir().mkpath(runtime());
        QFile::setPermissions(runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        writeAtomically(userSettings);
        ASSERT_TRUE(setSink(50, false));
    }
    void TearDown() override
    {
        if (HasFailure()) { // what the app said, to go with the failure
            const auto entries = FileLogSink::readEntries(logs());
            for (std::size_t i = entries.size() > 40 ? entries.size() - 40 : 0; i < entries.size(); ++i)
                std::printf("app: %s\n", qPrintable(entries[i].message));
            std::printf("%s\n", qPrintable(output().right(4000)));
        }
        if (m_app.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_app.processId()), SIGTERM);
            if (!m_app.waitForFinished(10000))
                m_app.kill();
            m_app.waitForFinished(5000);
        }
        keyboard.reset();
        observer.reset();
        m_display.reset();
    }

    QString settingsFolder() const { return m_home.path() + "/config/Orvane"; }
    QString settingsFile() const { return settingsFolder() + "/com.plovix.Orvane.json"; }
    QString runtime() const { return m_home.path() + "/runtime"; }
    QString logs() const { return m_home.path() + "/state/Orvane/logs"; }

    // Up: following the sound server and listening to the keys.
    bool startApp()
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", m_home.path() + "/config");
        env.insert("XDG_STATE_HOME", m_home.path() + "/state");
        env.insert("XDG_CACHE_HOME", m_home.path() + "/cache");
        env.insert("XDG_RUNTIME_DIR", runtime());
        env.insert("DISPLAY", m_x.display());
        env.insert("DBUS_SESSION_BUS_ADDRESS", m_bus.address());
        env.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent");
        env.remove("QT_QPA_PLATFORM");
        env.remove("XDG_SESSION_ID");
        m_app.setProcessEnvironment(env);
        m_app.setProcessChannelMode(QProcess::MergedChannels);
        m_app.start(ORVANE_EXECUTABLE, {});
        return m_app.waitForStarted(10000)
            && waitWhileRunning([&] { return logged("Following the audio server's default output device") > 0; }, 30000)
            && waitWhileRunning([&] { return logged("Listening to keyboard keys") > 0; }, 10000);
    }
    bool running() const { return m_app.state() == QProcess::Running; }
    QString output() { return QString::fromUtf8(m_app.readAll()); }

    // Waits, with the app running, until done holds.
    bool waitWhileRunning(const std::function<bool()> &done, int timeoutMs)
    {
        return test::waitWhileRunning(m_app, done, timeoutMs, 20);
    }
    // How many messages of this run start with message.
    int logged(const QString &message) const
    {
        int n = 0;
        for (const auto &e : FileLogSink::readEntries(logs()))
            n += e.pid == m_app.processId() && e.message.startsWith(message);
        return n;
    }
    // The app's resident memory in kB, from the kernel's count.
    qint64 residentKB() const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(m_app.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        const auto m = QRegularExpression("VmRSS:\\s*(\\d+) kB").match(QString::fromLatin1(status.readAll()));
        return m.hasMatch() ? m.captured(1).toLongLong() : -1;
    }

    void tap(quint32 keysym)
    {
        keyboard->press(keysym);
        keyboard->release(keysym);
    }
    bool hudShows() const { return !observer->visibleHUD().isEmpty(); }
    bool waitUntilNoHUD()
    {
        return waitWhileRunning([&] { return !hudShows(); }, 10000);
    }

    // One volume press, towards the middle so that no end clamps it: how far
    // it moved the sink, 0 when it did not move it within two seconds.
    int pressedStep()
    {
        const auto before = sinkVolume();
        if (!before)
            return 0;
        tap(*before < fullVolume / 2 ? test::Keysym::volumeUp : test::Keysym::volumeDown);
        std::optional<int> after;
        if (!test::waitUntil([&] { return (after = sinkVolume()) && *after != *before; }, 2000))
            return 0;
        return std::abs(*after - *before);
    }
    // Presses until a press moves the volume by step, as the app takes a
    // change of its settings file in its own time.
    bool pressesStep(int step)
    {
        int last = 0;
        const bool took = waitWhileRunning([&] { return (last = pressedStep()) == step; }, 8000);
        if (!took)
            ADD_FAILURE() << "a press moved the volume by " << last << ", not " << step;
        return took;
    }

    // After whatever the test did: a key still changes the volume by the
    // step the settings give and shows the HUD, which goes away again.
    void expectStillWorks(int step = userStep)
    {
        ASSERT_TRUE(running()) << output().toStdString();
        ASSERT_TRUE(waitUntilNoHUD()) << "a HUD stays on screen";
        EXPECT_EQ(pressedStep(), step) << "a volume key changes the volume";
        EXPECT_TRUE(waitWhileRunning([&] { return hudShows(); }, 5000)) << "and shows the HUD";
        EXPECT_TRUE(waitUntilNoHUD()) << "which then goes";
    }
    // Every value the user set is in the file as the user set it, and
    // nothing was moved aside.
    void expectSettingsKept(const QJsonObject &settings = userSettings) const
    {
        const QJsonObject onDisk = storedSettings();
        for (auto it = settings.constBegin(); it != settings.constEnd(); ++it)
            EXPECT_EQ(onDisk.value(it.key()), it.value()) << it.key().toStdString();
        EXPECT_TRUE(keptAside().isEmpty()) << keptAside().join(' ').toStdString();
    }

    QByteArray settingsBytes() const
    {
        QFile f(settingsFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QJsonObject storedSettings() const { return QJsonDocument::fromJson(settingsBytes()).object(); }
    QStringList keptAside() const { return QDir(settingsFolder()).entryList({"com.plovix.Orvane.json.unreadable-*"}); }
    // As an editor that saves through a new file renamed over the old one.
    void writeAtomically(const QJsonObject &settings) const
    {
        QSaveFile f(settingsFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(settings).toJson());
        ASSERT_TRUE(f.commit());
    }

    std::unique_ptr<test::X11Observer> observer;
    std::unique_ptr<test::X11TestKeyboard> keyboard;

private:
    test::PrivateXServer m_x;
    test::PrivateBus m_bus;
    QTemporaryDir m_home;
    QProcess m_app;
    std::optional<test::DisplayScope> m_display;
};

} // namespace

// A second screen plugged in and out a hundred times in one burst, each
// change on the heels of the last: the app keeps up, the HUD shows on the
// screen that came last and, once it has gone, on the one left, and the
// windows of the screens gone are let go.
TEST_F(LoadEndToEnd, AScreenAddedAndRemovedAHundredTimesInABurst)
{
    ASSERT_TRUE(startApp()) << output().toStdString();
    const QRect screen(0, 0, observer->screen()->width_in_pixels, observer->screen()->height_in_pixels);
    const QRect side(screen.width() / 2, 0, screen.width() / 2, screen.height());
    // The HUD sits at the bottom centre of the main screen.
    const auto pillOn = [](const QRect &s) { return QRect(s.center().x() + 1 - 100, s.bottom() + 1 - 10 - 40, 200, 40); };
    const auto hudMovesTo = [&](const QRect &s) {
        return waitWhileRunning(
            [&] {
                return pressedStep() == userStep
                    && test::waitUntil([&] { return observer->visibleHUD().boundingRect() == pillOn(s); }, 1000);
            },
            15000);
    };

    // Once, to pay what a first screen costs.
    ASSERT_TRUE(SideScreen::add(side)) << "xrandr (x11-xserver-utils) on an X server with RandR monitors";
    ASSERT_TRUE(hudMovesTo(side)) << "the HUD shows on the screen plugged in";
    ASSERT_TRUE(SideScreen::remove());
    ASSERT_TRUE(hudMovesTo(screen)) << "and back on the screen left once it has gone";
    ASSERT_TRUE(waitUntilNoHUD());
    const qint64 before = residentKB();

    constexpr int cycles = 100;
    for (int i = 0; i < cycles; ++i)
        ASSERT_TRUE(SideScreen::add(side) && SideScreen::remove()) << i;
    ASSERT_TRUE(SideScreen::add(side));
    EXPECT_TRUE(hudMovesTo(side)) << "after the burst, on the screen plugged in last";
    ASSERT_TRUE(SideScreen::remove());
    EXPECT_TRUE(hudMovesTo(screen));
    ASSERT_TRUE(waitUntilNoHUD());
    const qint64 after = residentKB();
    std::printf("resident: %lld kB after a screen came and went once, %lld kB after %d more times; %d windows "
                "added, %d removed\n",
                qlonglong(before), qlonglong(after), cycles + 1, logged("Adding new window for Display"),
                logged("Removing window for Display"));
    // A HUD window of that screen's size holds 2 MB of pixels alone.
    if (memoryTells) {
        EXPECT_LE(after - before, 4 * 1024) << "the windows of the screens gone are let go";
    }

    expectStillWorks();
    expectSettingsKept();
}

// What users do to a settings file while the app runs, in order. The app
// takes every file that parses; one cut short (0 bytes, or JSON written
// halfway, as a shell's `>` or an editor writing in place leaves it for a
// moment) is a write under way: the values read last hold, and the app
// writes nothing over it. A deleted file is a reset to the defaults, which
// the app does not write back.
TEST_F(LoadEndToEnd, TheSettingsFileReplacedCutShortAndDeletedWhileTheAppRuns)
{
    ASSERT_TRUE(startApp()) << output().toStdString();
    ASSERT_TRUE(pressesStep(userStep));
    const QString unparsable = QStringLiteral("Settings file %1 is not a JSON object").arg(settingsFile());
    const auto writeInPlace = [&](const QByteArray &bytes, QIODevice::OpenMode mode) {
        QFile f(settingsFile());
        ASSERT_TRUE(f.open(mode));
        ASSERT_EQ(f.write(bytes), bytes.size());
    };

    QJsonObject replaced = userSettings;
    replaced.insert("regularStepSize", 3.0 / 64);
    replaced.insert("overshooting", true);
    writeAtomically(replaced);
    EXPECT_TRUE(pressesStep(unitsOf(3.0 / 64))) << "replaced with other values: taken";

    writeInPlace({}, QIODevice::WriteOnly | QIODevice::Truncate);
    ASSERT_TRUE(waitWhileRunning([&] { return logged(unparsable) == 1; }, 5000)) << "the app read it cut to 0 bytes";
    EXPECT_EQ(pressedStep(), unitsOf(3.0 / 64)) << "cut to 0 bytes: the values read last hold";
    EXPECT_EQ(settingsBytes(), QByteArray()) << "and nothing is written over it";
    writeInPlace(QJsonDocument(userSettings).toJson(), QIODevice::WriteOnly | QIODevice::Append);
    EXPECT_TRUE(pressesStep(userStep)) << "its text written: taken";

    QJsonObject later = userSettings;
    later.insert("regularStepSize", 5.0 / 64);
    const QByteArray text = QJsonDocument(later).toJson();
    writeInPlace(text.left(text.size() / 2), QIODevice::WriteOnly | QIODevice::Truncate);
    ASSERT_TRUE(waitWhileRunning([&] { return logged(unparsable) == 2; }, 5000)) << "the app read it half-written";
    EXPECT_EQ(pressedStep(), userStep) << "half-written: the values read last hold";
    EXPECT_EQ(settingsBytes(), text.left(text.size() / 2)) << "and nothing is written over it";
    writeInPlace(text.mid(text.size() / 2), QIODevice::WriteOnly | QIODevice::Append);
    EXPECT_TRUE(pressesStep(unitsOf(5.0 / 64))) << "its write finished: taken";

    ASSERT_TRUE(QFile::remove(settingsFile()));
    EXPECT_TRUE(pressesStep(defaultStep)) << "deleted: the defaults";
    EXPECT_FALSE(QFile::exists(settingsFile())) << "and the app does not write them back";

    writeAtomically(userSettings);
    EXPECT_TRUE(pressesStep(userStep)) << "written anew: taken";
    EXPECT_TRUE(keptAside().isEmpty()) << keptAside().join(' ').toStdString();
    EXPECT_EQ(storedSettings(), userSettings) << "the file holds what the user wrote, nothing else";
    expectStillWorks();
}

// Five thousand volume presses as fast as XTest sends them, up past the top,
// up and down there, down past the bottom (which mutes) and up again: every
// press counts, in order, with the settings' step; the memory they cost
// stays bounded; and the HUD leaves once the last one is let go.
TEST_F(LoadEndToEnd, FiveThousandVolumeKeysAsFastAsXTestSendsThem)
{
    ASSERT_TRUE(startApp()) << output().toStdString();
    const auto press = [&](quint32 key, int times) {
        for (int i = 0; i < times; ++i)
            tap(key);
    };

    // The first thousand, from 50 % to the top and on against it.
    press(test::Keysym::volumeUp, 1000);
    ASSERT_TRUE(waitWhileRunning([&] { return sinkVolume() == fullVolume; }, 20000)) << "presses up from 50 %";
    ASSERT_TRUE(waitUntilNoHUD());
    const qint64 afterFirst = residentKB();

    for (int i = 0; i < 1000; ++i) {
        tap(test::Keysym::volumeDown);
        tap(test::Keysym::volumeUp);
    }
    press(test::Keysym::volumeDown, 1990);
    press(test::Keysym::volumeUp, 10);
    constexpr int expected = 10 * userStep; // from muted at 0, ten steps up
    // The level passes the expected one on the way down; once the HUD has
    // gone, no press is left to take.
    waitWhileRunning([&] { return sinkVolume() == expected && sinkMuted() == false; }, 30000);
    ASSERT_TRUE(waitUntilNoHUD()) << "a HUD stays on screen after the last press";
    EXPECT_EQ(sinkVolume(), expected) << "5,000 presses, each one step of " << userStep;
    EXPECT_EQ(sinkMuted(), false);

    const qint64 atEnd = residentKB();
    std::printf("resident: %lld kB after the first 1,000 presses, %lld kB after 5,000\n", qlonglong(afterFirst),
                qlonglong(atEnd));
    if (memoryTells) {
        EXPECT_LE(atEnd - afterFirst, 8 * 1024) << "the presses' memory is let go";
    }

    expectStillWorks();
    expectSettingsKept();
}
