/*
 * Mirrors the PulseAudio server's devices in m_sinks and m_sources and answers reads from that
 * copy without waiting. Once a connection is ready, three initial replies fill the copy before
 * m_available turns true; subscription events then trigger reads that keep it current. A write
 * changes the copy at once, goes to the server, and is read back after the last outstanding
 * confirmation. Losing the connection clears the copy and the queues and schedules another
 * attempt.
 */
#include "Platform/AudioSystem/PulseAudioSystem.h"

#include <QAbstractEventDispatcher>
#include <QAnyStringView>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {
// The wait doubles with each failed attempt: 0.5, 1, 2, then 4 seconds from there on. onReady()
// starts it over.
constexpr Duration firstRetry = std::chrono::milliseconds(500);
constexpr Duration longestRetry = std::chrono::seconds(4);

float toLevel(pa_volume_t v)
{
    // PA_VOLUME_NORM (65536) is full: 32768 gives 0.5, and an amplified 98304 gives 1.5, which is
    // clamped to 1.
    return std::clamp(float(double(v) / PA_VOLUME_NORM), 0.0f, 1.0f);
}

pa_volume_t fromLevel(float level)
{
    // Rounds to the nearest step: 0.5 gives 32768, and 0.3 gives 19661 from 19660.8. The clamp
    // does not stop NaN, so callers must turn it away first, as setVolume() does.
    return pa_volume_t(std::lround(double(std::clamp(level, 0.0f, 1.0f)) * PA_VOLUME_NORM));
}

template <class Info>
PulseDeviceProperties propertiesOf(const Info *info)
{
    PulseDeviceProperties p;
    p.name = QString::fromUtf8(info->name);
    if (info->active_port)
        p.activePort = QString::fromUtf8(info->active_port->name);
    void *state = nullptr;
    // pa_proplist_gets gives null for a value that is not text, so binary properties are left out.
    while (const char *key = pa_proplist_iterate(info->proplist, &state))
        if (const char *value = pa_proplist_gets(info->proplist, key))
            p.properties.insert(QString::fromUtf8(key), QString::fromUtf8(value));
    return p;
}

// Whether device was made from what info tells, its levels aside.
template <class Device, class Info>
bool describes(const Device &device, const Info *info)
{
    // A sink just inserted has no proplist yet and so never matches, which makes sinkInfo() fill
    // it in. For a known sink, comparing views avoids rebuilding its strings when only the levels
    // changed.
    const QString &port = device.properties.activePort;
    return device.proplist && QAnyStringView::equal(device.name, QUtf8StringView(info->name))
        && (info->active_port ? QAnyStringView::equal(port, QUtf8StringView(info->active_port->name)) : port.isEmpty())
        && pa_proplist_equal(device.proplist.get(), info->proplist);
}

// A lookup of a device that went away meanwhile fails this way; the removal
// itself is on its way.
bool isGone(pa_context *c)
{
    return pa_context_errno(c) == PA_ERR_NOENTITY;
}
} // namespace

// Every callback checks that it belongs to the current connection: a
// callback of a connection already dropped is never called, but a state
// change may arrive while a new one is being made.
struct PulseAudioSystem::Callbacks {
    static PulseAudioSystem *self(pa_context *c, void *userdata)
    {
        auto *s = static_cast<PulseAudioSystem *>(userdata);
        return c == s->m_context ? s : nullptr;
    }

    static void contextState(pa_context *c, void *userdata)
    {
        auto *s = self(c, userdata);
        if (!s)
            return;
        switch (pa_context_get_state(c)) {
        case PA_CONTEXT_READY: s->onReady(); break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED: s->onLost(); break;
        default: break;
        }
    }

