/*
 * Reads the paired devices from BlueZ with one blocking D-Bus call and passes them on in two
 * steps: the source yields records with raw class codes, and Device::pairedDevices() turns those
 * codes into enums. The second step goes through the shared source, so a test can replace BlueZ
 * beneath it. The D-Bus types must be registered before a reply is read, which the source's
 * constructor sees to.
 */
#include "PairedDevices/PairedDeviceSource.h"

#include "Async/ProcessWide.h"
#include "PairedDevices/BlueZTypes.h"
#include "PairedDevices/Device.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>

namespace orvane {

namespace {
// The BlueZ source is built when the lambda first runs, not during static initialization, and is
// never deleted, so it outlives other statics at exit.
constinit ProcessWide<PairedDeviceSource> g_shared([]() -> PairedDeviceSource * {
    static auto *source = new BlueZPairedDeviceSource();
    return source;
});
} // namespace

void registerBlueZTypes()
{
    static const bool done = [] {
        qDBusRegisterMetaType<DBusInterfaceProperties>();
        qDBusRegisterMetaType<DBusManagedObjects>();
        return true;
    }();
    Q_UNUSED(done);
}

PairedDeviceSource &PairedDeviceSource::shared()
{
    return g_shared.get();
}

void PairedDeviceSource::setShared(PairedDeviceSource *source)
{
    g_shared.install(source);
}

BlueZPairedDeviceSource::BlueZPairedDeviceSource(QDBusConnection bus, QString service)
    : m_bus(std::move(bus)), m_service(std::move(service))
{
    registerBlueZTypes();
}

std::vector<PairedDeviceRecord> BlueZPairedDeviceSource::pairedDevices() const
{
    std::vector<PairedDeviceRecord> out;
    if (!m_bus.isConnected()) {
        // exchange returns the old flag while setting it, so only the first failure in a row is
        // logged; both failure paths share the flag.
        if (!std::exchange(m_reportedMissing, true))
            logger().notice(QStringLiteral("No system bus; no paired Bluetooth devices"));
        return out;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(m_service, QStringLiteral("/"),
                                                       QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                       QStringLiteral("GetManagedObjects"));
    // Blocks the calling thread for up to callTimeoutMs. A timeout, an absent service and a reply
    // of another signature all end up as an invalid reply.
    const QDBusReply<DBusManagedObjects> reply = m_bus.call(call, QDBus::Block, callTimeoutMs);
    if (!reply.isValid()) {
        if (!std::exchange(m_reportedMissing, true))
            logger().notice(QStringLiteral("No paired Bluetooth devices from BlueZ: %1").arg(reply.error().message()));
        return out;
    }
    // A valid answer arms the notice again, so a later outage is logged anew.
    m_reportedMissing = false;
    // The bus hands the objects sorted by path, as BlueZ names them.
    for (auto it = reply.value().cbegin(); it != reply.value().cend(); ++it) {
        // The tree also holds adapters and other objects; those lack this interface and are passed
        // over.
        const auto device = it.value().constFind(QStringLiteral("org.bluez.Device1"));
        if (device == it.value().cend())
            continue;
        const QVariantMap &props = device.value();
        // A property that is absent reads as an empty string, false or 0, so a device without
        // "Paired" counts as not paired.
        const QString address = props.value(QStringLiteral("Address")).toString();
        if (!props.value(QStringLiteral("Paired")).toBool() || address.isEmpty())
            continue;
        const quint32 classOfDevice = props.value(QStringLiteral("Class")).toUInt();
        // The major code is bits 8 to 12, the minor code bits 2 to 7. 0x240418 gives 0x2404 & 0x1F
        // = 4 and 0x90106 & 0x3F = 6.
        out.push_back({address, (classOfDevice >> 8) & 0x1F, (classOfDevice >> 2) & 0x3F});
    }
    return out;
}

std::vector<Device> Device::pairedDevices()
{
    std::vector<Device> out;
    // An unknown code leaves its field empty but keeps the device in the list.
    for (const auto &record : PairedDeviceSource::shared().pairedDevices())
        out.push_back({minorDeviceClassFromRaw(record.deviceClassMinor),
                       majorDeviceClassFromRaw(record.deviceClassMajor), record.address});
    return out;
}

} // namespace orvane
