#pragma once

#include "Loggable/Loggable.h"
#include "Platform/DistributedCenter/DistributedCenter.h"

#include <QDBusConnection>

namespace orvane {

// Distributed notifications as session-bus signals (see DistributedCenter).
class DBusDistributedCenter : public DistributedCenter, public Loggable<DBusDistributedCenter> {
public:
    explicit DBusDistributedCenter(QDBusConnection bus);

    Stream<DistributedNotification> notifications(const QString &name) override;
    void post(const DistributedNotification &notification) override;

private:
    QDBusConnection m_bus;
};

} // namespace orvane
