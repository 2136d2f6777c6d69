/*
 * Carries framed messages over a local socket and ends once. Socket signals lead to
 * readAvailable(), which feeds chunks to the frame reader and emits each complete payload; send()
 * goes the other way, through encodeFrame() into the socket's write queue. A lost peer, an
 * oversized frame and a late one all lead to invalidate(). Receivers run inside the read loop and
 * may end or delete the connection, so its state is looked at again after each emit.
 */
#include "Platform/ServiceConnection/ServiceConnection.h"

#include "Platform/PrivateFolder/PrivateFolder.h"

#include <QLocalSocket>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace orvane {

namespace {
// Bytes taken from the socket at a time.
constexpr qint64 readChunk = 256 * 1024;
} // namespace

ServiceConnection::ServiceConnection(QLocalSocket *socket, FrameCaps caps, QObject *parent)
    : QObject(parent), m_socket(socket), m_reader(caps.received), m_maxSent(caps.sent)
{
    socket->setParent(this);
    connect(socket, &QLocalSocket::readyRead, this, &ServiceConnection::readAvailable);
    connect(socket, &QLocalSocket::disconnected, this, &ServiceConnection::invalidate);
    connect(socket, &QLocalSocket::errorOccurred, this, [this] { invalidate(); });
    // Bytes that came before we listened.
    if (socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &ServiceConnection::readAvailable, Qt::QueuedConnection);
}

ServiceConnection::~ServiceConnection()
{
    if (m_socket)
        m_socket->abort();
}

ServiceConnection::Attempt ServiceConnection::connectTo(const QString &socketPath, quint32 maxMessageSize)
{
    Attempt attempt;
    const int fd = connectUnixSocket(socketPath);
    if (fd < 0) {
        // Read before another call can change errno. ENOENT means no socket at the path,
        // ECONNREFUSED one that nobody listens on; with another error, such as EACCES,
        // nobodyListens stays false and ServiceLink starts nothing.
        const int error = errno;
        attempt.nobodyListens = error == ENOENT || error == ECONNREFUSED;
        attempt.why
            = QStringLiteral("Cannot connect to %1: %2").arg(socketPath, QString::fromLocal8Bit(std::strerror(error)));
        return attempt;
    }
    if (!peerIsSameUser(fd)) {
        ::close(fd);
        attempt.why = QStringLiteral("The socket at %1 belongs to another user; not talking to it").arg(socketPath);
        logger().error(attempt.why);
        return attempt;
    }
    auto *socket = new QLocalSocket;
    // The descriptor is ours to close until this succeeds; from then on the socket owns it.
    if (!socket->setSocketDescriptor(fd, QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
        ::close(fd);
        delete socket;
        attempt.why = QStringLiteral("Cannot use the connection to %1").arg(socketPath);
        return attempt;
    }
    attempt.connection = std::make_unique<ServiceConnection>(socket, maxMessageSize);
    return attempt;
}

bool ServiceConnection::send(QByteArrayView payload)
{
    if (!m_valid || !m_socket || payload.size() > qsizetype(m_maxSent))
        return false;
    const QByteArray frame = encodeFrame(payload);
    // The header counts too: with a queue cap of 1000 and 900 bytes waiting, a payload of 96 makes
    // a frame of 100 and still fits, one of 97 does not. A cap of 0 turns the check off. A refused
    // message leaves the connection open.
    if (m_maxQueuedBytes > 0 && queuedBytes() + frame.size() > m_maxQueuedBytes) {
        logger().error(QStringLiteral("The peer stopped reading: %1 bytes wait for it, and %2 more would pass %3")
                           .arg(queuedBytes())
                           .arg(frame.size())
                           .arg(m_maxQueuedBytes));
        return false;
    }
    return m_socket->write(frame) == frame.size();
}

qint64 ServiceConnection::queuedBytes() const
{
    return m_socket ? m_socket->bytesToWrite() : 0;
}

void ServiceConnection::setFrameTimeout(Duration timeout, Clock &clock)
{
    m_frameTimeout = timeout;
    m_clock = &clock;
    // watchFrameTime() leaves a pending deadline alone, so the old one has to go first; a frame
    // already begun then gets the full new timeout from now.
    m_frameDeadline.cancel();
    watchFrameTime();
}

void ServiceConnection::invalidate()
{
    if (!m_valid)
        return;
    // Cleared before anything else, so a call that comes back in from abort() or from a receiver
    // returns at once and invalidated() is emitted a single time.
    m_valid = false;
    m_frameDeadline.cancel();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
    // Last, because a receiver may delete this connection here.
    emit invalidated();
}

void ServiceConnection::readAvailable()
{
    // Turns null if a receiver of messageReceived() deletes this object; it is tested before
    // m_valid, which could not be read then.
    QPointer<ServiceConnection> self(this);
    while (m_valid && m_socket && m_socket->bytesAvailable() > 0) {
        m_reader.feed(m_socket->read(readChunk));
        while (auto payload = m_reader.takeFrame()) {
            // The next frame's time starts with its own first byte.
            m_frameDeadline.cancel();
            ++m_framesReceived;
            emit messageReceived(*payload);
            if (!self || !m_valid)
                return;
        }
        if (m_reader.hasFailed()) {
            logger().error(
                QStringLiteral("The peer sent a message over %1 bytes; closing the connection").arg(m_reader.maxPayload()));
            invalidate();
            return;
        }
        watchFrameTime();
    }
}

// The deadline is set once per frame, at its first byte: more bytes don't
// move it, so a peer can't hold a frame open by trickling.
void ServiceConnection::watchFrameTime()
{
    if (!isMidFrame()) {
        m_frameDeadline.cancel();
        return;
    }
    if (m_clock && m_frameTimeout > Duration::zero() && m_valid && !m_frameDeadline.isPending())
        m_frameDeadline = m_clock->schedule(m_frameTimeout, this, [this] { onFrameLate(); });
}

void ServiceConnection::onFrameLate()
{
    // Bytes that came while the loop was busy elsewhere count: only a frame
    // that is still unfinished once they are read is late.
    const quint64 framesBefore = m_framesReceived;
    QPointer<ServiceConnection> self(this);
    readAvailable();
    // A changed count means the timed frame has ended. If another has begun since, readAvailable()
    // gave it a deadline of its own.
    if (!self || !m_valid || m_framesReceived != framesBefore || !isMidFrame())
        return;
    logger().error(
        QStringLiteral("The peer did not finish a message within %1 s of its first byte; closing the connection")
            .arg(toSeconds(m_frameTimeout)));
    invalidate();
}

} // namespace orvane
