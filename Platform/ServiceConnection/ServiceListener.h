#pragma once

#include "Async/Clock.h"
#include "Loggable/Loggable.h"
#include "Platform/PrivateFolder/PrivateFolder.h"
#include "Platform/ServiceConnection/ServiceConnection.h"

#include <QObject>
#include <QPointer>

#include <vector>

class QLocalServer;

namespace orvane {

// ASCII letters, digits, '.', '-' and '_', not starting with '.' or '-': a
// service name (or a service's executable) that can be a file name.
bool isValidServiceName(const QString &name);

// What one client may make a service hold: frames under the caps (what a
// client sends is read up to `frames.received`), each whole within
// `frameTimeout` of its first byte, and `maxConnections` connections at once.
struct ServiceLimits {
    FrameCaps frames;
    Duration frameTimeout = std::chrono::seconds(5);
    int maxConnections = 16;
};

// The service's side of its connections: listens at
// <folder>/<serviceName>.sock in the user's private runtime folder while
// holding <serviceName>.lock beside it, so one process serves the name.
// Every peer is checked: a peer that runs as another user is refused and
// its connection closed before a byte is read. Connections get the limits'
// caps and frame timeout (on `clock`); a new connection past the most held
// at once closes the oldest idle one (not in the middle of a frame; the
// oldest of all when none is), logged, so a client coming now always gets in.
class ServiceListener : public QObject, public Loggable<ServiceListener> {
    Q_OBJECT
public:
    enum class Start {
        listening,
        alreadyServed, // another process holds the name
        failed, // why() says why
    };

    ServiceListener(QString serviceName, ServiceLimits limits, QString folder = runtimeFolder(),
                    Clock &clock = Clock::main(), QObject *parent = nullptr);
    ~ServiceListener() override;

    Start listen();
    const QString &why() const { return m_why; }

    QString socketPath() const { return socketPath(m_folder, m_serviceName); }
    static QString socketPath(const QString &folder, const QString &serviceName);

signals:
    // A checked connection; the receiver takes it over (it has no parent).
    void newConnection(ServiceConnection *connection);

private:
    Start fail(const QString &why);
    void acceptPending();
    void makeRoom();

    QString m_serviceName;
    ServiceLimits m_limits;
    QString m_folder;
    Clock &m_clock;
    // The connections handed over that may still be open, oldest first.
    std::vector<QPointer<ServiceConnection>> m_connections;
    FolderLock m_lock;
    QString m_why;
    QLocalServer *m_server = nullptr;
};

} // namespace orvane
