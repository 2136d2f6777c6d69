/*
 * Takes a sound from a URL to the speakers in steps, each begun by the one before. play() hands
 * the file to a worker thread, whose result is queued back to checked() on the receiver's thread.
 * That starts a stream at once, or connects first and leaves a flag for contextState() to act on.
 * The server's write requests then pull the samples through writeSamples(), and the end of the
 * drain frees the stream. A generation number makes late checks harmless, and a stream is dropped
 * before the connection it belongs to.
 */
#include "Platform/SoundPlayer/PulseSoundPlayer.h"

#include "Platform/SoundPlayer/SoundFile.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>
#include <pulse/timeval.h>

#include <algorithm>

namespace orvane {

namespace {
constexpr pa_usec_t bufferTime = 100 * PA_USEC_PER_MSEC;
} // namespace

// Every callback checks that it belongs to the current connection or stream:
// one dropped meanwhile may still have a call on its way.
struct PulseSoundPlayer::Callbacks {
    static void contextState(pa_context *c, void *userdata)
    {
        auto *p = static_cast<PulseSoundPlayer *>(userdata);
        if (c != p->m_context)
            return;
        switch (pa_context_get_state(c)) {
        case PA_CONTEXT_READY:
            p->m_connected = true;
            p->m_reportedUnreachable = false;
            // Clears the flag as it reads it, so one request starts one stream. The flag is set
            // only after m_sound is, and play() clears both, so startStream() has a sound here.
            if (std::exchange(p->m_startWhenReady, false))
                p->startStream();
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED: p->onLost(); break;
        default: break;
        }
    }

    static void streamState(pa_stream *s, void *userdata)
    {
        auto *p = static_cast<PulseSoundPlayer *>(userdata);
        if (s != p->m_stream)
            return;
        switch (pa_stream_get_state(s)) {
        case PA_STREAM_FAILED:
            // A lost connection fails its streams too; that is logged once, as such.
            if (pa_context_get_state(p->m_context) == PA_CONTEXT_READY)
                p->refused(QStringLiteral("The audio server refused the sound: %1")
                               .arg(QString::fromUtf8(pa_strerror(pa_context_errno(p->m_context)))));
            p->dropStream();
            break;
        case PA_STREAM_TERMINATED: p->dropStream(); break;
        default: break;
        }
    }

    // Calls can come while a stream plays, each asking for more bytes; those for a dropped stream
    // are ignored, since m_streaming may then be empty or belong to the next sound.
    static void write(pa_stream *s, size_t wanted, void *userdata)
    {
        auto *p = static_cast<PulseSoundPlayer *>(userdata);
        if (s == p->m_stream)
            p->writeSamples(wanted);
    }

