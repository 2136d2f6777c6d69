#pragma once

#include "Async/Clock.h"
#include "Loggable/Loggable.h"
#include "Platform/ServiceConnection/FrameReader.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QLocalSocket;

namespace orvane {

// The largest message one end of a connection reads and the largest it
// sends. They differ where one side only asks and the other answers with
// far more (the helper's items carry artwork; the app only subscribes).
struct FrameCaps {
    quint32 received;
    quint32 sent;
};

// One end of a connection between the app and a service of its own (the
// helper), over a Unix socket whose other end has been checked to run as
// this user. Messages are frames (FrameReader) under the caps.
//
// The connection ends once: when the peer goes, when the peer sends a frame
// over the cap or (with a frame timeout) does not finish one in time, or
// when invalidate() is called. Then invalidated() is emitted, nothing more
// is received and send() fails. Messages arrive on the main thread in the
// order sent.
class ServiceConnection : public QObject, public Loggable<ServiceConnection> {
    Q_OBJECT
public:
    // Takes over a connected socket whose peer has been checked.
    ServiceConnection(QLocalSocket *socket, FrameCaps caps, QObject *parent = nullptr);
    // The same cap both ways.
    ServiceConnection(QLocalSocket *socket, quint32 maxMessageSize, QObject *parent = nullptr)
        : ServiceConnection(socket, FrameCaps{maxMessageSize, maxMessageSize}, parent)
    {}
    ~ServiceConnection() override;

    // The outcome of connecting to a service's socket.
    struct Attempt {
        std::unique_ptr<ServiceConnection> connection;
        // Nothing listens at the path (no socket, or a stale one): the
        // service may be started.
        bool nobodyListens = false;
        QString why;
    };
    // Connects to the socket at socketPath. A listener that runs as another
    // user is refused before a byte is sent.
    static Attempt connectTo(const QString &socketPath, quint32 maxMessageSize);

    // Queues one message. False when the connection has ended, the message
    // is over the cap, or the bytes waiting for the peer would pass the
    // queue cap (a peer that stopped reading; logged).
    bool send(QByteArrayView payload);
    // The most bytes that may wait for the peer; none by default.
    void setMaxQueuedBytes(qint64 bytes) { m_maxQueuedBytes = bytes; }
    qint64 queuedBytes() const;
    // Ends the connection (logged) when a frame from the peer is not whole
    // `timeout` after its first byte came, however it trickles in; a silent
    // peer is left alone. None by default.
    void setFrameTimeout(Duration timeout, Clock &clock = Clock::main());
    // A frame from the peer has begun and not yet ended.
    bool isMidFrame() const { return m_reader.bufferedBytes() > 0; }
    void invalidate();
    bool isValid() const { return m_valid; }

signals:
    void messageReceived(const QByteArray &payload);
    void invalidated();

private:
    void readAvailable();
    void watchFrameTime();
    void onFrameLate();

    QPointer<QLocalSocket> m_socket;
    FrameReader m_reader;
    quint32 m_maxSent;
    qint64 m_maxQueuedBytes = 0;
    Duration m_frameTimeout = Duration::zero();
    Clock *m_clock = nullptr;
    ScopedTask m_frameDeadline;
    quint64 m_framesReceived = 0;
    bool m_valid = true;
};

} // namespace orvane
