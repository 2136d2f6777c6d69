#pragma once

#include "Async/Stream.h"

#include <QString>

#include <optional>

namespace orvane {

// A notification that any app of the session may post and any may observe:
// a name and an optional text object.
struct DistributedNotification {
    QString name;
    std::optional<QString> object;

    bool operator==(const DistributedNotification &) const = default;
};

// Notifications between apps of one session. On the session bus each is the
// broadcast signal
//
//   path       /com/plovix/DistributedNotificationCenter
//   interface  com.plovix.DistributedNotificationCenter
//   member     Notification
//   signature  ss   (name, object; an empty object stands for none)
//
// for example, from a shell:
//   dbus-send --session --type=signal /com/plovix/DistributedNotificationCenter
//     com.plovix.DistributedNotificationCenter.Notification
//     string:com.betterdisplay.BetterDisplay.osd string:'{"displayID":1,"controlTarget":"mute"}'
//
// Notification names travel as data; observers match on the first argument.
class DistributedCenter {
public:
    static constexpr const char *objectPath = "/com/plovix/DistributedNotificationCenter";
    static constexpr const char *interfaceName = "com.plovix.DistributedNotificationCenter";
    static constexpr const char *signalName = "Notification";

    virtual ~DistributedCenter() = default;

    // The notifications of one name, from now on, on the main thread. Every
    // subscriber observes on its own.
    virtual Stream<DistributedNotification> notifications(const QString &name) = 0;
    virtual void post(const DistributedNotification &notification) = 0;

    // The session bus's, unless a test installed another (nullptr restores it).
    static DistributedCenter &shared();
    static void setShared(DistributedCenter *center);
};

} // namespace orvane
