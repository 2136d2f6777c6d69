#pragma once

#include "Loggable/Loggable.h"
#include "Platform/PrivateFolder/PrivateFolder.h"

#include <QObject>

class QLocalServer;

namespace orvane {

class ServiceConnection;

// ASCII letters, digits, '.', '-' and '_', not starting with '.' or '-': a
// service name (or a service's executable) that can be a file name.
bool isValidServiceName(const QString &name);

// The service's side of its connections: listens at
// <folder>/<serviceName>.sock in the user's private runtime folder while
// holding <serviceName>.lock beside it, so one process serves the name.
// Every peer is checked: a peer that runs as another user is refused and
// its connection closed before a byte is read.
class ServiceListener : public QObject, public Loggable<ServiceListener> {
    Q_OBJECT
public:
    enum class Start {
        listening,
        alreadyServed, // another process holds the name
        failed, // why() says why
    };

    ServiceListener(QString serviceName, quint32 maxMessageSize, QString folder = runtimeFolder(),
                    QObject *parent = nullptr);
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

    QString m_serviceName;
    quint32 m_maxMessageSize;
    QString m_folder;
    FolderLock m_lock;
    QString m_why;
    QLocalServer *m_server = nullptr;
};

} // namespace orvane
