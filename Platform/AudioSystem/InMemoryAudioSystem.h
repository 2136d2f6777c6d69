#pragma once

#include "Platform/AudioSystem/AudioSystem.h"

#include <map>
#include <vector>

namespace orvane {

// Devices kept in memory: what tests drive, and what the app uses while no
// audio server is reachable.
class InMemoryAudioSystem final : public AudioSystem {
public:
    struct Device {
        // Above 1: amplified beyond full.
        std::optional<float> volume = 0.5f;
        std::optional<float> balance = 0.5f;
        std::optional<bool> mute = false;
        std::optional<TransportType> transportType = TransportType::builtIn;
        std::optional<QString> modelUID{};
        std::optional<QString> deviceUID{};
    };

    // One write made through the interface.
    struct Write {
        enum class Property {
            volume,
            balance,
            mute
        };
        AudioDeviceID device;
        Property property;
        float value; // mute as 0 or 1
        bool operator==(const Write &) const = default;
    };

    std::optional<AudioDeviceID> defaultOutputDevice() const override { return m_default; }
    std::optional<float> volume(AudioDeviceID device) const override;
    void setVolume(AudioDeviceID device, float volume) override;
    std::optional<float> balance(AudioDeviceID device) const override;
    void setBalance(AudioDeviceID device, float balance) override;
    std::optional<bool> mute(AudioDeviceID device) const override;
    void setMute(AudioDeviceID device, bool mute) override;
    std::optional<TransportType> transportType(AudioDeviceID device) const override;
    std::optional<QString> modelUID(AudioDeviceID device) const override;
    std::optional<QString> deviceUID(AudioDeviceID device) const override;

    Stream<std::optional<AudioDeviceID>> defaultOutputDeviceChanges() const override
    {
        return m_defaultChanges.stream();
    }
    Stream<AudioPropertyChange> volumeChanges() const override { return m_volumeChanges.stream(); }
    Stream<AudioPropertyChange> muteChanges() const override { return m_muteChanges.stream(); }

    // Adds or replaces a device; the first one added becomes the default
    // without a notice.
    void addDevice(AudioDeviceID id, Device device);
    const Device *device(AudioDeviceID id) const;
    // Makes a device (or none) the default and announces it.
    void setDefaultOutputDevice(std::optional<AudioDeviceID> id);

    // Someone else changed a device: stores the value and announces it.
    void changeVolumeElsewhere(AudioDeviceID id, float volume, AudioScope scope = AudioScope::output);
    void changeMuteElsewhere(AudioDeviceID id, bool mute, AudioScope scope = AudioScope::output);

    const std::vector<Write> &writes() const { return m_writes; }
    void clearWrites() { m_writes.clear(), m_sent = 0; }
    // How many of writes() had been sent (sendWrites) when last asked to.
    size_t sentWrites() const { return m_sent; }
    void sendWrites() override { m_sent = m_writes.size(); }

private:
    Device *find(AudioDeviceID id);

    std::map<AudioDeviceID, Device> m_devices;
    std::optional<AudioDeviceID> m_default;
    std::vector<Write> m_writes;
    size_t m_sent = 0;
    Channel<std::optional<AudioDeviceID>> m_defaultChanges;
    Channel<AudioPropertyChange> m_volumeChanges;
    Channel<AudioPropertyChange> m_muteChanges;
};

} // namespace orvane
