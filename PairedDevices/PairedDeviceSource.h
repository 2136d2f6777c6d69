#pragma once

#include "Loggable/Loggable.h"

#include <QDBusConnection>
#include <QString>

#include <vector>

namespace orvane {

// One paired device as the Bluetooth stack describes it: its address and
// the major and minor device class codes of its Class of Device.
struct PairedDeviceRecord {
    QString address;
    quint32 deviceClassMajor = 0;
    quint32 deviceClassMinor = 0;
    bool operator==(const PairedDeviceRecord &) const = default;
};

// Where the paired devices come from. Main thread only.
class PairedDeviceSource {
public:
    virtual ~PairedDeviceSource() = default;
    // In the stack's order; read afresh on every call.
    virtual std::vector<PairedDeviceRecord> pairedDevices() const = 0;

    // BlueZ on the system bus, unless a test installed another (nullptr
    // restores it).
    static PairedDeviceSource &shared();
    static void setShared(PairedDeviceSource *source);
};

// BlueZ's object tree (org.bluez, ObjectManager at "/"): every
// org.bluez.Device1 whose "Paired" is true, with its "Address" and "Class"
// (a device without a class, as Bluetooth LE devices are, counts as class
// 0). A device without an address is skipped. Without BlueZ (or without the
// bus) the list is empty; that is logged once.
class BlueZPairedDeviceSource final : public PairedDeviceSource, public Loggable<BlueZPairedDeviceSource> {
public:
    static QString identifier() { return QStringLiteral("PairedDevices"); }
    static constexpr int callTimeoutMs = 500;

    explicit BlueZPairedDeviceSource(QDBusConnection bus = QDBusConnection::systemBus(),
                                     QString service = QStringLiteral("org.bluez"));
    std::vector<PairedDeviceRecord> pairedDevices() const override;

private:
    QDBusConnection m_bus;
    QString m_service;
    mutable bool m_reportedMissing = false;
};

} // namespace orvane
