/*
 * Answers and posts what a test has chosen. Queries pass through answer(), which schedules the
 * completion on the clock, while notifications go straight into a channel and are dropped when
 * nothing is registered.
 */
#include "Platform/MediaRemote/tests/FakeMediaRemote.h"

namespace orvane {

void FakeMediaRemote::postInfoDidChange(const QVariantMap &userInfo)
{
    // A count, not a flag: two registrations need two unregistrations before posts stop.
    if (registrations > 0)
        m_info.send(userInfo);
}

void FakeMediaRemote::postIsPlayingDidChange(const QVariantMap &userInfo)
{
    if (registrations > 0)
        m_playState.send(userInfo);
}

QVariantMap FakeMediaRemote::userInfoFor(const MediaRemoteClientObject &client)
{
    return {{MediaRemoteKey::client, QVariant::fromValue(client)}};
}

MediaRemotePlaybackQueue FakeMediaRemote::queueAnnouncingArtwork(bool available)
{
    MediaRemoteContentItem item;
    item.metadata = MediaRemoteContentItem::Metadata{available};
    return MediaRemotePlaybackQueue{std::vector<MediaRemoteContentItem>{item}};
}

void FakeMediaRemote::getNowPlayingInfo(std::function<void(std::optional<QVariantMap>)> completion)
{
    ++infoQueries;
    // The value is copied now, so changing info before the clock's turn does not alter this
    // answer.
    answer(std::move(completion), info);
}

void FakeMediaRemote::getNowPlayingClient(std::function<void(std::optional<MediaRemoteClientObject>)> completion)
{
    answer(std::move(completion), client);
}

void FakeMediaRemote::getNowPlayingApplicationIsPlaying(std::function<void(bool)> completion)
{
    answer(std::move(completion), playing);
}

void FakeMediaRemote::requestNowPlayingPlaybackQueue(std::function<void(std::optional<MediaRemotePlaybackQueue>)> completion)
{
    answer(std::move(completion), queue);
}

} // namespace orvane
