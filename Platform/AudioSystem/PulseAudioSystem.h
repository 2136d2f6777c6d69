#pragma once

#include "Async/Clock.h"
#include "Loggable/Loggable.h"
#include "Platform/AudioSystem/AudioSystem.h"
#include "Platform/AudioSystem/PulseDeviceProperties.h"
#include "Platform/AudioSystem/PulseLoop.h"

#include <QObject>

#include <pulse/channelmap.h>
#include <pulse/operation.h>
#include <pulse/proplist.h>
#include <pulse/volume.h>

#include <deque>
#include <map>
#include <memory>

struct pa_context;

namespace orvane {

// The PulseAudio server (or PipeWire's pulse server) through libpulse, on
// the main thread's GLib loop. Keeps what it last heard of every output and
// input device; reads come from there. A write updates that copy at once and
// is sent to the server; until the server has confirmed every write to a
// device, what it reports about that device's levels is not taken over, so
// a burst of writes never reads back a stale level, and the device is read
// afresh once the last confirmation is in.
//
// When the server cannot be reached or goes away, it tries again after 0.5 s,
// doubling up to 4 s. Every request the server refuses is logged once, with
// libpulse's reason; a lookup of a device that went away meanwhile is not a
// refusal (its removal follows). Devices of an input-scope change are numbered on their
// own (the server's input devices).
//
// Writes leave for the server when the loop next comes round, or at once on
// sendWrites(), which does not wait for the server (see PulseLoop).
// A change the server tells of while a read of that device is on its way is
// left to that read.
class PulseAudioSystem final : public QObject, public AudioSystem, public Loggable<PulseAudioSystem> {
    Q_OBJECT
public:
    static QString identifier() { return QStringLiteral("PulseAudio"); }

    // server: a server address as libpulse takes it ("unix:/path"); empty
    // leaves the choice to libpulse (PULSE_SERVER, then the session's).
    explicit PulseAudioSystem(QString server = {}, Clock &clock = Clock::main(), QObject *parent = nullptr);
    ~PulseAudioSystem() override;

    // Connected, with the first device lists in.
    const Published<bool> &available() const { return m_available; }
    QString serverDescription() const { return m_serverDescription; }

    std::optional<AudioDeviceID> defaultOutputDevice() const override;
    std::optional<float> volume(AudioDeviceID device) const override;
    void setVolume(AudioDeviceID device, float volume) override;
    std::optional<float> balance(AudioDeviceID device) const override;
    void setBalance(AudioDeviceID device, float balance) override;
    std::optional<bool> mute(AudioDeviceID device) const override;
    void setMute(AudioDeviceID device, bool mute) override;
    void sendWrites() override { m_loop.sendNow(); }
    std::optional<TransportType> transportType(AudioDeviceID device) const override;
    std::optional<QString> modelUID(AudioDeviceID device) const override;
    std::optional<QString> deviceUID(AudioDeviceID device) const override;

    Stream<std::optional<AudioDeviceID>> defaultOutputDeviceChanges() const override
    {
        return m_defaultChanges.stream();
    }
    Stream<AudioPropertyChange> volumeChanges() const override { return m_volumeChanges.stream(); }
    Stream<AudioPropertyChange> muteChanges() const override { return m_muteChanges.stream(); }

    // Writes sent and not yet confirmed by the server.
    int writesInFlight() const { return int(m_writeQueue.size()); }
    // Bytes sent and not yet read by the server.
    int unreadByServer() const { return m_loop.unreadBytes(); }

    // libpulse's C callbacks; not for other callers.
    struct Callbacks;

private:
    struct Levels {
        pa_cvolume volume{};
        bool mute = false;
    };
    struct Sink : Levels {
        QString name;
        pa_channel_map map{};
        // The levels before the volume went to 0, so the balance survives.
        std::optional<pa_cvolume> lastAudible;
        int pendingWrites = 0;
        PulseDeviceProperties properties;
        // The property list properties were made from: a read that brings
        // the same (every volume change brings one) makes none of it again.
        struct FreeList {
            void operator()(pa_proplist *list) const { pa_proplist_free(list); }
        };
        std::unique_ptr<pa_proplist, FreeList> proplist;
    };
    using Source = Levels;

    void connectToServer();
    void scheduleReconnect();
    void dropConnection();
    void onReady();
    void onLost();
    // Unrefs an operation libpulse started; when it started none, logs what
    // was refused ("%1" in what is the device) and says so.
    bool started(pa_operation *operation, const char *what, std::optional<AudioDeviceID> device = std::nullopt);
    // Logs a refusal with the connection's last error.
    void failed(const char *what, std::optional<AudioDeviceID> device = std::nullopt);
    void sendWrite(AudioDeviceID device, pa_operation *operation, const char *what);
    void writeConfirmed();
    enum class ReadReason {
        serverChange,
        writesConfirmed
    };
    // Asks the server for a device's levels and properties, unless a change
    // it told of is already covered by a read on its way.
    void readSink(AudioDeviceID device, ReadReason reason);
    // Takes over the levels the server reports for a device; announce: say
    // what changed (not for a device just heard of).
    template <class Info>
    void takeLevels(Levels &device, const Info &info, AudioScope scope, bool announce);
    void resolveDefault();
    void initialLoadDone();
    const Sink *sink(AudioDeviceID device) const;

    QString m_server;
    Clock &m_clock;
    PulseLoop m_loop;
    pa_context *m_context = nullptr;
    ScopedTask m_reconnect;
    Duration m_retryDelay;
    bool m_reportedUnreachable = false;
    int m_initialLoads = 0;

    std::map<AudioDeviceID, Sink> m_sinks;
    std::map<AudioDeviceID, Source> m_sources;
    QString m_defaultSinkName;
    std::optional<AudioDeviceID> m_default;
    struct Write {
        AudioDeviceID device;
        const char *what;
    };
    std::deque<Write> m_writeQueue;
    std::deque<AudioDeviceID> m_sinkReads; // reads of one device on their way, in the order asked
    QString m_serverDescription;

    Published<bool> m_available{false};
    Channel<std::optional<AudioDeviceID>> m_defaultChanges;
    Channel<AudioPropertyChange> m_volumeChanges;
    Channel<AudioPropertyChange> m_muteChanges;
};

} // namespace orvane