    static void subscription(pa_context *c, pa_subscription_event_type_t t, uint32_t index, void *userdata)
    {
        auto *s = self(c, userdata);
        if (!s)
            return;
        const int facility = t & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const bool removed = (t & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE;
        switch (facility) {
        case PA_SUBSCRIPTION_EVENT_SINK:
            if (removed) {
                s->m_sinks.erase(index);
                // If the default sink was the one removed, this announces none until a known sink
                // matches the default name again.
                s->resolveDefault();
            } else {
                // New and changed sinks take the same path: sinkInfo() inserts the entry if the
                // index is unknown.
                s->readSink(index, ReadReason::serverChange);
            }
            break;
        case PA_SUBSCRIPTION_EVENT_SOURCE:
            if (removed)
                s->m_sources.erase(index);
            else
                s->started(pa_context_get_source_info_by_index(c, index, &Callbacks::sourceInfo, s),
                           "Reading input device %1", index);
            break;
        case PA_SUBSCRIPTION_EVENT_SERVER:
            s->started(pa_context_get_server_info(c, &Callbacks::serverInfo, s), "Reading the server's defaults");
            break;
        default: break;
        }
    }

    // eol is 0 when info holds a device, positive at the end of the answer and negative on
    // failure, so one request leads to several calls.
    static void sinkInfo(pa_context *c, const pa_sink_info *info, int eol, void *userdata)
    {
        auto *s = self(c, userdata);
        if (s && eol < 0 && !isGone(c))
            s->failed("Reading an output device");
        if (!s || eol != 0 || !info)
            return;
        auto [it, inserted] = s->m_sinks.try_emplace(info->index);
        Sink &sink = it->second;
        if (!describes(sink, info)) {
            sink.name = QString::fromUtf8(info->name);
            sink.properties = propertiesOf(info);
            sink.proplist.reset(pa_proplist_copy(info->proplist));
        }
        sink.map = info->channel_map;
        // While own writes are unconfirmed, this answer may predate them and would undo the newer
        // local levels. Skipping it loses nothing, as writeConfirmed() reads the sink again once
        // the count reaches zero. A sink seen for the first time is stored without a notice.
        if (inserted || sink.pendingWrites == 0)
            s->takeLevels(sink, *info, AudioScope::output, !inserted);
        // Remembers the channel proportions for setVolume() and balance() to use once all channels
        // are at zero.
        if (pa_cvolume_max(&sink.volume) > PA_VOLUME_MUTED)
            sink.lastAudible = sink.volume;
        s->resolveDefault();
    }

    // A read of one device asked for by readSink().
    static void sinkRead(pa_context *c, const pa_sink_info *info, int eol, void *userdata)
    {
        sinkInfo(c, info, eol, userdata);
        auto *s = self(c, userdata);
        // Only the closing call, at the end or on failure, removes the entry, so each read pushed
        // by readSink() is popped once. Answers come in order, so the front is this read.
        if (s && eol != 0 && !s->m_sinkReads.empty())
            s->m_sinkReads.pop_front();
    }

    static void initialSinks(pa_context *c, const pa_sink_info *info, int eol, void *userdata)
    {
        if (eol == 0) {
            sinkInfo(c, info, eol, userdata);
            return;
        }
        // A failed listing counts as answered too, so it does not keep the server from becoming
        // available.
        if (auto *s = self(c, userdata)) {
            if (eol < 0)
                s->failed("Listing the output devices");
            s->initialLoadDone();
        }
    }

    static void sourceInfo(pa_context *c, const pa_source_info *info, int eol, void *userdata)
    {
        auto *s = self(c, userdata);
        if (s && eol < 0 && !isGone(c))
            s->failed("Reading an input device");
        if (!s || eol != 0 || !info)
            return;
        auto [it, inserted] = s->m_sources.try_emplace(info->index);
        // The stored levels let the next read tell whether anything changed.
        s->takeLevels(it->second, *info, AudioScope::input, !inserted);
    }

    static void initialSources(pa_context *c, const pa_source_info *info, int eol, void *userdata)
    {
        if (eol == 0) {
            sourceInfo(c, info, eol, userdata);
            return;
        }
        if (auto *s = self(c, userdata)) {
            if (eol < 0)
                s->failed("Listing the input devices");
            s->initialLoadDone();
        }
    }

    static void serverInfo(pa_context *c, const pa_server_info *info, void *userdata)
    {
        auto *s = self(c, userdata);
        if (s && !info)
            s->failed("Reading the server's defaults");
        if (!s || !info)
            return;
        // A server without a default sink may give null here, which becomes an empty name.
        s->m_defaultSinkName = QString::fromUtf8(info->default_sink_name ? info->default_sink_name : "");
        s->m_serverDescription
            = QStringLiteral("%1 %2").arg(QString::fromUtf8(info->server_name), QString::fromUtf8(info->server_version));
        // The name may arrive before or after the sink it refers to, so both serverInfo() and
        // sinkInfo() resolve the default.
        s->resolveDefault();
    }

    static void initialServerInfo(pa_context *c, const pa_server_info *info, void *userdata)
    {
        serverInfo(c, info, userdata);
        if (auto *s = self(c, userdata))
            s->initialLoadDone();
    }

    static void writeDone(pa_context *c, int success, void *userdata)
    {
        auto *s = self(c, userdata);
        if (!s)
            return;
        // The front entry is the write being answered; it must be read before writeConfirmed()
        // removes it.
        if (!success && !s->m_writeQueue.empty())
            s->failed(s->m_writeQueue.front().what, s->m_writeQueue.front().device);
        s->writeConfirmed();
    }

    static void subscribed(pa_context *c, int success, void *userdata)
    {
        auto *s = self(c, userdata);
        if (s && !success)
            s->failed("Following the server's changes");
    }
};

PulseAudioSystem::PulseAudioSystem(QString server, Clock &clock, QObject *parent)
    : QObject(parent), m_server(std::move(server)), m_clock(clock), m_retryDelay(firstRetry)
{
    // libpulse is driven here by GLib's main loop, so under another dispatcher its callbacks would
    // not run. This is only logged, and the connection is still attempted.
    const auto *dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher && !QByteArray(dispatcher->metaObject()->className()).contains("Glib"))
        logger().error(QStringLiteral("The event loop is not GLib's; the audio server will not be heard"));
    connectToServer();
}

