/*
 * Translates between the app's own types and those of the now-playing framework. Commands become
 * framework calls, with modes and kinds mapped to the framework's numbers. Queries convert the
 * framework's answer where needed and hand it to done; their callbacks do not capture the
 * MediaRemote, so it may be gone when the answer comes. The static functions read a notification's
 * user info, where a missing or mistyped value becomes none or false instead of an error.
 */
#include "MediaBridge/MediaRemote.h"

#include <cmath>

namespace orvane {

namespace {
int repeatNumber(NowPlayingItem::RepeatMode mode)
{
    switch (mode) {
    case NowPlayingItem::RepeatMode::disabled: return MediaRemoteRepeatNumber::none;
    case NowPlayingItem::RepeatMode::repeatAll: return MediaRemoteRepeatNumber::all;
    case NowPlayingItem::RepeatMode::repeatOne: return MediaRemoteRepeatNumber::one;
    }
    return MediaRemoteRepeatNumber::none;
}

// Seconds from the reference date that a date can hold (about ±3,000 years).
constexpr double largestTimestamp = 1e11;

std::optional<QDateTime> timestampIn(const QVariantMap &userInfo)
{
    const QVariant v = userInfo.value(MediaRemoteKey::lastPlayingTimestamp);
    bool isNumber = false;
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: isNumber = true; break;
    default: break;
    }
    const double seconds = v.toDouble();
    if (!isNumber || !std::isfinite(seconds) || std::abs(seconds) > largestTimestamp)
        return std::nullopt;
    return nowPlayingReferenceDate().addMSecs(std::llround(seconds * 1000.0));
}
} // namespace

void MediaRemote::sendCommand(const Command &command) const
{
    switch (command.kind) {
    // NaN compares false with 0, so this one test catches it along with the negative times.
    case Command::Kind::setTime: m_framework->setElapsedTime(command.time >= 0 ? command.time : 0); break;
    case Command::Kind::repeatMode: m_framework->setRepeatMode(repeatNumber(command.repeat)); break;
    case Command::Kind::previousTrack: m_framework->sendCommand(MediaRemoteCommandNumber::previousTrack); break;
    case Command::Kind::nextTrack: m_framework->sendCommand(MediaRemoteCommandNumber::nextTrack); break;
    case Command::Kind::playPause: m_framework->sendCommand(MediaRemoteCommandNumber::playPause); break;
    }
}

void MediaRemote::currentMedia(std::function<void(std::optional<NowPlayingItem>)> done) const
{
    m_framework->getNowPlayingInfo([done](std::optional<QVariantMap> info) {
        done(info ? std::optional(NowPlayingItem::fromInfo(*info)) : std::nullopt);
    });
}

void MediaRemote::client(std::function<void(std::optional<NowPlayingClient>)> done) const
{
    m_framework->getNowPlayingClient([done](std::optional<MediaRemoteClientObject> object) {
        done(object ? std::optional(clientFrom(*object)) : std::nullopt);
    });
}

void MediaRemote::metadata(std::function<void(std::optional<MediaRemoteContentItem>)> done) const
{
    m_framework->requestNowPlayingPlaybackQueue([done](std::optional<MediaRemotePlaybackQueue> queue) {
        // No queue, a queue without a list and an empty list get the same answer; front() on an
        // empty list would be undefined.
        if (!queue || !queue->contentItems || queue->contentItems->empty())
            done(std::nullopt);
        else
            done(queue->contentItems->front());
    });
}

void MediaRemote::isPlaying(std::function<void(bool)> done) const
{
    m_framework->getNowPlayingApplicationIsPlaying(std::move(done));
}

NowPlayingClient MediaRemote::clientFrom(const MediaRemoteClientObject &object)
{
    // A client without a bundle identifier is kept, with an empty id.
    return NowPlayingClient(object.bundleIdentifier.value_or(QString()), object.parentApplicationBundleIdentifier,
                            object.processIdentifier);
}

std::optional<NowPlayingClient> MediaRemote::clientIn(const QVariantMap &userInfo)
{
    const QVariant v = userInfo.value(MediaRemoteKey::client);
    // The type must match exactly; a missing key gives an invalid variant and ends here too.
    if (v.metaType() != QMetaType::fromType<MediaRemoteClientObject>())
        return std::nullopt;
    return clientFrom(v.value<MediaRemoteClientObject>());
}

MediaRemote::PlayState MediaRemote::playStateFrom(const QVariantMap &userInfo)
{
    const QVariant playing = userInfo.value(MediaRemoteKey::isPlaying);
    // Only a real bool can give true: the number 1 counts as not playing.
    return {clientIn(userInfo), timestampIn(userInfo), playing.metaType().id() == QMetaType::Bool && playing.toBool()};
}

bool MediaRemote::passesArtworkFilter(const std::optional<NowPlayingItem> &item)
{
    // The box and the id must be both there or both absent; a box counts even when it holds no
    // picture.
    if (!item || bool(item->artwork) == item->artworkID.has_value())
        return true;
    return item->client && item->client->parentId == artworkExemptBundleIdentifier;
}

} // namespace orvane
