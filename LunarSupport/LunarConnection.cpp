#include "LunarSupport/LunarConnection.h"

#include "LunarSupport/ListenerOwner.h"

#include <unistd.h>

namespace orvane {

namespace {
constexpr double connectTimeout = 5.0;
}

LunarConnection::LunarConnection(LunarEndpoint endpoint, std::function<QByteArray()> makeRequest, Clock &clock,
                                 QObject *parent)
    : QObject(parent), m_endpoint(std::move(endpoint)), m_makeRequest(std::move(makeRequest)), m_clock(clock)
{
    connect(&m_socket, &QTcpSocket::connected, this, &LunarConnection::onConnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &LunarConnection::onReadyRead);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &LunarConnection::onError);
}

LunarConnection::~LunarConnection()
{
    // The socket member is destroyed after this body; it must not call back
    // into a connection that is being taken apart.
    m_socket.disconnect(this);
    m_socket.abort();
}

void LunarConnection::open()
{
    logger().notice(QStringLiteral("Connecting to Lunar..."));
    const QHostAddress address(m_endpoint.host);
    if (address.protocol() != QAbstractSocket::IPv4Protocol) {
        fail(Failure::socket, QStringLiteral("Invalid IPv4 address %1").arg(m_endpoint.host));
        return;
    }
    m_timeout = m_clock.schedule(seconds(connectTimeout), this, [this] {
        if (m_socket.state() == QAbstractSocket::ConnectedState)
            return;
        m_socket.abort();
        fail(Failure::other, QStringLiteral("Connecting to Lunar timed out"));
    });
    m_socket.connectToHost(address, m_endpoint.port);
}

void LunarConnection::onConnected()
{
    m_timeout.cancel();
    // The request carries the access key: only a listener of our own user
    // may have it.
    const auto owner = ListenerOwner::find(m_endpoint.socketTables, m_socket.peerAddress(), m_socket.peerPort());
    if (!owner || *owner != ::getuid()) {
        m_socket.abort();
        fail(Failure::other, owner ? QStringLiteral("The listener on port %1 belongs to another user").arg(m_endpoint.port)
                                   : QStringLiteral("No listener of this user found on port %1").arg(m_endpoint.port));
        return;
    }
    const QByteArray request = m_makeRequest();
    if (m_socket.write(request) != request.size()) {
        const QString why = m_socket.errorString();
        m_socket.abort();
        fail(Failure::socket, why);
        return;
    }
    m_open = true;
}

void LunarConnection::onReadyRead()
{
    if (m_done)
        return;
    m_buffer += m_socket.readAll();
    qsizetype end;
    while (!m_done && (end = m_buffer.indexOf('\n')) >= 0) {
        QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        Q_EMIT lineReceived(line);
    }
    if (!m_done && m_buffer.size() > maxLineLength)
        fail(Failure::other, QStringLiteral("A line from Lunar is longer than %1 bytes").arg(maxLineLength));
}

void LunarConnection::onError(QAbstractSocket::SocketError error)
{
    if (m_done)
        return;
    // Lines that arrived before the peer closed still count.
    if (m_socket.bytesAvailable() > 0)
        onReadyRead();
    if (m_done)
        return;
    fail(error == QAbstractSocket::RemoteHostClosedError ? Failure::disconnected : Failure::socket,
         m_socket.errorString());
}

void LunarConnection::fail(Failure failure, const QString &description)
{
    if (m_done)
        return;
    m_done = true;
    m_timeout.cancel();
    Q_EMIT failed(failure, description);
}

void LunarConnection::close()
{
    if (m_closed)
        return;
    m_closed = m_done = true;
    m_timeout.cancel();
    if (m_open)
        logger().notice(QStringLiteral("Closing connection"));
    m_socket.abort();
}

} // namespace orvane
