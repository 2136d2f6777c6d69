#pragma once

#include "PairedDevices/Device.h"
#include "Platform/AudioSystem/AudioSystem.h"

#include <QIcon>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace orvane {

// Apple and Beats headphones, by the product id that begins their model UID.
enum class AppleAudioDevice {
    airPods = 0x2002,
    airPods2 = 0x200F,
    airPods3 = 0x2013,
    airPods4 = 0x2019,
    airPods4ANC = 0x201B,
    airPodsPro = 0x200E,
    airPodsPro2 = 0x2014,
    airpodsPro2UsbC = 0x2024,
    airpodsPro3 = 0x2027,
    airPodsMax = 0x200A,
    airPodsMax2024 = 0x201F,
    powerbeats3 = 0x2003,
    powerbeats4 = 0x200D,
    powerbeatsPro = 0x200B,
    powerbeatsPro2 = 0x201D,
    beatsX = 0x2005,
    beatsFlex = 0x2010,
    beatsFitPro = 0x2012,
    beatsSolo3 = 0x2006,
    beatsSoloPro = 0x200C,
    beatsSoloBuds = 0x2026,
    beatsStudio3 = 0x2007,
    beatsStudio3_2 = 0x2009,
    beatsStudioPro = 0x2017,
    beatsStudioBuds = 0x2011,
    beatsStudioBudsPlus = 0x2016,
};

namespace AppleAudioDevices {
// The 26 models in declaration order.
const std::array<AppleAudioDevice, 26> &allCases();
// Only the product ids of the table.
std::optional<AppleAudioDevice> fromRawValue(qint64 raw);
// The first four characters of the model UID read as hex digits.
std::optional<AppleAudioDevice> fromModelUID(const std::optional<QString> &modelUID);
std::optional<AppleAudioDevice> fromModelUID(const AudioSystem &audio, AudioDeviceID device);
QString symbolName(AppleAudioDevice device);
} // namespace AppleAudioDevices

// A named picture of an output device: a symbol of the symbol catalogue, or
// one of the app's own images ("logo.bluetooth").
struct DeviceImage {
    enum class Source {
        system,
        app
    };
    QString name;
    Source source = Source::system;

    static DeviceImage symbol(QString name) { return {std::move(name), Source::system}; }
    static DeviceImage appImage(QString name) { return {std::move(name), Source::app}; }
    bool operator==(const DeviceImage &) const = default;

    // The desktop icon theme's icon for a symbol (a null icon where the theme
    // has none); the compiled-in picture for the app's own.
    QIcon icon() const;
    // The freedesktop icon name a symbol is shown with.
    static QString iconThemeName(const QString &symbolName);
};

// The paired Bluetooth devices the app reads: the Bluetooth stack's, which
// the app names at start (setSharedPairedDevices); none before.
std::vector<Device> sharedPairedDevices();
void setSharedPairedDevices(std::vector<Device> (*read)());

// The glyph of an output device: the headphone model, the class of the
// matching paired Bluetooth device, or its transport. pairedDevices is read
// afresh on every call.
std::optional<DeviceImage> outputDeviceSystemImage(const AudioSystem &audio, AudioDeviceID device,
                                                   const std::function<std::vector<Device>()> &pairedDevices
                                                   = &sharedPairedDevices);

} // namespace orvane
