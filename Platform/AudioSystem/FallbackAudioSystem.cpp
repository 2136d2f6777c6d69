/*
 * Relays one of two audio systems, chosen by the server's availability. The constructor subscribes
 * to both sides once, and forward() passes on only what the active side sends, so a switch needs
 * no new subscriptions.
 */
#include "Platform/AudioSystem/FallbackAudioSystem.h"

namespace orvane {

template <class T>
Subscription FallbackAudioSystem::forward(const Stream<T> &from, const AudioSystem *side, Channel<T> &to)
{
    return from.subscribe([this, side, &to](const T &value) {
        if (&active() == side)
            to.send(value);
    });
}

FallbackAudioSystem::FallbackAudioSystem(AudioSystem &server, Stream<bool> serverAvailable, AudioSystem &memory)
    : m_server(server), m_memory(memory)
{
    for (AudioSystem *side : {&m_server, &m_memory}) {
        m_subscriptions.push_back(forward(side->defaultOutputDeviceChanges(), side, m_defaultChanges));
        m_subscriptions.push_back(forward(side->volumeChanges(), side, m_volumeChanges));
        m_subscriptions.push_back(forward(side->muteChanges(), side, m_muteChanges));
    }
    m_subscriptions.push_back(serverAvailable.subscribe([this](bool available) { serverAvailabilityChanged(available); }));
}

void FallbackAudioSystem::serverAvailabilityChanged(bool available)
{
    // m_usesServer starts empty, so a first false is still logged and announced although the
    // memory side was already in use. Repeats end here.
    if (m_usesServer == available)
        return;
    m_usesServer = available;
    if (available)
        logger().notice(QStringLiteral("Following the audio server's default output device"));
    else
        logger().notice(QStringLiteral("No audio server reachable; volume changes stay in memory until one is"));
    // Sent after m_usesServer has changed, so active() is already the new side.
    m_defaultChanges.send(active().defaultOutputDevice());
}

} // namespace orvane
