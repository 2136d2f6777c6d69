/*
 * Answers the AudioSystem interface from a map of devices. Writes through the interface are
 * checked, clamped, stored and recorded in m_writes, without a notice. Changes made through the
 * "Elsewhere" methods take the opposite path: they are announced but not recorded. An unknown
 * device or an absent property reads as none and ignores interface writes.
 */
#include "Platform/AudioSystem/InMemoryAudioSystem.h"

#include <algorithm>
#include <cmath>

namespace orvane {

InMemoryAudioSystem::Device *InMemoryAudioSystem::find(AudioDeviceID id)
{
    auto it = m_devices.find(id);
    return it == m_devices.end() ? nullptr : &it->second;
}

const InMemoryAudioSystem::Device *InMemoryAudioSystem::device(AudioDeviceID id) const
{
    auto it = m_devices.find(id);
    return it == m_devices.end() ? nullptr : &it->second;
}

std::optional<float> InMemoryAudioSystem::volume(AudioDeviceID id) const
{
    const Device *d = device(id);
    if (!d || !d->volume)
        return std::nullopt;
    // The stored value may exceed 1 for an amplified device: 1.5 reads as 1.
    return std::min(*d->volume, 1.0f);
}

void InMemoryAudioSystem::setVolume(AudioDeviceID id, float volume)
{
    Device *d = find(id);
    if (!d || !d->volume || !std::isfinite(volume))
        return;
    volume = std::clamp(volume, 0.0f, 1.0f);
    // Asking for full on a device at 1.5 leaves it at 1.5 and records nothing, while asking for
    // 0.5 lowers it to 0.5.
    if (volume == 1.0f && *d->volume > 1.0f)
        return;
    d->volume = volume;
    m_writes.push_back({id, Write::Property::volume, *d->volume});
}

std::optional<float> InMemoryAudioSystem::balance(AudioDeviceID id) const
{
    const Device *d = device(id);
    return d ? d->balance : std::nullopt;
}

void InMemoryAudioSystem::setBalance(AudioDeviceID id, float balance)
{
    Device *d = find(id);
    if (!d || !d->balance || !std::isfinite(balance))
        return;
    d->balance = std::clamp(balance, 0.0f, 1.0f);
    // Records the value after clamping, so a request for 1.2 shows up as 1.
    m_writes.push_back({id, Write::Property::balance, *d->balance});
}

std::optional<bool> InMemoryAudioSystem::mute(AudioDeviceID id) const
{
    const Device *d = device(id);
    return d ? d->mute : std::nullopt;
}

void InMemoryAudioSystem::setMute(AudioDeviceID id, bool mute)
{
    Device *d = find(id);
    if (!d || !d->mute)
        return;
    d->mute = mute;
    m_writes.push_back({id, Write::Property::mute, mute ? 1.0f : 0.0f});
}

std::optional<TransportType> InMemoryAudioSystem::transportType(AudioDeviceID id) const
{
    const Device *d = device(id);
    return d ? d->transportType : std::nullopt;
}

std::optional<QString> InMemoryAudioSystem::modelUID(AudioDeviceID id) const
{
    const Device *d = device(id);
    return d ? d->modelUID : std::nullopt;
}

std::optional<QString> InMemoryAudioSystem::deviceUID(AudioDeviceID id) const
{
    const Device *d = device(id);
    return d ? d->deviceUID : std::nullopt;
}

void InMemoryAudioSystem::addDevice(AudioDeviceID id, Device device)
{
    m_devices[id] = std::move(device);
    // This also holds after the default was set to none: the next device added or replaced becomes
    // the default.
    if (!m_default)
        m_default = id;
}

void InMemoryAudioSystem::setDefaultOutputDevice(std::optional<AudioDeviceID> id)
{
    m_default = id;
    m_defaultChanges.send(id);
}

void InMemoryAudioSystem::changeVolumeElsewhere(AudioDeviceID id, float volume, AudioScope scope)
{
    // Stored without clamping, so 1.5 makes the device amplified. A change of input scope, or of
    // an unknown device, stores nothing but is still announced.
    if (Device *d = find(id); d && scope != AudioScope::input)
        d->volume = volume;
    m_volumeChanges.send({id, scope});
}

void InMemoryAudioSystem::changeMuteElsewhere(AudioDeviceID id, bool mute, AudioScope scope)
{
    if (Device *d = find(id); d && scope != AudioScope::input)
        d->mute = mute;
    m_muteChanges.send({id, scope});
}

} // namespace orvane