    static void drained(pa_stream *s, int, void *userdata)
    {
        auto *p = static_cast<PulseSoundPlayer *>(userdata);
        if (s == p->m_stream)
            p->dropStream();
    }
};

PulseSoundPlayer::PulseSoundPlayer(QString server) : m_server(std::move(server))
{
    // One check at a time; the newest result is the one that counts.
    m_checks.setMaxThreadCount(1);
}

PulseSoundPlayer::~PulseSoundPlayer()
{
    // Must come first: a running check still uses this object and posts to m_receiver. Results
    // already queued are discarded when m_receiver is destroyed, so checked() isn't called on a
    // dead player.
    m_checks.waitForDone();
    dropStream();
    dropConnection();
}

// Runs on the worker thread, so it is static and touches no member that changes. A null sound in
// the result means refused, with the reason beside it.
PulseSoundPlayer::Checked PulseSoundPlayer::check(const QUrl &url)
{
    const SoundFile file = SoundFile::read(url, maxFileSize);
    switch (file.status) {
    case SoundFile::Status::read: break;
    case SoundFile::Status::tooLarge:
        return {nullptr, QStringLiteral("larger than %1 MB").arg(maxFileSize / (1024 * 1024))};
    case SoundFile::Status::unreadable: return {nullptr, QStringLiteral("not a regular file that can be read")};
    }
    WaveSound::Decoded decoded = WaveSound::decode(file.bytes);
    if (!decoded.sound)
        return {nullptr, decoded.refusal};
    // Shared and const, so the result can cross threads and be held by both m_sound and
    // m_streaming without copying the samples.
    return {std::make_shared<const WaveSound>(std::move(*decoded.sound)), {}};
}

void PulseSoundPlayer::play(const QUrl &url)
{
    dropStream();
    m_startWhenReady = false;
    m_sound.reset();
    // If play(A) takes generation 1 and play(B) takes 2, A's result arrives with 1, differs from
    // m_generation and is ignored, even if it comes first.
    const int generation = ++m_generation;
    ++m_checksRunning;
    QObject *receiver = &m_receiver;
    m_checks.start([this, receiver, url, generation] {
        const Checked result = check(url);
        // The receiver outlives every check: the destructor waits for them.
        QMetaObject::invokeMethod(
            receiver, [this, generation, url, result] { checked(generation, url, result); }, Qt::QueuedConnection);
    });
}

void PulseSoundPlayer::checked(int generation, const QUrl &url, const Checked &result)
{
    // Counted down before the generation test, because outdated checks were counted too; otherwise
    // isPreparing() would stay true.
    --m_checksRunning;
    if (generation != m_generation)
        return;
    if (!result.sound) {
        refused(QStringLiteral("Not playing %1: %2").arg(url.toDisplayString(), result.refusal));
        return;
    }
    m_sound = result.sound;
    // A file that passes ends the silence on repeats, so the same refusal can be logged again
    // later.
    m_lastRefusal.clear();
    if (m_connected) {
        startStream();
        return;
    }
    // Set before connecting, since connecting can fail at once and onLost() must be able to clear
    // it. If a context exists but isn't ready yet, the flag alone is enough.
    m_startWhenReady = true;
    if (!m_context)
        connectToServer();
}

void PulseSoundPlayer::stop()
{
    // A sound still being checked is not to start after this.
    ++m_generation;
    m_startWhenReady = false;
    dropStream();
}

void PulseSoundPlayer::connectToServer()
{
    if (!m_loop)
        m_loop = std::make_unique<PulseLoop>();
    m_context = newAppContext(*m_loop);
    if (!m_context) {
        refused(QStringLiteral("Making a context for the audio server failed"));
        m_startWhenReady = false;
        return;
    }
    pa_context_set_state_callback(m_context, &Callbacks::contextState, this);
    // A refusal may have been told (and the context dropped) already.
    if (!connectContext(m_context, m_server) && m_context)
        onLost();
}

void PulseSoundPlayer::dropConnection()
{
    m_connected = false;
    // m_context is null before the context is torn down, so a state callback fired meanwhile fails
    // its comparison and can't re-enter onLost().
    dropContext(std::exchange(m_context, nullptr));
}

void PulseSoundPlayer::onLost()
{
    // The reason and the connected flag are read first, because dropConnection() clears both
    // sources.
    const QString reason = QString::fromUtf8(pa_strerror(pa_context_errno(m_context)));
    const bool wasConnected = m_connected;
    dropStream();
    dropConnection();
    m_startWhenReady = false;
    if (wasConnected) {
        logger().error(QStringLiteral("Lost the audio server: %1").arg(reason));
    } else if (!m_reportedUnreachable) {
        // Further failed attempts stay quiet until a connection succeeds, which resets this in
        // contextState().
        m_reportedUnreachable = true;
        logger().notice(QStringLiteral("No audio server to play sounds on: %1").arg(reason));
    }
}

// Needs a ready context and a non-null m_sound; both callers see to that.
void PulseSoundPlayer::startStream()
{
    dropStream();
    const WaveSound &sound = *m_sound;
    pa_proplist *props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "event");
    m_stream = pa_stream_new_with_proplist(m_context, "Feedback sound", &sound.spec, &sound.map, props);
    pa_proplist_free(props);
    if (!m_stream) {
        refused(QStringLiteral("Making a stream for the sound failed: %1")
                    .arg(QString::fromUtf8(pa_strerror(pa_context_errno(m_context)))));
        return;
    }
    // Set before connecting, as writeSamples() reads through it. It keeps the samples alive for as
    // long as the stream may ask for them.
    m_streaming = m_sound;
    m_written = 0;
    pa_stream_set_state_callback(m_stream, &Callbacks::streamState, this);
    pa_stream_set_write_callback(m_stream, &Callbacks::write, this);
    pa_cvolume full;
    pa_cvolume_set(&full, sound.spec.channels, PA_VOLUME_NORM);
    // A short buffer: the sound starts and ends with little delay (libpulse's
    // default is 2 s), and the rest follows as the server asks for it.
    pa_buffer_attr buffer;
    buffer.maxlength = buffer.prebuf = buffer.minreq = buffer.fragsize = quint32(-1);
    // For example, 100 ms of 48 kHz stereo 16-bit sound is 4800 frames of 4 bytes, so 19200 bytes.
    // The fields set to -1 are left to the server.
    buffer.tlength = quint32(pa_usec_to_bytes(bufferTime, &sound.spec));
    if (pa_stream_connect_playback(m_stream, nullptr, &buffer, PA_STREAM_ADJUST_LATENCY, &full, nullptr) < 0) {
        refused(
            QStringLiteral("Playing the sound failed: %1").arg(QString::fromUtf8(pa_strerror(pa_context_errno(m_context)))));
        dropStream();
    }
}

