/*
 * Gives the audio tests a second view of a pulseaudio server by running the pactl program and
 * parsing its text output. The shared server comes from the environment; its default sink is put
 * into a known state by prepare() and reset by restore(). A private server is instead started as a
 * child process in a temporary folder, and that folder outlives a stop, so a restart answers at
 * the same address.
 */
#include "Platform/AudioSystem/tests/PulseTestSupport.h"

#include "TestSupport/TestSupport.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

namespace orvane::test {

QString sharedPulseServer()
{
    return qEnvironmentVariable("PULSE_SERVER");
}

QString pulseUnavailableReason()
{
    const QString server = sharedPulseServer();
    if (server.isEmpty())
        return QStringLiteral("PULSE_SERVER is not set; scripts/test.sh starts a pulseaudio for these tests");
    if (!pactl(server, {QStringLiteral("info")}))
        return QStringLiteral("the pulseaudio at %1 does not answer").arg(server);
    return {};
}

std::optional<QString> pactl(const QString &server, const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), QStringList{QStringLiteral("--server=") + server} + arguments);
    // False from waitForFinished covers both a pactl that could not be started and one still
    // running after five seconds. The wait blocks without turning the caller's event loop, which
    // tests use to keep their own client idle meanwhile.
    if (!p.waitForFinished(5000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput());
}

std::vector<int> pactlChannelPercents(const QString &server, const QString &sink)
{
    std::vector<int> out;
    const auto text = pactl(server, {QStringLiteral("get-sink-volume"), sink});
    if (!text)
        return out;
    static const QRegularExpression percent(QStringLiteral("(\\d+)%"));
    // Only the first line holds the channels; the second repeats the balance.
    const QString first = text->section(QLatin1Char('\n'), 0, 0);
    // The raw volume numbers carry no percent sign and so are passed over: a line with "30%" for
    // the left and "60%" for the right channel gives {30, 60}.
    for (auto it = percent.globalMatch(first); it.hasNext();)
        out.push_back(it.next().captured(1).toInt());
    return out;
}

std::optional<int> pactlVolumePercent(const QString &server, const QString &sink)
{
    const auto channels = pactlChannelPercents(server, sink);
    if (channels.empty())
        return std::nullopt;
    // The maximum, not the average: channels at 30 and 60 give 60, the same level the tests expect
    // from volume(). The empty check above keeps the dereference valid.
    return *std::max_element(channels.begin(), channels.end());
}

QString pactlDefaultSink(const QString &server)
{
    return pactl(server, {QStringLiteral("get-default-sink")}).value_or(QString()).trimmed();
}

PrivatePulseServer::PrivatePulseServer() = default;

PrivatePulseServer::~PrivatePulseServer()
{
    stop();
}

bool PrivatePulseServer::canRun()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty();
}

QString PrivatePulseServer::address() const
{
    return QStringLiteral("unix:") + m_dir.path() + QStringLiteral("/native");
}

bool PrivatePulseServer::start()
{
    // Ends a server left from an earlier start(), since both would use the same socket path.
    stop();
    // A home and runtime folder of its own, so it shares nothing with the
    // session's server (it may run as root).
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path() + QStringLiteral("/config"));
    // Otherwise the child would inherit the address of the shared server.
    env.remove(QStringLiteral("PULSE_SERVER"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    // Without a display libdbus can't start a session bus for it either, one
    // that every pulseaudio on the display would share (and fight over).
    env.remove(QStringLiteral("DISPLAY"));
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(env);
    m_process->setStandardErrorFile(m_dir.path() + QStringLiteral("/pulseaudio.log"), QIODevice::Append);
    // Staying in the foreground keeps the server our direct child, so terminate() reaches it, and
    // the idle time of -1 stops it from quitting between clients. With -n the default startup
    // script is skipped, leaving the two modules loaded here. Anonymous access is needed because
    // the server's home differs from its clients', so they share no cookie.
    m_process->start(QStringLiteral("pulseaudio"),
                     {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"), QStringLiteral("-n"),
                      QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"),
                      QStringLiteral("--load=module-native-protocol-unix socket=") + m_dir.path()
                          + QStringLiteral("/native auth-anonymous=1"),
                      QStringLiteral("--load=module-null-sink sink_name=private_null")});
    if (!m_process->waitForStarted(5000))
        return false;
    // A started process may not have its socket open yet, so readiness means that pactl gets an
    // answer. On failure the process stays in m_process until the next stop() or the destructor.
    return waitUntil([this] { return pactl(address(), {QStringLiteral("info")}).has_value(); }, 10000);
}

void PrivatePulseServer::stop()
{
    if (!m_process)
        return;
    m_process->terminate();
    // A server that ignores the polite request for five seconds is killed, so a hung one can't
    // block the tests for long.
    if (!m_process->waitForFinished(5000)) {
        m_process->kill();
        m_process->waitForFinished(2000);
    }
    m_process.reset();
    // A killed server can't remove its own socket file, and the next start() needs this path free.
    QFile::remove(m_dir.path() + QStringLiteral("/native"));
}

} // namespace orvane::test

namespace orvane::test {

QString SharedPulseSink::prepare(const QString &volume, bool muted)
{
    if (const QString why = pulseUnavailableReason(); !why.isEmpty())
        return why;
    server = sharedPulseServer();
    sink = pactlDefaultSink(server);
    // The checks run left to right and stop at the first failure, so a missing sink is never
    // passed to pactl.
    if (sink.isEmpty() || !pactl(server, {QStringLiteral("set-sink-volume"), sink, volume})
        || !pactl(server, {QStringLiteral("set-sink-mute"), sink, muted ? QStringLiteral("1") : QStringLiteral("0")}))
        return QStringLiteral("the pulseaudio at %1 has no default sink to use").arg(server);
    return {};
}

void SharedPulseSink::restore() const
{
    // The fixture's TearDown also runs after a skipped SetUp; sink is still empty when prepare()
    // gave up before looking for one.
    if (sink.isEmpty())
        return;
    pactl(server, {QStringLiteral("set-sink-volume"), sink, QStringLiteral("50%")});
    pactl(server, {QStringLiteral("set-sink-mute"), sink, QStringLiteral("0")});
}

} // namespace orvane::test