PulseAudioSystem::~PulseAudioSystem()
{
    // Cancels the timer and then the connection, so neither can call into a destroyed object.
    m_reconnect.cancel();
    dropConnection();
}

void PulseAudioSystem::connectToServer()
{
    dropConnection();
    m_context = newAppContext(m_loop);
    if (!m_context) {
        logger().error(QStringLiteral("Making a context for the audio server failed"));
        scheduleReconnect();
        return;
    }
    pa_context_set_state_callback(m_context, &Callbacks::contextState, this);
    // An attempt that fails at once takes the same path as a lost connection, which also schedules
    // the next try.
    if (!connectContext(m_context, m_server))
        onLost();
}

void PulseAudioSystem::dropConnection()
{
    // m_context is null before the context is torn down, so a state change raised by the teardown
    // fails the check in self() and does not start another reconnect.
    dropContext(std::exchange(m_context, nullptr));
}

void PulseAudioSystem::scheduleReconnect()
{
    m_reconnect = m_clock.schedule(m_retryDelay, this, [this] { connectToServer(); });
    // Doubled after scheduling, so the first retry still waits the shortest time.
    m_retryDelay = std::min(m_retryDelay * 2, longestRetry);
}

void PulseAudioSystem::onReady()
{
    m_retryDelay = firstRetry;
    // Counts the server info, the sink list and the source list. The answer to the subscription
    // request is not among them.
    m_initialLoads = 3;
    pa_context_set_subscribe_callback(m_context, &Callbacks::subscription, this);
    const auto mask
        = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER);
    // Subscribing comes before the listings, so a change made while they are under way is still
    // reported.
    started(pa_context_subscribe(m_context, mask, &Callbacks::subscribed, this), "Following the server's changes");
    started(pa_context_get_server_info(m_context, &Callbacks::initialServerInfo, this), "Reading the server's defaults");
    started(pa_context_get_sink_info_list(m_context, &Callbacks::initialSinks, this), "Listing the output devices");
    started(pa_context_get_source_info_list(m_context, &Callbacks::initialSources, this), "Listing the input devices");
}

