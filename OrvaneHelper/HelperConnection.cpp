#include "OrvaneHelper/HelperConnection.h"

#include "Platform/ServiceConnection/ServiceConnection.h"

#include <QPointer>

#include <cmath>

namespace orvane {

namespace {
// A change of play state starts the position's clock anew: what played
// until now is added, and the time is now. Else a resume would be measured
// from the old time and jump ahead by the whole pause.
void carryTiming(NowPlayingItem &item, bool isPlaying)
{
    if (!item.elapsedTime || item.isPlaying == isPlaying)
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (item.isPlaying && item.timestamp) {
        const double rate = item.playbackSpeed && *item.playbackSpeed > 0 ? *item.playbackSpeed : 1.0;
        const double played = double(item.timestamp->msecsTo(now)) / 1000.0 * rate;
        if (std::isfinite(played) && played > 0)
            *item.elapsedTime += played;
    }
    item.timestamp = now;
}
} // namespace

HelperConnection::HelperConnection(std::unique_ptr<ServiceConnection> link, MediaRemote remote, QObject *parent)
    : QObject(parent), m_link(std::move(link)), m_remote(remote)
{
    connect(m_link.get(), &ServiceConnection::invalidated, this, &HelperConnection::close);
    m_items = m_remote.playingMediaStream().subscribe([this](const std::optional<NowPlayingItem> &item) { onItem(item); });
    m_playStateChanges = m_remote.isPlayingStream().subscribe(
        [this](const MediaRemote::PlayState &state) { onPlayState(state.isPlaying); });
}

HelperConnection::~HelperConnection()
{
    m_items.cancel();
    m_playStateChanges.cancel();
}

void HelperConnection::onItem(std::optional<NowPlayingItem> item)
{
    if (m_playState && item && item->id == m_playState->id)
        item->isPlaying = m_playState->isPlaying;
    m_lastItem = item;
    send(item);
}

void HelperConnection::onPlayState(bool isPlaying)
{
    m_playStates.push_back(isPlaying);
    takeNextPlayState();
}

void HelperConnection::takeNextPlayState()
{
    if (m_readingCurrent || m_playStates.empty() || !m_open)
        return;
    const bool isPlaying = m_playStates.front();
    m_playStates.pop_front();
    if (m_lastItem) {
        carryTiming(*m_lastItem, isPlaying);
        m_lastItem->isPlaying = isPlaying;
        sendPlayState(m_lastItem, isPlaying);
        takeNextPlayState();
        return;
    }
    // Nothing came yet (or nothing plays): ask; what comes back is sent but
    // not kept as the last item.
    m_readingCurrent = true;
    QPointer<HelperConnection> self(this);
    m_remote.currentMedia([self, isPlaying](std::optional<NowPlayingItem> item) {
        if (!self || !self->m_open)
            return;
        self->m_readingCurrent = false;
        self->sendPlayState(std::move(item), isPlaying);
        self->takeNextPlayState();
    });
}

void HelperConnection::sendPlayState(std::optional<NowPlayingItem> item, bool isPlaying)
{
    if (item) {
        carryTiming(*item, isPlaying);
        item->isPlaying = isPlaying;
        m_playState = PlayStateMemory{item->id, item->isPlaying};
    } else {
        m_playState.reset();
    }
    send(item);
}

bool HelperConnection::send(const std::optional<NowPlayingItem> &item)
{
    if (!m_open)
        return false;
    // A player's texts are cut, so no item is too large to send: one would
    // end the connection, and the app would connect into it again and again.
    const EncodedItem encoded
        = encodeNowPlayingItem(item ? std::optional(item->withFiniteNumbersOnly().withTextsCut()) : std::nullopt);
    if (!encoded || !m_link->send(encoded.json)) {
        m_link->invalidate(); // ends in close()
        return false;
    }
    return true;
}

void HelperConnection::close()
{
    if (!m_open)
        return;
    m_open = false;
    m_items.cancel();
    m_playStateChanges.cancel();
    m_playStates.clear();
    m_link->invalidate();
    emit closed();
}

} // namespace orvane
