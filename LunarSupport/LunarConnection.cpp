#include "LunarSupport/LunarConnection.h"

#include "LunarSupport/ListenerOwner.h"

#include <unistd.h>

namespace orvane {

namespace {
constexpr double connectTimeout = 5.0;
// What the socket may hold unread; beyond it the peer waits for us.
constexpr qint64 readBufferSize = 256 * 1024;
constexpr qint64 readChunk = 64 * 1024;
} // namespace

LunarConnection::LunarConnection(LunarEndpoint endpoint, std::function<QByteArray()> makeRequest, Clock &clock,
                                 QObject *parent)
    : QObject(parent), m_endpoint(std::move(endpoint)), m_makeRequest(std::move(makeRequest)), m_clock(clock)
{
    connect(&m_socket, &QTcpSocket::connected, this, &LunarConnection::onConnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &LunarConnection::onReadyRead);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &LunarConnection::onError);
    m_socket.setReadBufferSize(readBufferSize);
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
        fail(Failure::other,
             owner ? QStringLiteral("The listener on port %1 belongs to another user").arg(m_endpoint.port)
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
    // A pending turn reads on from where the last one stopped.
    if (!m_readQueued)
        readLines();
}

// Hands on at most linesPerTurn lines, then lets the loop run before the rest.
void LunarConnection::readLines()
{
    m_readQueued = false;
    for (int n = 0; n < linesPerTurn && !m_done; ++n) {
        const auto line = nextLine();
        if (!line)
            break;
        Q_EMIT lineReceived(*line);
    }
    if (m_done)
        return;
    if (m_buffer.size() - m_lineStart > maxLineLength) {
        fail(Failure::other, QStringLiteral("A line from Lunar is longer than %1 bytes").arg(maxLineLength));
        return;
    }
    if (hasMoreToRead()) {
        m_readQueued = true;
        QMetaObject::invokeMethod(this, &LunarConnection::readLines, Qt::QueuedConnection);
        return;
    }
    if (const auto end = std::exchange(m_endOfStream, std::nullopt))
        fail(end->first, end->second);
}

std::optional<QByteArray> LunarConnection::nextLine()
{
    for (;;) {
        const qsizetype end = m_buffer.indexOf('\n', m_lineStart);
        if (end >= 0) {
            QByteArray line = m_buffer.mid(m_lineStart, end - m_lineStart);
            m_lineStart = end + 1;
            if (line.endsWith('\r'))
                line.chop(1);
            return line;
        }
        // Only part of a line is left: keep it and read on behind it.
        m_buffer.remove(0, m_lineStart);
        m_lineStart = 0;
        if (m_buffer.size() > maxLineLength)
            return std::nullopt;
        const QByteArray more = m_socket.read(readChunk);
        if (more.isEmpty())
            return std::nullopt;
        m_buffer += more;
    }
}

bool LunarConnection::hasMoreToRead() const
{
    return m_buffer.indexOf('\n', m_lineStart) >= 0 || m_socket.bytesAvailable() > 0;
}

void LunarConnection::onError(QAbstractSocket::SocketError error)
{
    if (m_done || m_endOfStream)
        return;
    // Lines that arrived before the peer closed still count: the end is
    // reported after them.
    m_endOfStream.emplace(error == QAbstractSocket::RemoteHostClosedError ? Failure::disconnected : Failure::socket,
                          m_socket.errorString());
    m_buffer += m_socket.readAll();
    if (!m_readQueued)
        readLines();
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
