/*
 * Keeps one named D-Bus connection going by replacing it whenever it drops. The constructor makes
 * the first try; a failed try schedules the next one on the clock, and a successful one stores its
 * name, resets the retry count and emits connected. m_name is the state the rest depends on: while
 * it is empty there is no connection, and both the loss handler and drop() return at once.
 */
#include "Platform/SessionBus/SessionBus.h"

#include <QDBusError>
#include <QUuid>

namespace orvane {

namespace {
const QString localPath = QStringLiteral("/org/freedesktop/DBus/Local");
const QString localInterface = QStringLiteral("org.freedesktop.DBus.Local");
const QString disconnectedSignal = QStringLiteral("Disconnected");
} // namespace

Duration SessionBusBackoff::waitBefore(int retry) const
{
    // With the default backoff, retry 3 waits 800 ms; retry 6 doubles 3200 ms to 6400 ms and is
    // cut to 5000 ms. The loop ends once the cap is reached, so a high retry count can't overflow
    // the wait.
    Duration wait = first;
    for (int i = 0; i < retry && wait < longest; ++i)
        wait *= 2;
    return std::min(wait, longest);
}

SessionBus::SessionBus(std::optional<QString> address, Clock &clock, Backoff backoff, QObject *parent)
    : QObject(parent), m_address(std::move(address)), m_clock(clock), m_backoff(backoff)
{
    tryConnect();
}

SessionBus::~SessionBus()
{
    drop();
}

SessionBus &SessionBus::main()
{
    // Lives until the process ends, past the application object.
    static auto *bus = new SessionBus();
    return *bus;
}

QDBusConnection SessionBus::connection() const
{
    return QDBusConnection(m_name);
}

bool SessionBus::isConnected() const
{
    return !m_name.isEmpty() && connection().isConnected();
}

void SessionBus::whenConnected(QObject *context, std::function<void(QDBusConnection)> attach)
{
    connect(this, &SessionBus::connected, context, attach);
    // The signal for the present connection has already been emitted, so attach is called
    // directly; later connections reach it through the signal.
    if (isConnected())
        attach(connection());
}

void SessionBus::tryConnect()
{
    // A new name each time: Qt keeps a name's connection, dead or not, until
    // it is let go.
    const QString name = QStringLiteral("orvane-session-bus-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDBusConnection bus = m_address ? QDBusConnection::connectToBus(*m_address, name)
                                    : QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    if (!bus.isConnected()) {
        if (!m_lost)
            logger().error(QStringLiteral("No session bus (%1); trying again").arg(bus.lastError().message()));
        m_lost = true;
        // A failed try leaves its name with Qt too, so each one is let go before the next try
        // makes another.
        QDBusConnection::disconnectFromBus(name);
        retryLater();
        return;
    }
    m_name = name;
    // libdbus says Disconnected on its local path when the daemon hangs up.
    bus.connect(QString(), localPath, localInterface, disconnectedSignal, this, SLOT(onDisconnected()));
    if (m_lost)
        logger().notice(QStringLiteral("Connected to the session bus again"));
    m_lost = false;
    m_retries = 0;
    Q_EMIT connected(bus);
}

void SessionBus::retryLater()
{
    m_retry = m_clock.schedule(m_backoff.waitBefore(m_retries++), this, [this] { tryConnect(); });
}

void SessionBus::onDisconnected()
{
    if (m_name.isEmpty())
        return;
    logger().error(QStringLiteral("The session bus went away; connecting again"));
    // Empties m_name before disconnected is emitted, so a slot that asks isConnected() already
    // gets false.
    drop();
    m_lost = true;
    m_retries = 0;
    Q_EMIT disconnected();
    retryLater();
}

void SessionBus::drop()
{
    if (m_name.isEmpty())
        return;
    QDBusConnection(m_name).disconnect(QString(), localPath, localInterface, disconnectedSignal, this,
                                       SLOT(onDisconnected()));
    QDBusConnection::disconnectFromBus(std::exchange(m_name, {}));
}

} // namespace orvane
