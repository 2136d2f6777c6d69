#pragma once

#include "Loggable/Loggable.h"
#include "Platform/AudioSystem/AudioSystem.h"

#include <memory>

namespace orvane {

// The audio server while it is reachable, and devices kept in memory while
// it is not, so volume keys keep working (and the HUD keeps answering) with
// no server. Each switch is logged and announced as a change of the default
// output device; notices come from whichever side is in use.
class FallbackAudioSystem final : public AudioSystem, public Loggable<FallbackAudioSystem> {
public:
    static QString identifier() { return QStringLiteral("AudioSystem"); }

    // serverAvailable: whether the server side is usable, at every change.
    // Until it first says so, the memory side is used without a word.
    FallbackAudioSystem(AudioSystem &server, Stream<bool> serverAvailable, AudioSystem &memory);

    bool usesServer() const { return m_usesServer.value_or(false); }

    std::optional<AudioDeviceID> defaultOutputDevice() const override { return active().defaultOutputDevice(); }
    std::optional<float> volume(AudioDeviceID d) const override { return active().volume(d); }
    void setVolume(AudioDeviceID d, float v) override { active().setVolume(d, v); }
    std::optional<float> balance(AudioDeviceID d) const override { return active().balance(d); }
    void setBalance(AudioDeviceID d, float b) override { active().setBalance(d, b); }
    std::optional<bool> mute(AudioDeviceID d) const override { return active().mute(d); }
    void setMute(AudioDeviceID d, bool m) override { active().setMute(d, m); }
    void sendWrites() override { active().sendWrites(); }
    std::optional<TransportType> transportType(AudioDeviceID d) const override { return active().transportType(d); }
    std::optional<QString> modelUID(AudioDeviceID d) const override { return active().modelUID(d); }
    std::optional<QString> deviceUID(AudioDeviceID d) const override { return active().deviceUID(d); }

    Stream<std::optional<AudioDeviceID>> defaultOutputDeviceChanges() const override
    {
        return m_defaultChanges.stream();
    }
    Stream<AudioPropertyChange> volumeChanges() const override { return m_volumeChanges.stream(); }
    Stream<AudioPropertyChange> muteChanges() const override { return m_muteChanges.stream(); }

private:
    AudioSystem &active() const { return usesServer() ? m_server : m_memory; }
    void serverAvailabilityChanged(bool available);
    template <class T>
    Subscription forward(const Stream<T> &from, const AudioSystem *side, Channel<T> &to);

    AudioSystem &m_server;
    AudioSystem &m_memory;
    std::optional<bool> m_usesServer;
    Channel<std::optional<AudioDeviceID>> m_defaultChanges;
    Channel<AudioPropertyChange> m_volumeChanges;
    Channel<AudioPropertyChange> m_muteChanges;
    std::vector<Subscription> m_subscriptions;
};

} // namespace orvane
