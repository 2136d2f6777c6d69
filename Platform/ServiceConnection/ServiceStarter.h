#pragma once

#include "Loggable/Loggable.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <map>

class QProcess;

namespace orvane {

// Starts the app's own services (the helper) on demand, the way launchd
// would: the executable named is taken from one folder only, the app's own
// services folder (never PATH, never the working folder), and started with
// no arguments and no shell. That folder sits at a place fixed at build time
// relative to the app's executable, the same in the build tree as installed,
// so an installed app finds its installed helper wherever the prefix is. A service it started runs as its child and
// ends with the app: at quit, or when the app dies (the kernel tells it).
// While one it started still runs, asking again starts no second one.
class ServiceStarter : public QObject, public Loggable<ServiceStarter> {
    Q_OBJECT
public:
    // folder: where the executables are; appServicesFolder() when empty.
    explicit ServiceStarter(QString folder = QString(), QObject *parent = nullptr);
    ~ServiceStarter() override;

    // Starts folder/executable unless it runs already. False (logged) when
    // the name is no plain file name, the file is no executable, or it
    // would not start.
    bool start(const QString &executable);
    // The process id of the one it started, while it runs.
    std::optional<qint64> runningPid(const QString &executable) const;

    const QString &folder() const { return m_folder; }
    // The running app's services folder; empty before the application object exists.
    static QString appServicesFolder();

    // The app's, unless a test installed another (nullptr restores it).
    static ServiceStarter &shared();
    static void setShared(ServiceStarter *starter);

private:
    void stopAll();

    QString m_folder;
    std::map<QString, QPointer<QProcess>> m_running;
};

} // namespace orvane
