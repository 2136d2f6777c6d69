#pragma once

#include "Async/Clock.h"
#include "Loggable/Loggable.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace orvane {

// How long a lost session bus waits between tries.
struct SessionBusBackoff {
    Duration first = std::chrono::milliseconds(100);
    Duration longest = std::chrono::seconds(5);
    // The pause before retry n (0 is the first retry after a loss).
    Duration waitBefore(int retry) const;
};

// A session-bus connection that comes back. Qt's default session bus is
// never reconnected once its daemon goes away, so this object owns a named
// connection of its own: when the bus says Disconnected, the loss is logged
// once and a new connection to the same address is tried on the clock, the
// pause doubling from `first` up to `longest`, for as long as it takes.
// Every connection that comes up is announced; its users register their
// names, objects and signal matches on it again.
class SessionBus : public QObject, public Loggable<SessionBus> {
    Q_OBJECT
public:
    using Backoff = SessionBusBackoff;

    // No address: the session bus as libdbus finds it
    // ($DBUS_SESSION_BUS_ADDRESS, else the session's autolaunch).
    explicit SessionBus(std::optional<QString> address = std::nullopt, Clock &clock = Clock::main(),
                        Backoff backoff = {}, QObject *parent = nullptr);
    ~SessionBus() override;

    // The process's session bus, connected on first use.
    static SessionBus &main();

    // The connection as it is now; not connected while the bus is away.
    QDBusConnection connection() const;
    bool isConnected() const;
    // Calls attach with the connection now when there is one, and again
    // with each new one while context lives.
    void whenConnected(QObject *context, std::function<void(QDBusConnection)> attach);

Q_SIGNALS:
    void connected(QDBusConnection bus);
    void disconnected();

private Q_SLOTS:
    void onDisconnected();

private:
    void tryConnect();
    void retryLater();
    void drop();

    std::optional<QString> m_address;
    Clock &m_clock;
    Backoff m_backoff;
    QString m_name;
    int m_retries = 0;
    bool m_lost = false;
    ScopedTask m_retry;
};

} // namespace orvane
