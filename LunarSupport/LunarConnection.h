#pragma once

#include "Async/Clock.h"
#include "Loggable/Loggable.h"

#include <QByteArray>
#include <QStringList>
#include <QTcpSocket>

#include <functional>
#include <optional>
#include <utility>

namespace orvane {

// Where and how the app reaches Lunar.
struct LunarEndpoint {
    QString host;
    quint16 port = 0;
    // The kernel's socket tables, read to learn who owns the listener.
    QStringList socketTables{QStringLiteral("/proc/net/tcp"), QStringLiteral("/proc/net/tcp6")};
};

// One TCP connection to Lunar: connects within 5 seconds, makes sure the
// listener belongs to this user before the request (which carries the
// access key) goes out, writes it once, then hands on every line it reads.
// A flood of lines is read a bounded number per turn of the event loop, and
// the socket buffers only a bounded amount, so the sender waits rather than
// the app.
class LunarConnection : public QObject, public Loggable<LunarConnection> {
    Q_OBJECT
public:
    enum class Failure {
        disconnected, // the peer closed the connection
        socket, // any other socket error
        other, // time-out, a foreign listener, an overlong line
    };
    Q_ENUM(Failure)

    static constexpr qsizetype maxLineLength = 64 * 1024;
    // Lines handed on in one turn of the event loop; the rest wait for the next.
    static constexpr int linesPerTurn = 200;

    // makeRequest is called once, only when the listener is our own.
    LunarConnection(LunarEndpoint endpoint, std::function<QByteArray()> makeRequest, Clock &clock,
                    QObject *parent = nullptr);
    ~LunarConnection() override;

    // Lunar's messages go to Lunar's log category.
    static QString identifier() { return QStringLiteral("Lunar"); }

    void open();
    // Closes the socket if the request went out ("Closing connection").
    // Nothing is reported after this.
    void close();
    // The request was written; the connection reads.
    bool isOpen() const { return m_open; }

Q_SIGNALS:
    void lineReceived(const QByteArray &line);
    void failed(LunarConnection::Failure failure, const QString &description);

private:
    void onConnected();
    void onReadyRead();
    void readLines();
    std::optional<QByteArray> nextLine();
    bool hasMoreToRead() const;
    void onError(QAbstractSocket::SocketError error);
    void fail(Failure failure, const QString &description);

    LunarEndpoint m_endpoint;
    std::function<QByteArray()> m_makeRequest;
    Clock &m_clock;
    QTcpSocket m_socket;
    ScopedTask m_timeout;
    QByteArray m_buffer;
    qsizetype m_lineStart = 0; // where the unread part of m_buffer begins
    bool m_readQueued = false;
    // The peer's close, reported once the lines before it are handed on.
    std::optional<std::pair<Failure, QString>> m_endOfStream;
    bool m_open = false;
    bool m_done = false; // failed or closed: nothing more is reported
    bool m_closed = false;
};

} // namespace orvane
