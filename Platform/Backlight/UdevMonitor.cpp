/*
 * Listens on a udev netlink socket for one subsystem and streams the names of devices that
 * changed. A socket notifier calls readEvents() from the event loop. When a setup step fails,
 * m_monitor is null and no notifier is made, so readEvents() has no caller.
 */
#include "Platform/Backlight/UdevMonitor.h"

#include <QSocketNotifier>

#include <libudev.h>

namespace orvane {

UdevMonitor::UdevMonitor(const QByteArray &subsystem, QObject *parent) : QObject(parent)
{
    m_udev = udev_new();
    if (m_udev)
        m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    // The filter goes in before receiving starts, so that events of other subsystems don't queue
    // up first.
    if (m_monitor
        && (udev_monitor_filter_add_match_subsystem_devtype(m_monitor, subsystem.constData(), nullptr) < 0
            || udev_monitor_enable_receiving(m_monitor) < 0)) {
        udev_monitor_unref(m_monitor);
        m_monitor = nullptr;
    }
    if (!m_monitor) {
        logger().notice(QStringLiteral("No udev monitor for %1; changes made elsewhere are not followed")
                            .arg(QString::fromLatin1(subsystem)));
        return;
    }
    m_notifier = new QSocketNotifier(udev_monitor_get_fd(m_monitor), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UdevMonitor::readEvents);
}

UdevMonitor::~UdevMonitor()
{
    // The notifier must go before the monitor, whose last unref closes the socket it watches. Left
    // to the parent, it would be deleted only after this body.
    delete m_notifier;
    if (m_monitor)
        udev_monitor_unref(m_monitor);
    if (m_udev)
        udev_unref(m_udev);
}

void UdevMonitor::readEvents()
{
    // The socket is non-blocking: receive until it is empty.
    while (udev_device *device = udev_monitor_receive_device(m_monitor)) {
        const char *action = udev_device_get_action(device);
        const char *name = udev_device_get_sysname(device);
        if (action && name && qstrcmp(action, "change") == 0)
            m_changes.send(QString::fromUtf8(name));
        // The received device is ours to release. action and name point into it, so they must not
        // be used after this.
        udev_device_unref(device);
    }
}

} // namespace orvane
