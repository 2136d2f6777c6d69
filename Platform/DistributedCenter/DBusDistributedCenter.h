#pragma once

#include "Loggable/Loggable.h"
#include "Platform/DistributedCenter/DistributedCenter.h"

namespace orvane {

class SessionBus;

// Distributed notifications as session-bus signals (see DistributedCenter).
// Observers stay subscribed across a restart of the bus: their matches are
// added again on each new connection.
class DBusDistributedCenter : public DistributedCenter, public Loggable<DBusDistributedCenter> {
public:
    explicit DBusDistributedCenter(SessionBus &bus);

    Stream<DistributedNotification> notifications(const QString &name) override;
    void post(const DistributedNotification &notification) override;

private:
    SessionBus &m_bus;
};

} // namespace orvane