bool PulseAudioSystem::started(pa_operation *operation, const char *what, std::optional<AudioDeviceID> device)
{
    if (!operation) {
        failed(what, device);
        return false;
    }
    // Gives up only this reference; the request goes on and its callback still comes.
    pa_operation_unref(operation);
    return true;
}

void PulseAudioSystem::failed(const char *what, std::optional<AudioDeviceID> device)
{
    QString text = QString::fromLatin1(what);
    // Fills the %1 in the text: "Reading output device %1" with device 3 becomes "Reading output
    // device 3". A text passed with a device therefore needs the placeholder.
    if (device)
        text = text.arg(*device);
    const char *reason = m_context ? pa_strerror(pa_context_errno(m_context)) : "no connection";
    logger().error(QStringLiteral("%1 failed: %2").arg(text, QString::fromUtf8(reason)));
}

void PulseAudioSystem::initialLoadDone()
{
    // The last of the three answers, whichever it is, completes the load.
    if (--m_initialLoads > 0)
        return;
    m_reportedUnreachable = false;
    logger().notice(QStringLiteral("Connected to the audio server (%1)").arg(m_serverDescription));
    // Settled before m_available turns true, so a listener to that change can already ask for the
    // default.
    m_default.reset();
    for (const auto &[index, sink] : m_sinks)
        if (sink.name == m_defaultSinkName)
            m_default = index;
    m_available = true;
    // Sent even if the default is none, and after m_available is set, because
    // defaultOutputDevice() answers none until then.
    m_defaultChanges.send(m_default);
}

void PulseAudioSystem::onLost()
{
    // Read before the connection is dropped, since the error code belongs to the context.
    const QString reason = m_context ? QString::fromUtf8(pa_strerror(pa_context_errno(m_context))) : QString();
    dropConnection();
    m_sinks.clear();
    m_sources.clear();
    // Answers to these requests will not come any more; entries left over would be matched with
    // answers on the next connection.
    m_writeQueue.clear();
    m_sinkReads.clear();
    m_defaultSinkName.clear();
    m_default.reset();
    const bool wasAvailable = m_available.get();
    if (wasAvailable) {
        logger().error(QStringLiteral("Lost the audio server: %1").arg(reason));
    } else if (!m_reportedUnreachable) {
        m_reportedUnreachable = true;
        logger().notice(QStringLiteral("No audio server reachable: %1").arg(reason));
    }
    // Announced after every failed attempt; listeners drop the repeats.
    m_available = false;
    // Attempts that fail before the server was ever available announce no change of the default.
    if (wasAvailable)
        m_defaultChanges.send(std::nullopt);
    scheduleReconnect();
}

template <class Info>
void PulseAudioSystem::takeLevels(Levels &device, const Info &info, AudioScope scope, bool announce)
{
    // Only the loudest channel counts as the volume. Going from 40000/40000 to 40000/20000 shifts
    // the balance, so it is stored but not announced.
    const bool volumeChanged = pa_cvolume_max(&device.volume) != pa_cvolume_max(&info.volume);
    const bool muteChanged = device.mute != bool(info.mute);
    // Stored before the notices go out, so a listener that asks back gets the new values. Own
    // writes are already in the copy, so reading them back unchanged announces nothing.
    device.volume = info.volume;
    device.mute = info.mute;
    if (!announce || !m_available.get())
        return;
    if (volumeChanged)
        m_volumeChanges.send({info.index, scope});
    if (muteChanged)
        m_muteChanges.send({info.index, scope});
}

void PulseAudioSystem::resolveDefault()
{
    std::optional<AudioDeviceID> found;
    for (const auto &[index, sink] : m_sinks)
        if (sink.name == m_defaultSinkName)
            found = index;
    // Compares indexes, not names: a default sink that was removed and created again under the
    // same name has a new index and is announced.
    if (found == m_default)
        return;
    m_default = found;
    // During the initial load the default is only remembered; initialLoadDone() announces it.
    if (m_available.get())
        m_defaultChanges.send(m_default);
}

