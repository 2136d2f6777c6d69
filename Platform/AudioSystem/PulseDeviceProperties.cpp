/*
 * Derives the connection type, the model id and the device id of an output device from its name,
 * active port and property list. Nothing is stored between calls, so the answers depend on the
 * given struct alone. The model lookup asks for the transport type first, because a built-in
 * card's headphone port gets a fixed id. A missing property reads as an empty string, fails the
 * comparisons and leaves the decision to the next clue.
 */
#include "Platform/AudioSystem/PulseDeviceProperties.h"

#include "Platform/Files/PlainText.h"

namespace orvane {

namespace {
bool isBluetooth(const PulseDeviceProperties &d)
{
    return d.property("device.api").startsWith(QLatin1String("bluez"))
        || d.property("device.bus") == QLatin1String("bluetooth");
}

// Six hex pairs parted by ':' or '-': "00:1A:7D:DA:71:13".
bool isMacAddress(QStringView text)
{
    if (text.size() != 17)
        return false;
    // Indices 2, 5, 8, 11 and 14 hold the separators and the other twelve hex digits, which is
    // where the length of 17 comes from.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (i % 3 == 2 ? c != u':' && c != u'-' : !isHexDigit(c, true))
            return false;
    }
    return true;
}

// "0x2014", "2014", "bluetooth:004c" → "2014", "004c"; none when not hex.
std::optional<QString> hexID(QString text)
{
    text = text.trimmed().toLower();
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0)
        text = text.mid(colon + 1);
    // The text is lowercase by now, so "0X5AC" loses its prefix too and is padded to "05ac". More
    // than four digits gives none rather than a shortened id.
    if (text.startsWith(QLatin1String("0x")))
        text = text.mid(2);
    if (text.isEmpty() || text.size() > 4 || !isLowerHex(text))
        return std::nullopt;
    return text.rightJustified(4, QLatin1Char('0'));
}

QString bluetoothAddress(const PulseDeviceProperties &d)
{
    // The first value shaped like an address wins, spelled as the server gave it; the shape is
    // checked because a key may hold other text.
    for (const char *key : {"api.bluez5.address", "device.string"}) {
        const QString v = d.property(key);
        if (isMacAddress(v))
            return v;
    }
    return {};
}
} // namespace

// The order of the tests decides when several clues fit: a card on the "pci" bus whose active port
// is "hdmi-output-0" is HDMI, since ports are looked at before that bus, while a "usb" bus wins
// over the port.
TransportType PulseDevice::transportType(const PulseDeviceProperties &d)
{
    const QString bus = d.property("device.bus");
    const QString formFactor = d.property("device.form_factor");
    const QString port = d.activePort.toLower();
    if (isBluetooth(d)) {
        const QString profile = (d.property("api.bluez5.profile") + d.property("bluetooth.protocol")).toLower();
        return profile.startsWith(QLatin1String("bap")) ? TransportType::bluetoothLE : TransportType::bluetooth;
    }
    if (d.name.startsWith(QLatin1String("raop")) || d.property("device.api") == QLatin1String("raop"))
        return TransportType::airPlay;
    if (d.name.startsWith(QLatin1String("tunnel")) || d.properties.contains(QStringLiteral("tunnel.remote.server")))
        return TransportType::network;
    if (bus == QLatin1String("usb"))
        return TransportType::usb;
    if (bus == QLatin1String("firewire"))
        return TransportType::fireWire;
    if (bus == QLatin1String("thunderbolt"))
        return TransportType::thunderbolt;
    if (port.contains(QLatin1String("displayport")))
        return TransportType::displayPort;
    if (port.contains(QLatin1String("hdmi")) || formFactor == QLatin1String("tv"))
        return TransportType::hdmi;
    if (bus == QLatin1String("pci") || bus == QLatin1String("isa") || bus == QLatin1String("platform")
        || formFactor == QLatin1String("internal"))
        return TransportType::builtIn;
    if (d.name.contains(QLatin1String("combine")))
        return TransportType::aggregate;
    const QString deviceClass = d.property("device.class");
    if (deviceClass == QLatin1String("abstract") || deviceClass == QLatin1String("filter"))
        return TransportType::virtualDevice;
    return TransportType::unknown;
}

std::optional<QString> PulseDevice::modelUID(const PulseDeviceProperties &d)
{
    if (transportType(d) == TransportType::builtIn && d.activePort.toLower().contains(QLatin1String("headphone")))
        return QStringLiteral("Codec Output");
    QString product = d.property("device.product.name");
    if (product.isEmpty())
        product = d.property("device.description");
    // Without a usable product id the vendor id is left out as well. With "0x2014",
    // "bluetooth:004c" and the name "Buds" the result is "2014:004c:Buds".
    const auto productID = hexID(d.property("device.product.id"));
    if (!productID)
        return product.isEmpty() ? std::nullopt : std::optional<QString>(product);
    QStringList parts{*productID};
    if (const auto vendor = hexID(d.property("device.vendor.id")))
        parts << *vendor;
    if (!product.isEmpty())
        parts << product;
    return parts.join(QLatin1Char(':'));
}

std::optional<QString> PulseDevice::deviceUID(const PulseDeviceProperties &d)
{
    if (isBluetooth(d)) {
        const QString address = bluetoothAddress(d);
        if (!address.isEmpty())
            return address + QStringLiteral(":output");
    }
    if (d.name.isEmpty())
        return std::nullopt;
    return d.name;
}

} // namespace orvane
