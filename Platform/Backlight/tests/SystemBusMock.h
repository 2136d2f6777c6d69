#pragma once

#include <QDBusMessage>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>

#include <memory>

namespace orvane::test {

// A system bus of the tests' own: a dbus-daemon with a session-like policy
// whose address goes into DBUS_SYSTEM_BUS_ADDRESS, so the code under test
// reaches it through QDBusConnection::systemBus() as it would the real one.
// One per process, started on first use (Qt keeps its system-bus connection
// for the process), stopped at exit.
class PrivateSystemBus {
public:
    static PrivateSystemBus &shared();
    ~PrivateSystemBus();

    // Why it could not start; empty once it runs.
    QString unavailableReason() const { return m_failure; }

private:
    PrivateSystemBus();
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_daemon;
    QString m_failure;
};

// A python3-dbusmock service on the private system bus for one test: a
// template of dbusmock's own (say "logind") or a template file, with its
// parameters. Gone when this object is.
class SystemBusMock {
public:
    SystemBusMock(QString templateName, QString busName, QJsonObject parameters = {});
    ~SystemBusMock();

    // Starts it and waits until it owns its bus name; the reason when not.
    QString start();
    // A method call to the mock, e.g. its org.freedesktop.DBus.Mock methods.
    QDBusMessage call(const QString &path, const QString &interface, const QString &method,
                      const QVariantList &arguments = {}) const;
    // Adds a method to an object of the mock; code is Python run with args.
    QDBusMessage addMethod(const QString &path, const QString &interface, const QString &name,
                           const QString &inSignature, const QString &outSignature, const QString &code) const;
    // The method calls the mock logged so far, one per line.
    QString callLog() const;

private:
    QString m_template;
    QString m_busName;
    QJsonObject m_parameters;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
};

// logind's dbusmock template with one active session of this user. Its
// Session.SetBrightness writes the sysfs file as logind does (under umockdev,
// into the test bed); refused, the session has none, as when logind refuses.
class LogindMock : public SystemBusMock {
public:
    LogindMock();
    // Starts logind with the session; the reason when it can't.
    QString start(const QString &sessionId, bool setsBrightness = true);
    // The SetBrightness calls the session got, as "subsystem name value".
    QStringList brightnessCalls() const;
};

} // namespace orvane::test
