#pragma once

#include "Async/Clock.h"
#include "Loggable/Loggable.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace orvane {

class ServiceConnection;

// How often a link tries again: the first try at once, then waits that
// double from `first` up to `longest`, for as long as the link lives. After
// `unreachableAfter` tries in a row without a message the service counts as
// unreachable (logged once), so the user can be told.
struct Backoff {
    Duration first = std::chrono::milliseconds(50);
    Duration longest = std::chrono::seconds(30);
    int unreachableAfter = 4;

    // The wait before try n (0 is the first try).
    Duration waitBefore(int attempt) const;
};

// Keeps the app's connection to one of its services up. It connects to the
// service's socket (the listener's user is checked there); when nobody
// listens it asks `start` to start the service, and it tries again with
// backoff. When the connection ends (the service crashed, was killed, or
// dropped us) it logs that and connects anew the same way; it never gives
// up, and a connection that brings a message starts the waits anew. Every new
// connection is announced with connected(), so the user can subscribe on
// it; messages of every connection come through messageReceived(), on the
// main thread and in order.
class ServiceLink : public QObject, public Loggable<ServiceLink> {
    Q_OBJECT
public:
    // Starts the service; false when it could not.
    using Start = std::function<bool()>;

    ServiceLink(QString socketPath, quint32 maxMessageSize, Start start, Clock &clock = Clock::main(),
                Backoff backoff = {}, QObject *parent = nullptr);
    ~ServiceLink() override;

    // The first try (at once, not from inside this call).
    void open();
    bool isConnected() const;
    // Sends on the current connection; false without one.
    bool send(QByteArrayView payload);
    // Tries made since the last connection that brought a message.
    int failedAttempts() const { return m_attempt; }
    // False once `unreachableAfter` tries in a row brought no message, until
    // one does.
    bool isReachable() const { return m_reachable; }

signals:
    void connected();
    void messageReceived(const QByteArray &payload);
    void reachableChanged(bool reachable);

private:
    void attempt();
    void retry();
    void onLost();
    void setReachable(bool reachable);

    QString m_socketPath;
    quint32 m_maxMessageSize;
    Start m_start;
    Clock &m_clock;
    Backoff m_backoff;
    std::unique_ptr<ServiceConnection> m_connection;
    ScopedTask m_next;
    int m_attempt = 0;
    bool m_reachable = true;
};

} // namespace orvane
