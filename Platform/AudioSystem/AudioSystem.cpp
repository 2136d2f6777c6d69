/*
 * Gives display names for scopes and transport types, and holds the audio system shared by the
 * process. The default one joins a PulseAudioSystem and an in-memory device through a
 * FallbackAudioSystem, which picks between them by the server's availability. Callers reach it
 * through g_shared, where setShared() can install another.
 */
#include "Platform/AudioSystem/AudioSystem.h"

#include "Async/ProcessWide.h"
#include "Platform/AudioSystem/FallbackAudioSystem.h"
#include "Platform/AudioSystem/InMemoryAudioSystem.h"
#include "Platform/AudioSystem/PulseAudioSystem.h"

namespace orvane {

QString name(AudioScope scope)
{
    switch (scope) {
    case AudioScope::global: return QStringLiteral("global");
    case AudioScope::input: return QStringLiteral("input");
    case AudioScope::output: return QStringLiteral("output");
    case AudioScope::playthrough: return QStringLiteral("playthrough");
    case AudioScope::main: return QStringLiteral("main");
    case AudioScope::wildcard: return QStringLiteral("wildcard");
    }
    // Reached only by a value that is none of the enumerators. With no default label, the compiler
    // can warn when a new enumerator lacks a case.
    return {};
}

QString name(TransportType type)
{
    switch (type) {
    case TransportType::unknown: return QStringLiteral("Unknown");
    case TransportType::builtIn: return QStringLiteral("Built-In");
    case TransportType::aggregate: return QStringLiteral("Aggregate");
    case TransportType::virtualDevice: return QStringLiteral("Virtual");
    case TransportType::pci: return QStringLiteral("PCI");
    case TransportType::usb: return QStringLiteral("USB");
    case TransportType::fireWire: return QStringLiteral("FireWire");
    case TransportType::bluetooth: return QStringLiteral("Bluetooth");
    case TransportType::bluetoothLE: return QStringLiteral("Bluetooth LE");
    case TransportType::hdmi: return QStringLiteral("HDMI");
    case TransportType::displayPort: return QStringLiteral("DisplayPort");
    case TransportType::airPlay: return QStringLiteral("AirPlay");
    case TransportType::avb: return QStringLiteral("AVB");
    case TransportType::thunderbolt: return QStringLiteral("Thunderbolt");
    case TransportType::network: return QStringLiteral("Network");
    case TransportType::other: return QStringLiteral("Other");
    }
    return {};
}

namespace {
// The one stand-in device used while no server is reachable.
InMemoryAudioSystem &memorySide()
{
    // Never deleted, because the FallbackAudioSystem below keeps a reference to it until the
    // process ends.
    static InMemoryAudioSystem *memory = [] {
        auto *m = new InMemoryAudioSystem;
        // Being the first device added, it becomes the default without a notice: id 0, half
        // volume, centred, not muted, with no model or device UID.
        m->addDevice(0, {0.5f, 0.5f, false, TransportType::virtualDevice, std::nullopt, std::nullopt});
        return m;
    }();
    return *memory;
}

constinit ProcessWide<AudioSystem> g_shared([]() -> AudioSystem * {
    // Lives until the process ends, past the application object.
    static FallbackAudioSystem *system = [] {
        // Never deleted either: the fallback holds only a reference to it.
        auto *server = new PulseAudioSystem();
        return new FallbackAudioSystem(*server, server->available().changes(), memorySide());
    }();
    return system;
});
} // namespace

AudioSystem &AudioSystem::shared()
{
    return g_shared.get();
}

void AudioSystem::setShared(AudioSystem *system)
{
    g_shared.install(system);
}

} // namespace orvane
