/*
 * Serves one name at a socket in a private folder. listen() checks the name and the folder, takes
 * the name's lock, clears the path and only then listens; in another order a second process could
 * remove the socket of a running one. Each pending socket has its peer's user checked, room is
 * made under the limit, and the new connection is handed to the receiver of newConnection(). The
 * listener keeps weak pointers, so connections deleted elsewhere turn null and are dropped by
 * makeRoom().
 */
#include "Platform/ServiceConnection/ServiceListener.h"

#include "Platform/ServiceConnection/ServiceConnection.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <algorithm>
#include <unistd.h>

namespace orvane {

bool isValidServiceName(const QString &name)
{
    // Refuses ".." and hidden names, and names that a command could read as an option. As '/'
    // fails below, a name can't lead out of its folder.
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char('-')))
        return false;
    // isLetterOrNumber() takes letters of any script, so the bound of 128 narrows it to ASCII: 'é'
    // is 233 and fails.
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.') && c != QLatin1Char('-')
            && c != QLatin1Char('_'))
            return false;
    return true;
}

ServiceListener::ServiceListener(QString serviceName, ServiceLimits limits, QString folder, Clock &clock, QObject *parent)
    : QObject(parent),
      m_serviceName(std::move(serviceName)),
      m_limits(limits),
      m_folder(std::move(folder)),
      m_clock(clock),
      m_lock(m_folder + QLatin1Char('/') + m_serviceName + QStringLiteral(".lock"))
{}

ServiceListener::~ServiceListener()
{
    // Set only while this object listens, so one that found the name already served leaves the
    // other process's socket file alone. The lock is a member and outlives this body, so the file
    // goes while the name is still held.
    if (m_server) {
        m_server->close();
        QFile::remove(socketPath());
    }
}

QString ServiceListener::socketPath(const QString &folder, const QString &serviceName)
{
    return folder + QLatin1Char('/') + serviceName + QStringLiteral(".sock");
}

ServiceListener::Start ServiceListener::fail(const QString &why)
{
    m_why = why;
    logger().error(why);
    return Start::failed;
}

ServiceListener::Start ServiceListener::listen()
{
    if (m_server)
        return Start::listening;
    if (!isValidServiceName(m_serviceName))
        return fail(QStringLiteral("\"%1\" is no service name").arg(m_serviceName));
    QString why;
    if (!ensurePrivateFolder(m_folder, &why))
        return fail(QStringLiteral("%1 is not a private folder of this user: %2").arg(m_folder, why));
    switch (m_lock.take()) {
    case FolderLock::Result::taken: break;
    // An expected outcome, so nothing is logged and why() stays as it was.
    case FolderLock::Result::busy: return Start::alreadyServed;
    case FolderLock::Result::refused: return fail(m_lock.why());
    }
    // We hold the name's lock: whatever sits at the socket path is stale.
    if (!clearStaleSocketPath(socketPath(), &why))
        return fail(why);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &ServiceListener::acceptPending);
    if (!m_server->listen(socketPath())) {
        const QString error = m_server->errorString();
        // The error text is copied before the server goes. With the pointer null again, a later
        // listen() tries anew instead of reporting that it listens.
        delete m_server;
        m_server = nullptr;
        return fail(QStringLiteral("Cannot listen at %1: %2").arg(socketPath(), error));
    }
    return Start::listening;
}

void ServiceListener::acceptPending()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        const auto uid = peerUid(int(socket->socketDescriptor()));
        // An unknown user compares unequal to any id, so a peer whose user can't be read is
        // refused too.
        if (uid != ::geteuid()) {
            logger().error(QStringLiteral("Refused a connection from another user (%1)")
                               .arg(uid ? QString::number(*uid) : QStringLiteral("unknown")));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Done before the new connection is listed, so the newcomer can't be the one chosen for
        // closing.
        makeRoom();
        auto *connection = new ServiceConnection(socket, m_limits.frames);
        connection->setFrameTimeout(m_limits.frameTimeout, m_clock);
        m_connections.emplace_back(connection);
        emit newConnection(connection);
    }
}

void ServiceListener::makeRoom()
{
    std::erase_if(m_connections, [](const QPointer<ServiceConnection> &c) { return !c || !c->isValid(); });
    // With a limit of 16 and 16 open, one is closed and the newcomer makes 16 again. A limit of 0
    // or less counts as 1.
    while (!m_connections.empty() && qsizetype(m_connections.size()) >= qMax(1, m_limits.maxConnections)) {
        auto oldest = std::find_if(m_connections.begin(), m_connections.end(),
                                   [](const QPointer<ServiceConnection> &c) { return !c->isMidFrame(); });
        const bool idle = oldest != m_connections.end();
        if (!idle)
            oldest = m_connections.begin();
        logger().notice(QStringLiteral("%1 connections are open, the most held at once: closing the oldest %2 one")
                            .arg(m_connections.size())
                            .arg(idle ? QStringLiteral("idle") : QStringLiteral("busy")));
        // Copied and erased before invalidate(), which runs receivers' code that may delete the
        // connection; the iterator is not used after that.
        const QPointer<ServiceConnection> closing = *oldest;
        m_connections.erase(oldest);
        closing->invalidate();
    }
}

} // namespace orvane
