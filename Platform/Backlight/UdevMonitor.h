#pragma once

#include "Async/Stream.h"
#include "Loggable/Loggable.h"

#include <QObject>

#include <memory>

class QSocketNotifier;
struct udev;
struct udev_monitor;

namespace orvane {

// The devices of one sysfs subsystem that udev reports as changed, read when
// its socket has data: nothing runs while nothing changes. Without udev (no
// netlink in a container) it logs that once and stays silent. Main thread.
class UdevMonitor : public QObject, public Loggable<UdevMonitor> {
    Q_OBJECT
public:
    static QString identifier() { return QStringLiteral("Backlight"); }

    explicit UdevMonitor(const QByteArray &subsystem, QObject *parent = nullptr);
    ~UdevMonitor() override;

    bool isActive() const { return m_monitor != nullptr; }
    // The sysfs name of each device with a "change" event.
    Stream<QString> changes() const { return m_changes.stream(); }

private:
    void readEvents();

    udev *m_udev = nullptr;
    udev_monitor *m_monitor = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    Channel<QString> m_changes;
};

} // namespace orvane
