#pragma once

#include "Loggable/Loggable.h"
#include "Platform/ServiceConnection/FrameReader.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QLocalSocket;

namespace orvane {

// One end of a connection between the app and a service of its own (the
// helper), over a Unix socket whose other end has been checked to run as
// this user. Messages are frames (FrameReader) of at most maxMessageSize
// bytes each way.
//
// The connection ends once: when the peer goes, when the peer sends a frame
// over the cap, or when invalidate() is called. Then invalidated() is
// emitted, nothing more is received and send() fails. Messages arrive on the
// main thread in the order sent.
class ServiceConnection : public QObject, public Loggable<ServiceConnection> {
    Q_OBJECT
public:
    // Takes over a connected socket whose peer has been checked.
    ServiceConnection(QLocalSocket *socket, quint32 maxMessageSize, QObject *parent = nullptr);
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
    void invalidate();
    bool isValid() const { return m_valid; }

signals:
    void messageReceived(const QByteArray &payload);
    void invalidated();

private:
    void readAvailable();

    QPointer<QLocalSocket> m_socket;
    FrameReader m_reader;
    qint64 m_maxQueuedBytes = 0;
    bool m_valid = true;
};

} // namespace orvane
