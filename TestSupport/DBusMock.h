#pragma once

// A private D-Bus bus and python3-dbusmock services on it, for tests of our
// system-service backends. Header-only: include it from test targets that
// link Qt6::DBus.

#include "TestSupport/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QUuid>

#include <memory>

namespace orvane::test {

// A dbus-daemon of the test's own; it stands in for the system bus as well
// (clients are pointed at it by address).
class PrivateBus {
public:
    PrivateBus()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                        QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(5000))
            return;
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(5000)) {}
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        if (m_connection)
            QDBusConnection::disconnectFromBus(m_connection->name());
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    bool isRunning() const { return !m_address.isEmpty(); }
    const QString &address() const { return m_address; }

    // A connection of the test's own (one per bus, made on first use).
    QDBusConnection connection()
    {
        if (!m_connection)
            m_connection = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_address, newName()));
        return *m_connection;
    }
    // Another client's connection; the caller disconnects it by name when done.
    QDBusConnection newConnection() const { return QDBusConnection::connectToBus(m_address, newName()); }

    bool waitForName(const QString &name, int timeoutMs = 10000)
    {
        QDBusConnection bus = connection();
        return waitUntil([&] { return bus.interface()->isServiceRegistered(name).value(); }, timeoutMs);
    }

private:
    static QString newName()
    {
        return QStringLiteral("test-bus-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }

    QProcess m_daemon;
    QString m_address;
    std::unique_ptr<QDBusConnection> m_connection;
};

// One python3-dbusmock process on a bus: a template ("logind") or a bare
// object (name, path, interface), driven through its org.freedesktop.DBus.Mock
// interface.
class DBusMock {
public:
    static constexpr const char *mockInterface = "org.freedesktop.DBus.Mock";

    // arguments: ["--template", "logind"] or [name, path, interface].
    DBusMock(PrivateBus &bus, const QString &name, const QString &path, const QStringList &arguments)
        : m_bus(bus), m_name(name), m_path(path)
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus.address());
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(python(), QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock")} + arguments);
        m_running = m_process.waitForStarted(5000) && bus.waitForName(name);
    }
    ~DBusMock()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    DBusMock(const DBusMock &) = delete;
    DBusMock &operator=(const DBusMock &) = delete;

    bool isRunning() const { return m_running; }

    // A method of the mock's control interface on one of its objects.
    QDBusMessage control(const QString &method, const QVariantList &arguments, const QString &path = {})
    {
        return call(path.isEmpty() ? m_path : path, QString::fromLatin1(mockInterface), method, arguments);
    }
    QDBusMessage call(const QString &path, const QString &interface, const QString &method, const QVariantList &arguments)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(m_name, path, interface, method);
        m.setArguments(arguments);
        return m_bus.connection().call(m, QDBus::Block, 10000);
    }
    // EmitSignal's arguments travel as variants.
    QDBusMessage emitSignal(const QString &path, const QString &interface, const QString &name,
                            const QString &signature, const QVariantList &arguments)
    {
        QVariantList wrapped;
        for (const QVariant &a : arguments)
            wrapped << QVariant::fromValue(QDBusVariant(a));
        return control(QStringLiteral("EmitSignal"), {interface, name, signature, wrapped}, path);
    }

    // The Python that has dbusmock: Debian's, when the one first on PATH
    // (a version manager's, say) does not.
    static QString python()
    {
        static const QString found = [] {
            for (const QString &candidate : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
                QProcess probe;
                probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
                if (probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
                    return candidate;
            }
            return QString();
        }();
        return found;
    }
    static bool isAvailable() { return !python().isEmpty(); }

private:
    PrivateBus &m_bus;
    QString m_name;
    QString m_path;
    QProcess m_process;
    bool m_running = false;
};

} // namespace orvane::test
