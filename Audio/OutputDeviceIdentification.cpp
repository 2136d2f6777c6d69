/*
 * Chooses a picture for an output device and turns it into an icon. outputDeviceSystemImage
 * decides by transport first; only Bluetooth devices go on to the model table, then to the class
 * of a matching paired device, then to a general Bluetooth image. The model table is the single
 * source for the id lookup, the list of cases and the symbol names. The paired devices come
 * through a replaceable function pointer that is never null.
 */
#include "Audio/OutputDeviceIdentification.h"

#include "Audio/AudioResources.h"

#include <QHash>

namespace orvane {

namespace {
using A = AppleAudioDevice;
struct ModelInfo {
    A device;
    const char *symbol;
};
// One row per model, in the order allCases reports. The array size must equal the number of rows:
// a missing row would leave a zeroed entry, whose device value of 0 gives lookup an index outside
// its table. Each id must also lie within 0x2002 to 0x2027, the 38 slots of that table.
constexpr std::array<ModelInfo, 26> models = {{
    {A::airPods, "airpods"},
    {A::airPods2, "airpods"},
    {A::airPods3, "airpods.gen3"},
    {A::airPods4, "airpods.gen4"},
    {A::airPods4ANC, "airpods.gen4"},
    {A::airPodsPro, "airpodspro"},
    {A::airPodsPro2, "airpodspro"},
    {A::airpodsPro2UsbC, "airpodspro"},
    {A::airpodsPro3, "airpodspro"},
    {A::airPodsMax, "airpodsmax"},
    {A::airPodsMax2024, "airpodsmax"},
    {A::powerbeats3, "beats.powerbeats"},
    {A::powerbeats4, "beats.powerbeats"},
    {A::powerbeatsPro, "beats.powerbeats.pro"},
    {A::powerbeatsPro2, "beats.powerbeats.pro.2"},
    {A::beatsX, "beats.earphones"},
    {A::beatsFlex, "beats.earphones"},
    {A::beatsFitPro, "beats.fitpro"},
    {A::beatsSolo3, "beats.headphones"},
    {A::beatsSoloPro, "beats.headphones"},
    {A::beatsSoloBuds, "beats.solobuds"},
    {A::beatsStudio3, "beats.headphones"},
    {A::beatsStudio3_2, "beats.headphones"},
    {A::beatsStudioPro, "beats.headphones"},
    {A::beatsStudioBuds, "beats.studiobuds"},
    {A::beatsStudioBudsPlus, "beats.studiobuds"},
}};

// The lowest id in the table, which maps to slot 0.
constexpr qint64 firstID = 0x2002;
// Indexed by product id − 0x2002; ids inside the range that name no model
// stay empty.
const std::array<std::optional<A>, 38> &lookup()
{
    static const std::array<std::optional<A>, 38> table = [] {
        // Starts with every slot empty and fills those of the known models: airPods3 is 0x2013, so
        // it goes to slot 0x11 = 17, and airpodsPro3 at 0x2027 takes the last slot, 37.
        std::array<std::optional<A>, 38> t{};
        for (const auto &m : models)
            t[size_t(qint64(m.device) - firstID)] = m.device;
        return t;
    }();
    return table;
}
} // namespace

const std::array<AppleAudioDevice, 26> &AppleAudioDevices::allCases()
{
    static const std::array<A, 26> all = [] {
        std::array<A, 26> out{};
        for (size_t i = 0; i < models.size(); ++i)
            out[i] = models[i].device;
        return out;
    }();
    return all;
}

// The range is checked before the subtraction is used as an index, because raw can be any number.
// 0x2028 is past the end and gives none; 0x2008 is in range, but its slot is empty, so it gives
// none too.
std::optional<AppleAudioDevice> AppleAudioDevices::fromRawValue(qint64 raw)
{
    if (raw < firstID || raw >= firstID + qint64(lookup().size()))
        return std::nullopt;
    return lookup()[size_t(raw - firstID)];
}

// "200E" builds up as 2, 32, 512, 8206, which is 0x200E and so airPodsPro. Case doesn't matter,
// and whatever follows the fourth character is ignored. A character that isn't a hex digit ends
// the search with none, as in "Codec Output", where the "o" fails. A shorter UID is read whole,
// and its value is then too small for the table.
std::optional<AppleAudioDevice> AppleAudioDevices::fromModelUID(const std::optional<QString> &modelUID)
{
    if (!modelUID)
        return std::nullopt;
    const QString prefix = modelUID->left(4);
    if (prefix.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : prefix) {
        const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + digit;
    }
    return fromRawValue(value);
}

std::optional<AppleAudioDevice> AppleAudioDevices::fromModelUID(const AudioSystem &audio, AudioDeviceID device)
{
    return fromModelUID(audio.modelUID(device));
}

// An empty string for a value that has no row in the table.
QString AppleAudioDevices::symbolName(AppleAudioDevice device)
{
    for (const auto &m : models)
        if (m.device == device)
            return QString::fromLatin1(m.symbol);
    return {};
}

// Names outside the map get the headphones icon, so a new non-headphone symbol needs an entry
// here.
QString DeviceImage::iconThemeName(const QString &symbolName)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("headphones"), QStringLiteral("audio-headphones")},
        {QStringLiteral("earpods"), QStringLiteral("audio-headphones")},
        {QStringLiteral("hifispeaker"), QStringLiteral("audio-speakers")},
        {QStringLiteral("car"), QStringLiteral("audio-speakers")},
        {QStringLiteral("display"), QStringLiteral("video-display")},
        {QStringLiteral("airplayaudio"), QStringLiteral("network-wireless")},
    };
    if (auto it = names.constFind(symbolName); it != names.cend())
        return *it;
    // Every AirPods and Beats model.
    return QStringLiteral("audio-headphones");
}

