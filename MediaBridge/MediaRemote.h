#pragma once

#include "Async/Clock.h"
#include "Async/Stream.h"
#include "MediaBridge/NowPlayingClient.h"
#include "MediaBridge/NowPlayingItem.h"
#include "Platform/MediaRemote/MediaRemoteFramework.h"

#include <QDateTime>

#include <functional>
#include <optional>

namespace orvane {

// The road into the system's now-playing service (MediaRemoteFramework):
// registration, commands to the playing app, the four queries, and the two
// now-playing streams built on its notifications (NowPlayingStreams.cpp).
// A small value; copies talk to the same framework. Queries answer on the
// main thread, once each.
class MediaRemote {
public:
    // A command every player understands.
    struct Command {
        enum class Kind {
            setTime,
            repeatMode,
            previousTrack,
            nextTrack,
            playPause
        };
        Kind kind = Kind::playPause;
        double time = 0; // setTime: seconds
        NowPlayingItem::RepeatMode repeat = NowPlayingItem::RepeatMode::disabled;

        static Command setTime(double seconds) { return {Kind::setTime, seconds}; }
        static Command repeatMode(NowPlayingItem::RepeatMode mode) { return {Kind::repeatMode, 0, mode}; }
        static Command previousTrack() { return {Kind::previousTrack}; }
        static Command nextTrack() { return {Kind::nextTrack}; }
        static Command playPause() { return {Kind::playPause}; }
        bool operator==(const Command &) const = default;
    };

    // One play/pause change of the now-playing app.
    struct PlayState {
        std::optional<NowPlayingClient> client;
        std::optional<QDateTime> timestamp;
        bool isPlaying = false;
        bool operator==(const PlayState &) const = default;
    };

    // The parent app whose items are let through the artwork rules.
    static inline const QString artworkExemptBundleIdentifier = QStringLiteral("com.kagi.kagimacOS");

    explicit MediaRemote(MediaRemoteFramework &framework, Clock &clock = Clock::main())
        : m_framework(&framework), m_clock(&clock)
    {}

    // Until this has run, the streams see no change.
    void registerForNotifications() const { m_framework->registerForNowPlayingNotifications(); }
    void unregisterForNotifications() const { m_framework->unregisterForNowPlayingNotifications(); }

    // One framework call per command; a negative or NaN time goes out as 0.
    void sendCommand(const Command &command) const;

    // The playing item, without its client; none when nothing plays.
    void currentMedia(std::function<void(std::optional<NowPlayingItem>)> done) const;
    void client(std::function<void(std::optional<NowPlayingClient>)> done) const;
    // The first entry of the playback queue, when there is one.
    void metadata(std::function<void(std::optional<MediaRemoteContentItem>)> done) const;
    void isPlaying(std::function<void(bool)> done) const;

    // Every play-state notification as (client, timestamp, isPlaying).
    Stream<PlayState> isPlayingStream() const;
    // Each settled change of what plays: the current item at once, then
    // items as notifications come, with missing timing filled in from the
    // last item with the same id, items whose artwork is on the way held
    // back, nil and incomplete items delayed (1 s, 0.5 s) so that a following
    // notification can replace them, items with half an artwork dropped and
    // repeats removed.
    Stream<std::optional<NowPlayingItem>> playingMediaStream() const;

    static NowPlayingClient clientFrom(const MediaRemoteClientObject &object);
    // The client under the user info's client key, when it holds one.
    static std::optional<NowPlayingClient> clientIn(const QVariantMap &userInfo);
    static PlayState playStateFrom(const QVariantMap &userInfo);
    // Whether an item may reach the consumer under the artwork rule.
    static bool passesArtworkFilter(const std::optional<NowPlayingItem> &item);

    MediaRemoteFramework &framework() const { return *m_framework; }
    Clock &clock() const { return *m_clock; }

private:
    MediaRemoteFramework *m_framework;
    Clock *m_clock;
};

} // namespace orvane
