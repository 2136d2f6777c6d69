#pragma once

#include "Platform/AudioSystem/AudioSystem.h"

#include <QHash>
#include <QString>

#include <optional>

namespace orvane {

// What the server tells about an output device besides its levels: its
// name, the port in use and its property list ("device.bus",
// "device.form_factor", "device.product.id", ...).
struct PulseDeviceProperties {
    QString name;
    QString activePort;
    QHash<QString, QString> properties;

    QString property(const char *key) const { return properties.value(QString::fromLatin1(key)); }
};

namespace PulseDevice {
// From the bus, the form factor, the driver and the port: Bluetooth (LE
// audio profiles as Bluetooth LE), AirPlay, network tunnels, USB, FireWire,
// Thunderbolt, HDMI and DisplayPort ports, built-in cards, virtual sinks.
TransportType transportType(const PulseDeviceProperties &device);
// The headphone jack of a built-in card is "Codec Output"; otherwise the
// product id (four lowercase hex digits), the vendor id and the product
// name, joined by ':'; or the product name alone; or none.
std::optional<QString> modelUID(const PulseDeviceProperties &device);
// A Bluetooth device's address followed by ":output"; else the sink's name.
std::optional<QString> deviceUID(const PulseDeviceProperties &device);
} // namespace PulseDevice

} // namespace orvane
