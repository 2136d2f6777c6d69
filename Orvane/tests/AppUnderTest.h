#pragma once

// The real app as a user runs it, for the end-to-end tests of faults and
// load: homes, a runtime folder and a settings file of its own, the services
// it talks to given by address, its log read back, and the user's own check
// that it still works (a volume key changes the volume and shows the HUD).
// The including target defines ORVANE_EXECUTABLE.

#include "EndToEndSupport.h"
#include "Loggable/FileLogSink.h"
#include "Platform/KeySource/tests/X11TestKeyboard.h"
#include "TestSupport/RestartableBus.h"
#include "TestSupport/TestSupport.h"

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

#include <unistd.h>

#include <cmath>
#include <csignal>
#include <functional>
#include <optional>
#include <utility>

namespace orvane::test {

// The real executable with its settings file written before it starts;
// SIGTERM when it goes. The environment is the test's own with the homes
// swapped; a test points it at its services before start().
class AppUnderTest {
public:
    explicit AppUnderTest(QJsonObject settings) : m_settings(std::move(settings))
    {
        QDir().mkpath(m_configHome + QStringLiteral("/Orvane"));
        QDir().mkpath(runtime());
        QFile::setPermissions(runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile file(settingsFile());
        if (file.open(QIODevice::WriteOnly))
            file.write(QJsonDocument(m_settings).toJson());
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_configHome);
        environment.insert(QStringLiteral("XDG_STATE_HOME"), m_home.path() + QStringLiteral("/state"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.path() + QStringLiteral("/cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    }
    ~AppUnderTest()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(process.processId()), SIGTERM);
        if (!process.waitForFinished(10000))
            process.kill();
        process.waitForFinished(5000);
    }
    AppUnderTest(const AppUnderTest &) = delete;
    AppUnderTest &operator=(const AppUnderTest &) = delete;

    QString runtime() const { return m_home.path() + QStringLiteral("/runtime"); }
    QString logs() const { return m_home.path() + QStringLiteral("/state/Orvane/logs"); }
    QString settingsFile() const { return m_configHome + QStringLiteral("/Orvane/com.plovix.Orvane.json"); }

    // Makes configHome the app's config home, with the settings file written
    // so far; before start().
    void moveSettingsTo(const QString &configHome)
    {
        QDir().mkpath(configHome + QStringLiteral("/Orvane"));
        QFile::copy(settingsFile(), configHome + QStringLiteral("/Orvane/com.plovix.Orvane.json"));
        m_configHome = configHome;
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    }

    bool start()
    {
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        // Run as root, root's power to write any file whatever its mode is
        // left behind, so a read-only folder is one for the app too.
        if (runAsAUser && ::geteuid() == 0)
            process.start(QStringLiteral("setpriv"),
                          {QStringLiteral("--bounding-set=-dac_override,-dac_read_search"), QStringLiteral("--"),
                           QStringLiteral(ORVANE_EXECUTABLE)});
        else
            process.start(QStringLiteral(ORVANE_EXECUTABLE), {});
        if (!process.waitForStarted(10000))
            return false;
        m_pid = process.processId();
        return true;
    }
    bool isRunning() const { return process.state() == QProcess::Running; }
    // What it said on its terminal, and how it ended if it did.
    QString output()
    {
        QString out = QString::fromLocal8Bit(process.readAll());
        if (process.state() == QProcess::NotRunning)
            out += QStringLiteral("\n[ended: %1 %2]")
                       .arg(process.exitStatus() == QProcess::CrashExit ? QStringLiteral("by signal")
                                                                        : QStringLiteral("with status"))
                       .arg(process.exitCode());
        return out;
    }

    // The messages this run logged, in order.
    QStringList messages() const
    {
        QStringList out;
        for (const auto &e : FileLogSink::readEntries(logs()))
            if (e.pid == m_pid)
                out << e.message;
        return out;
    }
    qsizetype count(const QRegularExpression &pattern) const { return messages().filter(pattern).size(); }

    // Waits, while the app runs, until done holds.
    bool waitFor(const std::function<bool()> &done, int timeoutMs = 20000)
    {
        return waitWhileRunning(process, done, timeoutMs);
    }
    bool waitForLogged(const QRegularExpression &pattern, qsizetype times = 1, int timeoutMs = 20000)
    {
        return waitFor([&] { return count(pattern) >= times; }, timeoutMs);
    }
    // Up: following the audio server and listening to the keys.
    bool waitUntilListening()
    {
        return waitForLogged(QRegularExpression(QStringLiteral("^Following the audio server's default output device")),
                             1, 30000)
            && waitForLogged(QRegularExpression(QStringLiteral("^Listening to keyboard keys")), 1, 10000);
    }

    // The keys the test wrote whose value the settings file no longer holds,
    // with what it holds instead.
    QStringList lostSettings() const
    {
        QFile file(settingsFile());
        const QJsonObject now
            = file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
        QStringList lost;
        for (auto it = m_settings.begin(); it != m_settings.end(); ++it)
            if (now.value(it.key()) != it.value())
                lost << it.key() + QStringLiteral(" = ")
                        + QString::fromUtf8(
                            QJsonDocument(QJsonObject{{it.key(), now.value(it.key())}}).toJson(QJsonDocument::Compact));
        return lost;
    }

    QProcessEnvironment environment;
    QProcess process;
    bool runAsAUser = false;

private:
    QTemporaryDir m_home;
    QString m_configHome = m_home.path() + QStringLiteral("/config");
    QJsonObject m_settings;
    qint64 m_pid = 0;
};

// The volume of a pulseaudio's default sink, in percent.
inline std::optional<int> sinkVolumePercent(const QString &server)
{
    QProcess pactl;
    pactl.start(
        QStringLiteral("pactl"),
        {QStringLiteral("--server=") + server, QStringLiteral("get-sink-volume"), QStringLiteral("@DEFAULT_SINK@")});
    if (!pactl.waitForFinished(5000) || pactl.exitCode() != 0)
        return std::nullopt;
    const auto m = QRegularExpression(QStringLiteral("(\\d+)%")).match(QString::fromUtf8(pactl.readAllStandardOutput()));
    return m.hasMatch() ? std::optional<int>(m.captured(1).toInt()) : std::nullopt;
}

// What a user checks after a fault: one volume key moves the sink of the
// app's audio server one step (1/16) and shows a HUD, which then goes. Down
// from above half, else up. Empty when it all holds, else what did not.
inline QString volumeKeyFails(AppUnderTest &app, const X11Observer &x, X11TestKeyboard &keyboard, const QString &server)
{
    const auto before = sinkVolumePercent(server);
    if (!before)
        return QStringLiteral("the audio server does not answer");
    if (!x.visibleHUD().isEmpty() && !app.waitFor([&] { return x.visibleHUD().isEmpty(); }, 8000))
        return QStringLiteral("a HUD stays on screen from before");
    const bool down = *before > 50;
    const double expected = *before + (down ? -6.25 : 6.25);
    const quint32 key = down ? Keysym::volumeDown : Keysym::volumeUp;
    keyboard.press(key);
    keyboard.release(key);
    std::optional<int> after;
    if (!app.waitFor([&] { return (after = sinkVolumePercent(server)) && std::abs(*after - expected) <= 1; }, 5000))
        return QStringLiteral("the key moved the volume from %1% to %2%, not to %3%")
            .arg(*before)
            .arg(after ? QString::number(*after) : QStringLiteral("(none)"))
            .arg(expected);
    if (!app.waitFor([&] { return !x.visibleHUD().isEmpty(); }, 5000))
        return QStringLiteral("no HUD showed");
    if (!app.waitFor([&] { return x.visibleHUD().isEmpty(); }, 8000))
        return QStringLiteral("the HUD stayed on screen");
    return {};
}

} // namespace orvane::test