const PulseAudioSystem::Sink *PulseAudioSystem::sink(AudioDeviceID device) const
{
    auto it = m_sinks.find(device);
    return it == m_sinks.end() ? nullptr : &it->second;
}

std::optional<AudioDeviceID> PulseAudioSystem::defaultOutputDevice() const
{
    return m_available.get() ? m_default : std::nullopt;
}

std::optional<float> PulseAudioSystem::volume(AudioDeviceID device) const
{
    const Sink *s = sink(device);
    if (!s)
        return std::nullopt;
    // The loudest channel stands for the device: 65536/32768 reads as 1.
    return toLevel(pa_cvolume_max(&s->volume));
}

void PulseAudioSystem::setVolume(AudioDeviceID device, float volume)
{
    auto it = m_sinks.find(device);
    if (!std::isfinite(volume) || !m_available.get() || it == m_sinks.end())
        return;
    Sink &s = it->second;
    // Works on a copy, so s.volume still holds the old levels for the comparison below.
    pa_cvolume cv = s.volume;
    // An amplified sink reads as full; full is not a reason to lower it.
    if (fromLevel(volume) == PA_VOLUME_NORM && pa_cvolume_max(&cv) >= PA_VOLUME_NORM)
        return;
    // From silence, the channels come back in the proportions they had.
    if (pa_cvolume_max(&cv) == PA_VOLUME_MUTED && s.lastAudible && s.lastAudible->channels == cv.channels)
        cv = *s.lastAudible;
    if (!pa_cvolume_valid(&cv))
        return;
    // Sets the loudest channel to the target and scales the others with it: 65536/32768 at level
    // 0.5 becomes 32768/16384.
    pa_cvolume_scale(&cv, fromLevel(volume));
    // Nothing to send, for example when 0 is asked of a sink that is already silent.
    if (pa_cvolume_equal(&cv, &s.volume))
        return;
    // Updated without waiting for the server, so a quick second key press builds on this level and
    // not on the old one.
    s.volume = cv;
    if (pa_cvolume_max(&cv) > PA_VOLUME_MUTED)
        s.lastAudible = cv;
    sendWrite(device, pa_context_set_sink_volume_by_index(m_context, device, &cv, &Callbacks::writeDone, this),
              "Setting the volume of output device %1");
}

std::optional<float> PulseAudioSystem::balance(AudioDeviceID device) const
{
    const Sink *s = sink(device);
    if (!s || !pa_channel_map_can_balance(&s->map))
        return std::nullopt;
    // With all channels at zero the proportions are lost and the balance would read as centred, so
    // the last audible levels are used.
    const pa_cvolume &cv = pa_cvolume_max(&s->volume) == PA_VOLUME_MUTED && s->lastAudible ? *s->lastAudible : s->volume;
    // PulseAudio's balance runs from -1 to 1: -1 becomes 0, 0 becomes 0.5 and 1 stays 1.
    return (pa_cvolume_get_balance(&cv, &s->map) + 1) / 2;
}

void PulseAudioSystem::setBalance(AudioDeviceID device, float balance)
{
    auto it = m_sinks.find(device);
    if (!std::isfinite(balance) || !m_available.get() || it == m_sinks.end())
        return;
    Sink &s = it->second;
    if (!pa_channel_map_can_balance(&s.map))
        return;
    const float wanted = std::clamp(balance, 0.0f, 1.0f);
    // Volumes are whole steps, so a balance read back may differ slightly from the one set. A
    // difference below 0.001 counts as no change.
    if (auto current = this->balance(device); current && std::abs(*current - wanted) < 1e-3f)
        return;
    // The reverse of the mapping in balance(): 0.75 becomes 0.5, halfway to the right.
    const float b = wanted * 2 - 1;
    if (pa_cvolume_max(&s.volume) == PA_VOLUME_MUTED) {
        // Nothing to shift while silent; kept for when the sound comes back.
        if (s.lastAudible)
            pa_cvolume_set_balance(&*s.lastAudible, &s.map, b);
        return;
    }
    pa_cvolume cv = s.volume;
    if (!pa_cvolume_set_balance(&cv, &s.map, b) || pa_cvolume_equal(&cv, &s.volume))
        return;
    s.volume = cv;
    // Keeps the new proportions for a later return from silence.
    s.lastAudible = cv;
    sendWrite(device, pa_context_set_sink_volume_by_index(m_context, device, &cv, &Callbacks::writeDone, this),
              "Setting the balance of output device %1");
}

