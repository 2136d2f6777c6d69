#pragma once

#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <utility>

namespace orvane::test {

// A session bus that can go away and come back at the same address, as
// when the session's dbus-daemon is restarted.
class RestartableBus {
public:
    RestartableBus() { start(); }
    ~RestartableBus() { stop(); }
    RestartableBus(const RestartableBus &) = delete;
    RestartableBus &operator=(const RestartableBus &) = delete;

    QString address() const { return QStringLiteral("unix:path=") + m_dir.path() + QStringLiteral("/bus"); }
    bool isRunning() const { return m_daemon.state() == QProcess::Running && m_up; }

    bool start()
    {
        stop();
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                        QStringLiteral("--address=") + address(), QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(5000))
            return false;
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(5000)) {}
        m_up = m_daemon.canReadLine();
        m_daemon.readAll();
        return m_up;
    }
    // Killed, as a crash would end it: every client's connection breaks.
    void stop()
    {
        if (!m_connectionName.isEmpty())
            QDBusConnection::disconnectFromBus(std::exchange(m_connectionName, {}));
        m_up = false;
        if (m_daemon.state() == QProcess::NotRunning)
            return;
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
        QFile::remove(m_dir.path() + QStringLiteral("/bus"));
    }

    // The test's own connection to the bus as it runs now.
    QDBusConnection connection()
    {
        if (m_connectionName.isEmpty()) {
            m_connectionName = QStringLiteral("restartable-bus-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
            QDBusConnection::connectToBus(address(), m_connectionName);
        }
        return QDBusConnection(m_connectionName);
    }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_connectionName;
    bool m_up = false;
};

} // namespace orvane::test
