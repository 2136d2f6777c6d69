#pragma once

#include "Async/Clock.h"
#include "Loggable/Loggable.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace orvane {

class ServiceConnection;

// How often and how long a link tries again: the first try at once, then
// waits that double from `first` up to `longest`; after `attempts` tries in
// a row without a message it gives up (logged).
struct Backoff {
    Duration first = std::chrono::milliseconds(50);
    Duration longest = std::chrono::seconds(5);
    int attempts = 16;

    // The wait before try n (0 is the first try).
    Duration waitBefore(int attempt) const;
};

// Keeps the app's connection to one of its services up. It connects to the
// service's socket (the listener's user is checked there); when nobody
// listens it asks `start` to start the service, and it tries again with
// backoff. When the connection ends (the service crashed, was killed, or
// dropped us) it logs that and connects anew the same way. Every new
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
    bool hasGivenUp() const { return m_gaveUp; }

signals:
    void connected();
    void messageReceived(const QByteArray &payload);

private:
    void attempt();
    void retry();
    void onLost();

    QString m_socketPath;
    quint32 m_maxMessageSize;
    Start m_start;
    Clock &m_clock;
    Backoff m_backoff;
    std::unique_ptr<ServiceConnection> m_connection;
    ScopedTask m_next;
    int m_attempt = 0;
    bool m_gaveUp = false;
};

} // namespace orvane
