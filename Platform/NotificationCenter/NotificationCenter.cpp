/*
 * Sends every notice through one channel; each stream filters that channel by name.
 */
#include "Platform/NotificationCenter/NotificationCenter.h"

namespace orvane {

NotificationCenter &NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

void NotificationCenter::post(const QString &name, const QVariantMap &userInfo)
{
    m_channel.send(Notification{name, userInfo});
}

Stream<Notification> NotificationCenter::notifications(const QString &name) const
{
    // The name is captured by value, as the stream outlives this call.
    return m_channel.stream().filter([name](const Notification &n) { return n.name == name; });
}

} // namespace orvane