// Writes the smaller of what is asked and what is left. With 30000 bytes of samples and requests
// of 19200, the first call writes 19200 and the second 10800; m_written then equals the size and
// the drain begins.
void PulseSoundPlayer::writeSamples(size_t wanted)
{
    const QByteArray &samples = m_streaming->samples;
    const size_t left = size_t(samples.size() - m_written);
    const size_t n = std::min(wanted, left);
    // The null free callback makes libpulse copy the bytes, so the sample buffer isn't handed
    // over.
    if (n > 0 && pa_stream_write(m_stream, samples.constData() + m_written, n, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
        refused(
            QStringLiteral("Writing the sound failed: %1").arg(QString::fromUtf8(pa_strerror(pa_context_errno(m_context)))));
        dropStream();
        return;
    }
    m_written += qsizetype(n);
    // A request arriving after the drain began must not start a second one.
    if (m_written < samples.size() || m_drain)
        return;
    m_drain = pa_stream_drain(m_stream, &Callbacks::drained, this);
    if (!m_drain)
        refused(QStringLiteral("Finishing the sound failed: %1")
                    .arg(QString::fromUtf8(pa_strerror(pa_context_errno(m_context)))));
}

void PulseSoundPlayer::dropStream()
{
    // Cancelled first, so drained() isn't called for a stream that is going away. When drained()
    // itself led here, this still releases the reference.
    if (m_drain) {
        pa_operation_cancel(m_drain);
        pa_operation_unref(std::exchange(m_drain, nullptr));
    }
    m_streaming.reset();
    if (!m_stream)
        return;
    // Cleared before disconnecting, so callbacks can't match this stream and a nested call returns
    // early.
    pa_stream *s = std::exchange(m_stream, nullptr);
    pa_stream_set_state_callback(s, nullptr, nullptr);
    pa_stream_set_write_callback(s, nullptr, nullptr);
    // Takes the sound off the server at once, played or not.
    pa_stream_disconnect(s);
    pa_stream_unref(s);
}

void PulseSoundPlayer::refused(const QString &what)
{
    if (what == m_lastRefusal)
        return;
    m_lastRefusal = what;
    logger().error(what);
}

} // namespace orvane
