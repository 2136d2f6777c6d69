#pragma once

#include <QList>
#include <QPair>
#include <QString>

struct _UMockdevTestbed;

namespace orvane::test {

// umockdev's test bed: the devices added here are what the process (and the
// programs it starts afterwards) sees under /sys, and their events reach its
// udev monitors. It works only with umockdev's library preloaded; CMake
// starts these test binaries through umockdev-wrapper.
class SysfsTestBed {
public:
    using Attributes = QList<QPair<QString, QString>>;

    SysfsTestBed();
    ~SysfsTestBed();
    SysfsTestBed(const SysfsTestBed &) = delete;
    SysfsTestBed &operator=(const SysfsTestBed &) = delete;

    // Why the bed can't stand in for /sys; empty when it can.
    static QString unavailableReason();

    // Adds /sys/class/<subsystem>/<name>; gives the device's sys path.
    QString addDevice(const QString &subsystem, const QString &name, const Attributes &attributes);
    void setAttribute(const QString &sysPath, const QString &name, const QString &value);
    QString attribute(const QString &sysPath, const QString &name) const;
    // A "change" event of the device, as the kernel sends one.
    void changeEvent(const QString &sysPath);

private:
    _UMockdevTestbed *m_bed = nullptr;
};

} // namespace orvane::test
