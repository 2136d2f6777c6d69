/*
 * Carries notifications as session-bus signals. Posting broadcasts one signal; each subscription
 * has a relay object of its own, whose slot passes on the signals of one name. The match for a
 * relay is added on each connection the bus object reports, and the relay notes that connection's
 * name so that cancelling can remove the match there. The center and its streams only point to the
 * bus object, which must outlive them.
 */
#include "Platform/DistributedCenter/DBusDistributedCenter.h"

#include "Platform/SessionBus/SessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

namespace orvane {

namespace detail {
// Receives the matching signals of one subscriber.
class NotificationRelay : public QObject {
    Q_OBJECT
public:
    NotificationRelay(QString name, std::function<void(const DistributedNotification &)> onNotification)
        : m_name(std::move(name)), m_onNotification(std::move(onNotification))
    {}

public Q_SLOTS:
    void deliver(const QString &name, const QString &object)
    {
        if (name != m_name)
            return;
        // The signal always has two strings, so none travels as an empty one. An object posted as
        // an empty string therefore also arrives as none.
        m_onNotification({name, object.isEmpty() ? std::nullopt : std::optional<QString>(object)});
    }

private:
    QString m_name;
    std::function<void(const DistributedNotification &)> m_onNotification;

public:
    // The connection the match was last added on.
    QString attachedTo;
};
} // namespace detail

DBusDistributedCenter::DBusDistributedCenter(SessionBus &bus) : m_bus(bus)
{
    if (!m_bus.isConnected())
        logger().error(QStringLiteral("No session bus yet; distributed notifications wait for it"));
}

Stream<DistributedNotification> DBusDistributedCenter::notifications(const QString &name)
{
    // The stream captures the bus and not this, so it may outlive the center, though not the bus.
    SessionBus *bus = &m_bus;
    return Stream<DistributedNotification>([bus, name](Stream<DistributedNotification>::ValueFn onValue,
                                                       Stream<DistributedNotification>::FinishFn) mutable {
        // A subscriber may let go from inside its own delivery.
        std::shared_ptr<detail::NotificationRelay> relay(new detail::NotificationRelay(name, onValue),
                                                         [](QObject *r) { r->deleteLater(); });
        // The connection callback gets a bare pointer: a shared one would keep the relay alive
        // after its subscription is gone.
        detail::NotificationRelay *target = relay.get();
        // On every connection, the first and each one after a restart.
        bus->whenConnected(target, [target, name](QDBusConnection connection) {
            // An empty service accepts any sender, and the list matches the signal's first
            // argument against the name. The slot is looked up by its text, so the signature here
            // must agree with deliver().
            if (!connection.connect(QString(), objectPath, interfaceName, signalName, QStringList{name},
                                    QStringLiteral("ss"), target, SLOT(deliver(QString, QString)))) {
                logger().error(QStringLiteral("Cannot observe %1 on the session bus").arg(name));
                return;
            }
            target->attachedTo = connection.name();
            // The bus learns of the match rule asynchronously; one round trip
            // makes sure notifications posted from now on reach us.
            connection.call(QDBusMessage::createMethodCall(
                                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")),
                            QDBus::Block, 1000);
        });
        // This closure holds the relay for as long as the subscription lasts. Disconnecting takes
        // the same arguments as connecting did, or the match would not be found; an empty
        // attachedTo means that no match was ever added.
        return Subscription([name, relay]() mutable {
            if (!relay->attachedTo.isEmpty())
                QDBusConnection(relay->attachedTo)
                    .disconnect(QString(), objectPath, interfaceName, signalName, QStringList{name},
                                QStringLiteral("ss"), relay.get(), SLOT(deliver(QString, QString)));
        });
    });
}

void DBusDistributedCenter::post(const DistributedNotification &notification)
{
    QDBusMessage signal = QDBusMessage::createSignal(objectPath, interfaceName, signalName);
    signal << notification.name << notification.object.value_or(QString());
    // Success means only that the message was queued, not that anyone received it.
    if (!m_bus.connection().send(signal))
        logger().error(QStringLiteral("Could not post %1").arg(notification.name));
}

} // namespace orvane

#include "DBusDistributedCenter.moc"
