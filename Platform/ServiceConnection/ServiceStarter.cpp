/*
 * Runs service executables from one folder as child processes. start() returns at once for one
 * that already runs; otherwise it checks the name and the file, waits for the process to start and
 * records it in m_running, from which the finished handler takes it out again. stopAll() ends them
 * all, at quit or on destruction, and a second call finds nothing left to do. Both block the
 * calling thread while they wait.
 */
#include "Platform/ServiceConnection/ServiceStarter.h"

#include "Async/ProcessWide.h"
#include "Platform/ServiceConnection/ServiceListener.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <sys/prctl.h>

namespace orvane {

namespace {
constexpr int startWaitMs = 5000;
constexpr int stopWaitMs = 2000;

constinit ProcessWide<ServiceStarter> g_shared([]() -> ServiceStarter * {
    // Lives until the process ends; it stops its services at quit.
    static auto *starter = new ServiceStarter();
    return starter;
});
} // namespace

ServiceStarter::ServiceStarter(QString folder, QObject *parent)
    : QObject(parent), m_folder(folder.isEmpty() ? appServicesFolder() : std::move(folder))
{
    // The application object has to exist by now for quitting to stop the services; without it
    // only the destructor does.
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &ServiceStarter::stopAll);
}

ServiceStarter::~ServiceStarter()
{
    stopAll();
}

QString ServiceStarter::appServicesFolder()
{
    // ORVANE_SERVICES_FROM_APP: the build's path from the app's folder to it.
    const QString appFolder = QCoreApplication::applicationDirPath();
    if (appFolder.isEmpty())
        return {};
    // Resolves parent steps in the joined path: /a/bin/../lib becomes /a/lib.
    return QDir::cleanPath(appFolder + QLatin1Char('/') + QStringLiteral(ORVANE_SERVICES_FROM_APP));
}

ServiceStarter &ServiceStarter::shared()
{
    return g_shared.get();
}

void ServiceStarter::setShared(ServiceStarter *starter)
{
    g_shared.install(starter);
}

std::optional<qint64> ServiceStarter::runningPid(const QString &executable) const
{
    const auto it = m_running.find(executable);
    // An entry can outlast its process, so one that is null or no longer running counts as absent
    // and start() may replace it.
    if (it == m_running.end() || !it->second || it->second->state() == QProcess::NotRunning)
        return std::nullopt;
    return it->second->processId();
}

bool ServiceStarter::start(const QString &executable)
{
    if (runningPid(executable))
        return true;
    if (!isValidServiceName(executable)) {
        logger().error(QStringLiteral("Not starting \"%1\": no plain file name").arg(executable));
        return false;
    }
    const QString path = m_folder + QLatin1Char('/') + executable;
    const QFileInfo file(path);
    if (m_folder.isEmpty() || !file.isFile() || !file.isExecutable()) {
        logger().error(QStringLiteral("Cannot start %1: %2 is no executable file").arg(executable, path));
        return false;
    }
    auto *process = new QProcess(this);
    process->setProgram(path);
    // Starting in the root keeps the child from holding some other folder in use. Its input ends
    // at once, and its output goes to the app's own streams.
    process->setWorkingDirectory(QStringLiteral("/"));
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // Ends with the app, also when the app dies without quitting.
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process->start();
    // The finished handler is connected only after this succeeds, so a failed start is cleaned up
    // here alone.
    if (!process->waitForStarted(startWaitMs)) {
        logger().error(QStringLiteral("Cannot start %1: %2").arg(path, process->errorString()));
        delete process;
        return false;
    }
    // Kept for the log lines, since processId() gives 0 once the process has ended.
    const qint64 pid = process->processId();
    logger().notice(QStringLiteral("Started %1 (pid %2)").arg(executable).arg(pid));
    connect(process, &QProcess::finished, this, [this, process, executable, pid](int code, QProcess::ExitStatus status) {
        logger().notice(status == QProcess::CrashExit
                            ? QStringLiteral("%1 (pid %2) ended by a signal").arg(executable).arg(pid)
                            : QStringLiteral("%1 (pid %2) ended with status %3").arg(executable).arg(pid).arg(code));
        // A newer process may stand under the same name by now, and its entry must stay.
        if (m_running[executable] == process)
            m_running.erase(executable);
        process->deleteLater();
    });
    m_running[executable] = process;
    return true;
}

void ServiceStarter::stopAll()
{
    // Emptying the map first means nothing can change it under the loop during the waits.
    for (auto &[name, process] : std::exchange(m_running, {})) {
        if (!process)
            continue;
        // Cuts off the finished handler, which would otherwise log and schedule a second deletion
        // of a process deleted below.
        process->disconnect(this);
        process->terminate();
        // A service gets 2 s to end after SIGTERM, then SIGKILL and up to 2 s more, so three that
        // hang can delay quitting by 12 s.
        if (!process->waitForFinished(stopWaitMs))
            process->kill();
        process->waitForFinished(stopWaitMs);
        delete process;
    }
}

} // namespace orvane