QIcon DeviceImage::icon() const
{
    if (source == Source::app) {
        // Called before the icon is made, since a ":/" path only resolves among registered
        // resources.
        initAudioResources();
        return QIcon(QStringLiteral(":/Audio/images/%1.svg").arg(name));
    }
    return QIcon::fromTheme(iconThemeName(name));
}

namespace {
std::vector<Device> noPairedDevices()
{
    return {};
}

// Starts at the empty reader, so sharedPairedDevices can call it without a check.
std::vector<Device> (*g_pairedDevices)() = &noPairedDevices;
} // namespace

std::vector<Device> sharedPairedDevices()
{
    return g_pairedDevices();
}

// Null goes back to the empty list.
void setSharedPairedDevices(std::vector<Device> (*read)())
{
    g_pairedDevices = read ? read : &noPairedDevices;
}

std::optional<DeviceImage> outputDeviceSystemImage(const AudioSystem &audio, AudioDeviceID device,
                                                   const std::function<std::vector<Device>()> &pairedDevices)
{
    const auto transport = audio.transportType(device);
    if (!transport)
        return std::nullopt;
    switch (*transport) {
    case TransportType::builtIn:
        // A device without a model UID compares unequal here and ends up with no image.
        if (audio.modelUID(device) == QStringLiteral("Codec Output"))
            return DeviceImage::symbol(QStringLiteral("headphones"));
        return std::nullopt;
    case TransportType::usb:
        if (audio.modelUID(device).value_or(QString()).toLower().contains(QLatin1String("earpods")))
            return DeviceImage::symbol(QStringLiteral("earpods"));
        return std::nullopt;
    case TransportType::hdmi:
    case TransportType::displayPort: return DeviceImage::symbol(QStringLiteral("display"));
    case TransportType::airPlay: return DeviceImage::symbol(QStringLiteral("airplayaudio"));
    // Bluetooth is the only transport that continues below the switch.
    case TransportType::bluetooth:
    case TransportType::bluetoothLE: break;
    default: return std::nullopt;
    }

    // The exact model wins over the paired device's class, which could only say "headphones".
    if (const auto model = AppleAudioDevices::fromModelUID(audio, device))
        return DeviceImage::symbol(AppleAudioDevices::symbolName(*model));
    std::optional<Device> paired;
    if (const auto uid = audio.deviceUID(device)) {
        const QString lowered = uid->toLower();
        // The UID is expected to begin with the device address, as in "11:22:33:44:55:66:output";
        // case is ignored and the first match is taken. The match is copied because the list is a
        // temporary that ends with the loop.
        for (const auto &d : pairedDevices())
            if (lowered.startsWith(d.address.toLower())) {
                paired = d;
                break;
            }
    }
    using M = Device::MinorDeviceClass;
    // No UID, no paired match and a match without a class all count as unknown and get the
    // Bluetooth image.
    switch (paired ? paired->minorDeviceClass.value_or(M::unknown) : M::unknown) {
    case M::headset:
    case M::handsFreeDevice:
    case M::headphones: return DeviceImage::symbol(QStringLiteral("headphones"));
    case M::loudspeaker:
    case M::hifi: return DeviceImage::symbol(QStringLiteral("hifispeaker"));
    case M::carAudio: return DeviceImage::symbol(QStringLiteral("car"));
    default: return DeviceImage::appImage(QStringLiteral("logo.bluetooth"));
    }
}

} // namespace orvane
