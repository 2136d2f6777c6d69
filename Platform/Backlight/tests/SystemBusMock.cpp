/*
 * Runs a private dbus-daemon and, on it, python3-dbusmock processes that play system services.
 * Starting a mock first brings up the shared bus, which points DBUS_SYSTEM_BUS_ADDRESS at its
 * socket; only then is the mock launched and awaited by its bus name. Failures travel back as
 * text, with an empty string for success, so a test can skip with the reason. The logind mock adds
 * its session over D-Bus after that and finds the brightness calls in the log file that dbusmock
 * writes.
 */
#include "Platform/Backlight/tests/SystemBusMock.h"

#include "TestSupport/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QJsonDocument>

#include <unistd.h>

namespace orvane::test {

namespace {

// %1 becomes the socket path. A bus denies what no rule allows, so the policy opens owning and
// sending to everyone; without it a mock could not claim its name.
const char busConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// False as well when there is no connection to ask, since interface() is null then.
bool nameHasOwner(const QString &name)
{
    auto *bus = QDBusConnection::systemBus().interface();
    return bus && bus->isServiceRegistered(name);
}

// Gives the process 3 s to end by itself, then kills it and waits up to 3 s more, so one that
// hangs can't block the tests for good.
void stopProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

} // namespace

// Built at the first call and kept until exit. A failed start is therefore not tried again: later
// callers get the same reason.
PrivateSystemBus &PrivateSystemBus::shared()
{
    static PrivateSystemBus bus;
    return bus;
}

PrivateSystemBus::PrivateSystemBus()
{
    const QString socket = m_dir.filePath(QStringLiteral("system_bus_socket"));
    const QString config = m_dir.filePath(QStringLiteral("system.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(QString::fromLatin1(busConfig).arg(socket).toUtf8()) < 0) {
        m_failure = QStringLiteral("cannot write the bus configuration");
        return;
    }
    // Writes out what QFile still buffers, as the daemon reads the file right after its start.
    file.close();
    m_daemon = std::make_unique<QProcess>();
    m_daemon->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_daemon->start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork")});
    // A started process isn't listening yet. The socket file appears once the daemon has bound it,
    // so the wait is for that.
    if (!m_daemon->waitForStarted(3000) || !waitUntil([&] { return QFile::exists(socket); }, 5000)) {
        m_failure = QStringLiteral("dbus-daemon did not start");
        return;
    }
    // Must come before the first systemBus() call: Qt reads the address when it opens that
    // connection and then keeps the connection.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + socket.toUtf8());
    if (!QDBusConnection::systemBus().isConnected())
        m_failure = QStringLiteral("cannot connect to the private system bus");
}

PrivateSystemBus::~PrivateSystemBus()
{
    if (m_daemon)
        stopProcess(*m_daemon);
}

SystemBusMock::SystemBusMock(QString templateName, QString busName, QJsonObject parameters)
    : m_template(std::move(templateName)), m_busName(std::move(busName)), m_parameters(std::move(parameters))
{
}

SystemBusMock::~SystemBusMock()
{
    // Null when start() was never called or gave up because there is no bus.
    if (!m_process)
        return;
    stopProcess(*m_process);
    // The next test's mock must not take this one for itself.
    waitUntil([&] { return !nameHasOwner(m_busName); }, 3000);
}

QString SystemBusMock::start()
{
    if (QString why = PrivateSystemBus::shared().unavailableReason(); !why.isEmpty())
        return why;
    QStringList arguments{QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"),
                          QStringLiteral("--template"), m_template,
                          QStringLiteral("-l"), m_dir.filePath(QStringLiteral("calls.log"))};
    if (!m_parameters.isEmpty())
        arguments << QStringLiteral("-p") << QString::fromUtf8(QJsonDocument(m_parameters).toJson(QJsonDocument::Compact));
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(QStringLiteral(DBUSMOCK_PYTHON), arguments);
    if (!m_process->waitForStarted(3000))
        return QStringLiteral("cannot start python3-dbusmock");
    // An exit of the process ends the wait early instead of sitting out the 10 s. That is why the
    // name is asked for once more: the wait alone doesn't tell which of the two happened.
    if (!waitUntil([&] { return nameHasOwner(m_busName) || m_process->state() == QProcess::NotRunning; }, 10000)
        || !nameHasOwner(m_busName))
        return QStringLiteral("python3-dbusmock's %1 did not come up").arg(m_template);
    return {};
}

QDBusMessage SystemBusMock::call(const QString &path, const QString &interface, const QString &method,
                                 const QVariantList &arguments) const
{
    auto message = QDBusMessage::createMethodCall(m_busName, path, interface, method);
    message.setArguments(arguments);
    return QDBusConnection::systemBus().call(message);
}

QDBusMessage SystemBusMock::addMethod(const QString &path, const QString &interface, const QString &name,
                                      const QString &inSignature, const QString &outSignature,
                                      const QString &code) const
{
    return call(path, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddMethod"),
                {interface, name, inSignature, outSignature, code});
}

QString SystemBusMock::callLog() const
{
    QFile file(m_dir.filePath(QStringLiteral("calls.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

LogindMock::LogindMock() : SystemBusMock(QStringLiteral("logind"), QStringLiteral("org.freedesktop.login1")) {}

QString LogindMock::start(const QString &sessionId, bool setsBrightness)
{
    if (QString why = SystemBusMock::start(); !why.isEmpty())
        return why;
    // The uid makes the session one of the user running the test. The first value of the reply is
    // the session's object path, which the method is added to below.
    const QDBusMessage added = call(QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.DBus.Mock"),
                                    QStringLiteral("AddSession"),
                                    {sessionId, QStringLiteral("seat0"), quint32(::getuid()), QStringLiteral("user"), true});
    if (added.type() == QDBusMessage::ErrorMessage)
        return added.errorMessage();
    if (!setsBrightness)
        return {};
    // The three arguments follow the "ssu" signature: "backlight", "intel_backlight" and 600 write
    // "600" to /sys/class/backlight/intel_backlight/brightness.
    const QString code = QStringLiteral(
        "open('/sys/class/%s/%s/brightness' % (args[0], args[1]), 'w').write(str(args[2]))");
    const QDBusMessage method = addMethod(added.arguments().value(0).toString(), QStringLiteral("org.freedesktop.login1.Session"),
                                          QStringLiteral("SetBrightness"), QStringLiteral("ssu"), QString(), code);
    return method.type() == QDBusMessage::ErrorMessage ? method.errorMessage() : QString();
}

QStringList LogindMock::brightnessCalls() const
{
    // dbusmock logs each call as: <time> SetBrightness "backlight" "intel_backlight" 600
    QStringList out;
    for (const QString &line : callLog().split('\n')) {
        // The searched text is 15 characters with its two spaces, so mid(at + 15) starts at the
        // first argument. Without the quotes the example above gives: backlight intel_backlight
        // 600.
        const qsizetype at = line.indexOf(QLatin1String(" SetBrightness "));
        if (at >= 0)
            out << line.mid(at + 15).remove('"');
    }
    return out;
}

} // namespace orvane::test
