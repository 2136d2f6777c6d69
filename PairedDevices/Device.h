#pragma once

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace orvane {

// A Bluetooth device paired with this machine.
struct Device {
    // The major device classes of the Class of Device field.
    enum class MajorDeviceClass : quint32 {
        miscellaneous = 0,
        computer = 1,
        phone = 2,
        network = 3,
        audioVideo = 4,
        peripheral = 5,
        imaging = 6,
        wearable = 7,
        toy = 8,
        health = 9,
    };
    // The minor classes of the audio/video major class; every device's
    // minor code is read with this table, whatever its major class.
    enum class MinorDeviceClass : quint32 {
        unknown = 0,
        headset = 1,
        handsFreeDevice = 2,
        microphone = 4,
        loudspeaker = 5,
        headphones = 6,
        portableAudio = 7,
        carAudio = 8,
        settopBox = 9,
        hifi = 10,
        vcr = 11,
        videoCamera = 12,
        camCorder = 13,
        videoMonitor = 14,
        videoDisplayAndLoudspeaker = 15,
        videoConferencing = 16,
        gaming = 18,
    };
    static const std::array<MinorDeviceClass, 17> &allMinorDeviceClasses();
    static std::optional<MajorDeviceClass> majorDeviceClassFromRaw(quint32 raw);
    static std::optional<MinorDeviceClass> minorDeviceClassFromRaw(quint32 raw);

    std::optional<MinorDeviceClass> minorDeviceClass;
    std::optional<MajorDeviceClass> majorDeviceClass;
    QString address;

    bool operator==(const Device &) const = default;

    // The paired devices, in the Bluetooth stack's order; read afresh on
    // every access. The PairedDevices library has it, over BlueZ.
    static std::vector<Device> pairedDevices();
};

} // namespace orvane
