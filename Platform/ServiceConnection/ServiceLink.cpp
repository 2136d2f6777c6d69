/*
 * Keeps one connection to a service's socket and replaces it after a loss. open() and retry()
 * schedule attempt() on the clock; a failed attempt goes to retry(), and the end of a working
 * connection gets there through onLost(). m_attempt counts along both paths and goes back to 0
 * only when a message arrives, so a service that accepts and then drops every connection still
 * meets growing waits.
 */
#include "Platform/ServiceConnection/ServiceLink.h"

#include "Platform/ServiceConnection/ServiceConnection.h"

namespace orvane {

Duration Backoff::waitBefore(int attempt) const
{
    if (attempt <= 0)
        return Duration::zero();
    Duration wait = first;
    // With the defaults tries 1, 2 and 3 wait 50, 100 and 200 ms, try 10 waits 25.6 s, and try 11
    // reaches 51.2 s, which is cut to 30 s. Stopping there also keeps a high attempt count from
    // overflowing the wait.
    for (int i = 1; i < attempt && wait < longest; ++i)
        wait *= 2;
    return std::min(wait, longest);
}

ServiceLink::ServiceLink(QString socketPath, quint32 maxMessageSize, Start start, Clock &clock, Backoff backoff,
                         QObject *parent)
    : QObject(parent),
      m_socketPath(std::move(socketPath)),
      m_maxMessageSize(maxMessageSize),
      m_start(std::move(start)),
      m_clock(clock),
      m_backoff(backoff)
{}

ServiceLink::~ServiceLink()
{
    if (m_connection)
        m_connection->disconnect(this);
}

void ServiceLink::open()
{
    m_next = ScopedTask(m_clock.schedule(Duration::zero(), this, [this] { attempt(); }));
}

bool ServiceLink::isConnected() const
{
    return m_connection && m_connection->isValid();
}

bool ServiceLink::send(QByteArrayView payload)
{
    return isConnected() && m_connection->send(payload);
}

void ServiceLink::attempt()
{
    auto result = ServiceConnection::connectTo(m_socketPath, m_maxMessageSize);
    if (!result.connection) {
        logger().debug(result.why);
        // Started or not, the next try tells; a listener of another user
        // is never started around (connectTo refused and logged it).
        if (result.nobodyListens && m_start)
            m_start();
        retry();
        return;
    }
    m_connection = std::move(result.connection);
    connect(m_connection.get(), &ServiceConnection::messageReceived, this, [this](const QByteArray &payload) {
        // A service that answers is up: the next loss starts the waits anew.
        m_attempt = 0;
        setReachable(true);
        emit messageReceived(payload);
    });
    // Queued because onLost() deletes the connection, which must not happen while it is still
    // emitting.
    connect(m_connection.get(), &ServiceConnection::invalidated, this, &ServiceLink::onLost, Qt::QueuedConnection);
    logger().info(QStringLiteral("Connected to %1").arg(m_socketPath));
    emit connected();
}

void ServiceLink::retry()
{
    // Equality rather than at least, so a long outage is logged once and not at every further try.
    if (++m_attempt == m_backoff.unreachableAfter) {
        logger().error(QStringLiteral("%1 did not answer after %2 tries; trying on").arg(m_socketPath).arg(m_attempt));
        setReachable(false);
    }
    m_next = ScopedTask(m_clock.schedule(m_backoff.waitBefore(m_attempt), this, [this] { attempt(); }));
}

void ServiceLink::setReachable(bool reachable)
{
    if (m_reachable == reachable)
        return;
    m_reachable = reachable;
    emit reachableChanged(reachable);
}

void ServiceLink::onLost()
{
    if (!m_connection || m_connection->isValid())
        return;
    m_connection.reset();
    logger().error(QStringLiteral("Lost the connection to %1; connecting again").arg(m_socketPath));
    retry();
}

} // namespace orvane
