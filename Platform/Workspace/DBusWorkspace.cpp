/*
 * Answers questions about running apps by asking the session bus each time, so no list of apps is
 * kept that could go stale. Bus signals enter at onNameOwnerChanged, pass through changeFor and
 * leave on m_changes, which outlives any single connection. The frontmost app comes from one of
 * two sources, the X server or the compositor, and followToplevels switches to the latter for
 * good. Stopping an app takes two steps that rest on process descriptors: terminate sends the
 * signal, and exited tells when the process has really ended.
 */
#include "Platform/Workspace/DBusWorkspace.h"

#include "Platform/Workspace/DesktopEntry.h"

#include <QDBusConnectionInterface>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
// This glibc's header lacks the C linkage block.
extern "C" {
#include <sys/pidfd.h>
}
#include <unistd.h>

namespace orvane {

namespace {

// The bus daemon lists its own name among the registered ones, so it is left out along with unique
// names such as ":1.7".
bool isAppName(const QString &name)
{
    return !name.startsWith(u':') && name != QLatin1String("org.freedesktop.DBus");
}

// Owns a process file descriptor.
struct PidFd {
    int fd = -1;
    int error = 0;
    explicit PidFd(qint64 pid)
    {
        // A pid of 0 or less names no single process. It is reported as ESRCH, the same as a
        // process that has gone, so callers need no separate check.
        fd = pid > 0 ? pidfd_open(pid_t(pid), 0) : -1;
        if (fd < 0)
            error = pid > 0 ? errno : ESRCH;
    }
    ~PidFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // A copy would close the same descriptor twice, and the second close could hit an unrelated
    // file that had been given the number since.
    PidFd(const PidFd &) = delete;
    PidFd &operator=(const PidFd &) = delete;
};

} // namespace

DBusWorkspace::DBusWorkspace(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus))
{
    follow();
}

void DBusWorkspace::followBus(QDBusConnection bus)
{
    // Subscribers keep their stream, as m_changes is untouched. Apps that came or went between the
    // two connections are not announced; runningApplications shows the new state.
    m_bus = std::move(bus);
    follow();
}

void DBusWorkspace::follow()
{
    if (!m_bus.isConnected() || !m_bus.interface()) {
        logger().error(QStringLiteral("No session bus; running apps cannot be followed"));
        return;
    }
    // The slot is found by its text signature at run time: renaming it or changing its parameters
    // still compiles, but no change would arrive any more.
    m_bus.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                  QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                  SLOT(onNameOwnerChanged(QString, QString, QString)));
}

// An empty owner means that the name has none. For the name "a.b", "" to ":1.7" is a launch,
// ":1.7" to "" a quit, and ":1.7" to ":1.9" fills both sides.
std::optional<RunningApplicationsChange> DBusWorkspace::changeFor(const QString &name, const QString &oldOwner,
                                                                  const QString &newOwner)
{
    if (!isAppName(name))
        return std::nullopt;
    RunningApplicationsChange change;
    // A new owner taking over the name is a quit and a launch at once.
    if (!oldOwner.isEmpty())
        change.removed = QStringList{name};
    if (!newOwner.isEmpty())
        change.added = QStringList{name};
    if (!change.removed && !change.added)
        return std::nullopt;
    return change;
}

void DBusWorkspace::onNameOwnerChanged(const QString &name, const QString &oldOwner, const QString &newOwner)
{
    if (auto change = changeFor(name, oldOwner, newOwner))
        m_changes.send(*change);
}

// Empty also when the bus is away or the call fails, so an empty list does not prove that nothing
// runs.
QStringList DBusWorkspace::runningApplications() const
{
    if (!m_bus.isConnected() || !m_bus.interface())
        return {};
    const QDBusReply<QStringList> names = m_bus.interface()->registeredServiceNames();
    if (!names.isValid())
        return {};
    QStringList apps;
    for (const QString &name : names.value())
        if (isAppName(name))
            apps.append(name);
    return apps;
}

void DBusWorkspace::followToplevels(ActivatedAppId activatedAppId, bool known)
{
    m_activatedAppId = std::move(activatedAppId);
    m_followsToplevels = true;
    // Calling an empty std::function throws, so a missing callback counts as a compositor that
    // does not tell. frontmostApplication relies on this and checks the flag alone.
    m_frontmostKnown = known && m_activatedAppId;
}

std::optional<RunningApplication> DBusWorkspace::frontmostApplication() const
{
    if (m_followsToplevels) {
        const std::optional<QString> appId = m_frontmostKnown ? m_activatedAppId() : std::nullopt;
        if (!appId)
            return std::nullopt;
        // An app id is whatever its client chose: only a valid one names an entry.
        RunningApplication app{isValidBundleIdentifier(*appId) ? *appId : QString(), 0, {}};
        if (!app.bundleIdentifier.isEmpty())
            app.location.desktopEntry = DesktopEntry::locate(app.bundleIdentifier);
        return app;
    }
    // Asking may first open the X connection, which is why the member is mutable in this const
    // method.
    const auto pid = m_activeWindow.pid();
    if (!pid)
        return std::nullopt;
    RunningApplication app{desktopEntryIdOfProcess(*pid), *pid, {}};
    // The identifier may be empty here; locate rejects it and the location stays empty.
    app.location.desktopEntry = DesktopEntry::locate(app.bundleIdentifier);
    return app;
}

