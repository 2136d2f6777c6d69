#pragma once

#include "Async/Stream.h"

#include <QString>

#include <optional>

namespace orvane {

// An output or input device of the audio server, for as long as it exists.
using AudioDeviceID = quint32;

// What part of a device a change concerns.
enum class AudioScope {
    global,
    input,
    output,
    playthrough,
    main,
    wildcard
};
QString name(AudioScope scope);

// How a device is attached to the machine.
enum class TransportType {
    unknown,
    builtIn,
    aggregate,
    virtualDevice,
    pci,
    usb,
    fireWire,
    bluetooth,
    bluetoothLE,
    hdmi,
    displayPort,
    airPlay,
    avb,
    thunderbolt,
    network,
    other,
};
QString name(TransportType type);

// A device's volume or mute changed.
struct AudioPropertyChange {
    AudioDeviceID device = 0;
    AudioScope scope = AudioScope::output;
    bool operator==(const AudioPropertyChange &) const = default;
};

// The audio server as the volume feature sees it. Volume, balance and mute
// are those of the output side. Volume is 0...1, the loudest channel; a
// device amplified above full reads as 1, and writing 1 leaves it as loud
// as it is (a lower level still scales it down). Balance is 0...1 with 0.5
// the centre. A property a device does not have reads as none and ignores
// writes; so does a device that is gone. Writes of a value that is not
// finite are ignored. Main thread only.
class AudioSystem {
public:
    virtual ~AudioSystem() = default;

    virtual std::optional<AudioDeviceID> defaultOutputDevice() const = 0;

    virtual std::optional<float> volume(AudioDeviceID device) const = 0;
    // Keeps the balance between the channels.
    virtual void setVolume(AudioDeviceID device, float volume) = 0;
    virtual std::optional<float> balance(AudioDeviceID device) const = 0;
    virtual void setBalance(AudioDeviceID device, float balance) = 0;
    virtual std::optional<bool> mute(AudioDeviceID device) const = 0;
    virtual void setMute(AudioDeviceID device, bool mute) = 0;
    // Sends the writes made so far on their way now, rather than when the
    // loop next comes round: a key press's write leaves before its HUD is
    // drawn.
    virtual void sendWrites() {}

    virtual std::optional<TransportType> transportType(AudioDeviceID device) const = 0;
    // Names the hardware model: for Bluetooth and USB devices it begins with
    // the four hex digits of the product id where the server knows it.
    virtual std::optional<QString> modelUID(AudioDeviceID device) const = 0;
    // Unique per device; a Bluetooth device's begins with its address.
    virtual std::optional<QString> deviceUID(AudioDeviceID device) const = 0;

    // The default output device after each change of it (none: there is none).
    virtual Stream<std::optional<AudioDeviceID>> defaultOutputDeviceChanges() const = 0;
    // Changes made elsewhere; this object's own writes are not announced.
    virtual Stream<AudioPropertyChange> volumeChanges() const = 0;
    virtual Stream<AudioPropertyChange> muteChanges() const = 0;

    // The desktop's audio server while one is reachable, else devices kept
    // in memory; unless a test installed another (nullptr restores it).
    static AudioSystem &shared();
    static void setShared(AudioSystem *system);
};

} // namespace orvane
