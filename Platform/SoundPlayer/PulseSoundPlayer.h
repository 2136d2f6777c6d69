#pragma once

#include "Loggable/Loggable.h"
#include "Platform/AudioSystem/PulseLoop.h"
#include "Platform/SoundPlayer/SoundPlayer.h"
#include "Platform/SoundPlayer/WaveSound.h"

#include <QObject>
#include <QThreadPool>

#include <memory>

struct pa_context;
struct pa_operation;
struct pa_stream;

namespace orvane {

// Plays WAV files through the audio server with libpulse, on the main
// thread's GLib loop. A file is checked, read (at most maxFileSize bytes)
// and decoded on a thread of the player's own, never the caller's, so a file
// system that hangs can't stall the app; the samples played are those of
// the very file that was checked. The newest play() or stop() wins over a
// check still running.
//
// The connection to the server is made on the first sound and kept; one that
// fails or is lost is made again by the next sound. Without a server the
// player says so once and plays nothing. Each sound is a stream of its own
// at full volume on the default output, written as the server asks and
// drained; it is freed once played, or at once by stop() or the next sound.
// Every refusal (of a file, or by the server) is logged once.
class PulseSoundPlayer final : public SoundPlayer, public Loggable<PulseSoundPlayer> {
public:
    static QString identifier() { return QStringLiteral("SoundPlayer"); }
    static constexpr qint64 maxFileSize = 4 * 1024 * 1024;

    // server: a server address as libpulse takes it ("unix:/path"); empty
    // leaves the choice to libpulse (PULSE_SERVER, then the session's).
    explicit PulseSoundPlayer(QString server = {});
    // Waits for a check still running.
    ~PulseSoundPlayer() override;

    void play(const QUrl &url) override;
    void stop() override;
    bool hasPlayer() const override { return bool(m_sound); }
    // A file is being checked; its player comes once that is done.
    bool isPreparing() const { return m_checksRunning > 0; }
    // A sound waits for the server or is on its way out: its stream lives.
    bool isPlaying() const { return m_stream || m_startWhenReady; }

    // libpulse's C callbacks; not for other callers.
    struct Callbacks;

private:
    struct Checked {
        std::shared_ptr<const WaveSound> sound;
        QString refusal;
    };
    static Checked check(const QUrl &url);
    void checked(int generation, const QUrl &url, const Checked &result);
    void connectToServer();
    void dropConnection();
    void onLost();
    void startStream();
    void writeSamples(size_t wanted);
    void dropStream();
    // Logs a refusal unless it is the one logged last.
    void refused(const QString &what);

    QString m_server;
    int m_generation = 0;
    int m_checksRunning = 0;
    std::shared_ptr<const WaveSound> m_sound;

    std::unique_ptr<PulseLoop> m_loop; // made with the first connection
    pa_context *m_context = nullptr;
    bool m_connected = false;
    bool m_reportedUnreachable = false;
    bool m_startWhenReady = false;
    pa_stream *m_stream = nullptr;
    std::shared_ptr<const WaveSound> m_streaming; // the stream's sound
    qsizetype m_written = 0;
    pa_operation *m_drain = nullptr;
    QString m_lastRefusal;

    // Receives the checks' results on the main thread.
    QObject m_receiver;
    QThreadPool m_checks;
};

} // namespace orvane
