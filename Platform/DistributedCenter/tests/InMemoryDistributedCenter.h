#pragma once

#include "Platform/DistributedCenter/DistributedCenter.h"

namespace orvane {

// Notifications posted in this process reach its observers of the same name.
class InMemoryDistributedCenter : public DistributedCenter {
public:
    Stream<DistributedNotification> notifications(const QString &name) override
    {
        return m_posted.stream().filter([name](const DistributedNotification &n) { return n.name == name; });
    }
    void post(const DistributedNotification &notification) override { m_posted.send(notification); }

    int observerCount() const { return m_posted.subscriberCount(); }

private:
    Channel<DistributedNotification> m_posted;
};

} // namespace orvane