Stream<RunningApplicationsChange> DBusWorkspace::runningApplicationChanges() const
{
    return m_changes.stream();
}

std::optional<RunningApplication> DBusWorkspace::runningApplication(const QString &bundleID) const
{
    if (!isAppName(bundleID) || !m_bus.isConnected() || !m_bus.interface())
        return std::nullopt;
    const QDBusReply<uint> pid = m_bus.interface()->servicePid(bundleID);
    if (!pid.isValid() || pid.value() == 0)
        return std::nullopt;
    RunningApplication app{bundleID, qint64(pid.value()), {}};
    app.location.desktopEntry = DesktopEntry::locate(bundleID);
    // The executable is filled in only when there is no entry, so launch can later start the app
    // from one or the other. The link's target is empty when it can't be read.
    if (app.location.desktopEntry.isEmpty())
        app.location.executable = QFileInfo(QStringLiteral("/proc/%1/exe").arg(app.pid)).symLinkTarget();
    return app;
}

bool DBusWorkspace::terminate(const RunningApplication &app)
{
    // True means that the signal was sent, not that the app has quit; exited tells that.
    if (!m_bus.isConnected() || !m_bus.interface())
        return false;
    const QDBusReply<uint> uid = m_bus.interface()->serviceUid(app.bundleIdentifier);
    if (!uid.isValid() || uid.value() != ::getuid()) {
        logger().error(QStringLiteral("Not asking %1 to quit: it is not running as this user").arg(app.bundleIdentifier));
        return false;
    }
    // Hold the process before checking that it still owns the name, so the
    // signal cannot reach a process that took over a reused pid.
    PidFd process(app.pid);
    if (process.fd < 0)
        return false;
    const QDBusReply<uint> pid = m_bus.interface()->servicePid(app.bundleIdentifier);
    if (!pid.isValid() || qint64(pid.value()) != app.pid)
        return false;
    // The signal goes through the descriptor rather than the number, so it fails if the process
    // has ended since the check above.
    return pidfd_send_signal(process.fd, SIGTERM, nullptr, 0) == 0;
}

Stream<bool> DBusWorkspace::exited(const RunningApplication &app) const
{
    // Only the number is captured, so the stream does not depend on the caller's app object
    // staying alive.
    const qint64 pid = app.pid;
    return Stream<bool>([pid](Stream<bool>::ValueFn onValue, Stream<bool>::FinishFn onFinished) {
        auto process = std::make_shared<PidFd>(pid);
        if (process->fd < 0) {
            if (process->error == ESRCH) {
                onValue(true);
                if (onFinished)
                    onFinished();
            } else {
                // Not watchable: say nothing rather than claim an exit; the
                // caller's own time limit ends the wait.
                logger().error(QStringLiteral("Cannot watch process %1: %2").arg(pid).arg(qt_error_string(process->error)));
            }
            return Subscription();
        }
        // The descriptor becomes readable when the process ends. The notifier
        // may be dropped from inside its own signal, hence deleteLater.
        std::shared_ptr<QSocketNotifier> notifier(new QSocketNotifier(process->fd, QSocketNotifier::Read),
                                                  [process](QSocketNotifier *n) {
                                                      n->setEnabled(false);
                                                      n->deleteLater();
                                                  });
        // A strong pointer in the handler would make the notifier own itself through its own
        // connection, and it would never be freed.
        std::weak_ptr<QSocketNotifier> weak = notifier;
        QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(), [weak, onValue, onFinished] {
            auto n = weak.lock();
            if (!n || !n->isEnabled())
                return;
            // The descriptor stays readable after the exit, so an enabled notifier would fire
            // again and again. It is switched off before the callbacks, which may drop the
            // subscription; n keeps the notifier alive until they return.
            n->setEnabled(false);
            onValue(true);
            if (onFinished)
                onFinished();
        });
        // The closure does nothing but hold the notifier: once it is gone, the deleter above ends
        // the watch.
        return Subscription([notifier] {});
    });
}

bool DBusWorkspace::launch(const AppLocation &location)
{
    QStringList args;
    // An entry takes precedence, and one that can't be read or used is a failure even if an
    // executable is also given.
    if (!location.desktopEntry.isEmpty()) {
        QFile file(location.desktopEntry);
        if (!file.open(QIODevice::ReadOnly)) {
            logger().error(QStringLiteral("Cannot read %1").arg(location.desktopEntry));
            return false;
        }
        const auto exec = DesktopEntry::execArguments(QString::fromUtf8(file.readAll()), location.desktopEntry);
        if (!exec) {
            logger().error(QStringLiteral("No usable Exec in %1").arg(location.desktopEntry));
            return false;
        }
        args = *exec;
    } else if (!location.executable.isEmpty()) {
        args = QStringList{location.executable};
    } else {
        return false;
    }
    // There is a first element on both paths: execArguments gives none rather than an empty list
    // or an empty program name.
    const QString program = args.takeFirst();
    // The arguments are passed as a list without a shell, so spaces or quotes in them are not
    // interpreted again.
    if (!QProcess::startDetached(program, args)) {
        logger().error(QStringLiteral("Could not start %1").arg(program));
        return false;
    }
    return true;
}

} // namespace orvane