std::optional<bool> PulseAudioSystem::mute(AudioDeviceID device) const
{
    const Sink *s = sink(device);
    return s ? std::optional<bool>(s->mute) : std::nullopt;
}

void PulseAudioSystem::setMute(AudioDeviceID device, bool mute)
{
    auto it = m_sinks.find(device);
    // A repeat of the current state sends nothing. The copy includes unconfirmed writes, so two
    // quick toggles are compared with each other.
    if (!m_available.get() || it == m_sinks.end() || it->second.mute == mute)
        return;
    it->second.mute = mute;
    sendWrite(device, pa_context_set_sink_mute_by_index(m_context, device, mute, &Callbacks::writeDone, this),
              "Setting the mute of output device %1");
}

void PulseAudioSystem::sendWrite(AudioDeviceID device, pa_operation *operation, const char *what)
{
    // A request that never started gets no confirmation, so it must not enter the queue or the
    // count.
    if (!started(operation, what, device))
        return;
    m_writeQueue.push_back({device, what});
    if (auto it = m_sinks.find(device); it != m_sinks.end())
        ++it->second.pendingWrites;
}

void PulseAudioSystem::writeConfirmed()
{
    // The server answers in the order it was asked.
    if (m_writeQueue.empty())
        return;
    const AudioDeviceID device = m_writeQueue.front().device;
    m_writeQueue.pop_front();
    // The sink may have been removed since the write. Its queue entry is taken out all the same,
    // to keep later answers matched with their writes.
    auto it = m_sinks.find(device);
    // Three quick writes count down 2, 1, 0, and only the last confirmation asks for a read.
    if (it == m_sinks.end() || --it->second.pendingWrites > 0)
        return;
    readSink(device, ReadReason::writesConfirmed);
}

// The server answers in the order it was asked and tells of a change after
// making it, all on one stream: news of a change that comes while a read of
// the device is unanswered comes before that answer, so the answer has the
// change. Each of our own writes is told of that way, after its confirmation
// asked for a read: one read per write instead of two.
void PulseAudioSystem::readSink(AudioDeviceID device, ReadReason reason)
{
    // A read after confirmed writes is not skipped, since an earlier one still unanswered may have
    // been asked for before those writes.
    if (reason == ReadReason::serverChange
        && std::find(m_sinkReads.begin(), m_sinkReads.end(), device) != m_sinkReads.end())
        return;
    // Listed only if the request started, as sinkRead() removes one entry per answered read.
    if (started(pa_context_get_sink_info_by_index(m_context, device, &Callbacks::sinkRead, this),
                "Reading output device %1", device))
        m_sinkReads.push_back(device);
}

std::optional<TransportType> PulseAudioSystem::transportType(AudioDeviceID device) const
{
    const Sink *s = sink(device);
    // A known sink yields a type from its properties; none means that the sink itself is unknown.
    return s ? std::optional<TransportType>(PulseDevice::transportType(s->properties)) : std::nullopt;
}

std::optional<QString> PulseAudioSystem::modelUID(AudioDeviceID device) const
{
    const Sink *s = sink(device);
    // None here can mean an unknown sink or one whose properties give no model.
    return s ? PulseDevice::modelUID(s->properties) : std::nullopt;
}

std::optional<QString> PulseAudioSystem::deviceUID(AudioDeviceID device) const
{
    const Sink *s = sink(device);
    return s ? PulseDevice::deviceUID(s->properties) : std::nullopt;
}

} // namespace orvane
