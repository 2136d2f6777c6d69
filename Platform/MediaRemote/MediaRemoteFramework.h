#pragma once

#include "Async/Stream.h"

#include <QMetaType>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <vector>

namespace orvane {

// The app that the system reports as playing, as the framework hands it out.
struct MediaRemoteClientObject {
    std::optional<QString> bundleIdentifier;
    std::optional<QString> parentApplicationBundleIdentifier;
    std::optional<qint32> processIdentifier;

    bool operator==(const MediaRemoteClientObject &) const = default;
};

// One entry of the now-playing app's queue; only whether its artwork is on
// the way is read.
struct MediaRemoteContentItem {
    struct Metadata {
        bool artworkAvailable = false;
        bool operator==(const Metadata &) const = default;
    };
    std::optional<Metadata> metadata;

    bool operator==(const MediaRemoteContentItem &) const = default;
};

struct MediaRemotePlaybackQueue {
    std::optional<std::vector<MediaRemoteContentItem>> contentItems;
};

// The keys of the now-playing info and of the notifications' user info. The
// info's values: texts as QString, integers as qint64, floats as double,
// dates as QDateTime, binary data as QByteArray; a client object as
// MediaRemoteClientObject.
namespace MediaRemoteKey {
inline const QString artist = QStringLiteral("kMRMediaRemoteNowPlayingInfoArtist");
inline const QString title = QStringLiteral("kMRMediaRemoteNowPlayingInfoTitle");
inline const QString album = QStringLiteral("kMRMediaRemoteNowPlayingInfoAlbum");
inline const QString genre = QStringLiteral("kMRMediaRemoteNowPlayingInfoGenre");
inline const QString totalTrackCount = QStringLiteral("kMRMediaRemoteNowPlayingInfoTotalTrackCount");
inline const QString trackNumber = QStringLiteral("kMRMediaRemoteNowPlayingInfoTrackNumber");
inline const QString totalQueueCount = QStringLiteral("kMRMediaRemoteNowPlayingInfoTotalQueueCount");
inline const QString shuffleMode = QStringLiteral("kMRMediaRemoteNowPlayingInfoShuffleMode");
inline const QString artworkData = QStringLiteral("kMRMediaRemoteNowPlayingInfoArtworkData");
inline const QString repeatMode = QStringLiteral("kMRMediaRemoteNowPlayingInfoRepeatMode");
inline const QString isMusicApp = QStringLiteral("kMRMediaRemoteNowPlayingInfoIsMusicApp");
inline const QString playbackRate = QStringLiteral("kMRMediaRemoteNowPlayingInfoPlaybackRate");
inline const QString duration = QStringLiteral("kMRMediaRemoteNowPlayingInfoDuration");
inline const QString elapsedTime = QStringLiteral("kMRMediaRemoteNowPlayingInfoElapsedTime");
inline const QString timestamp = QStringLiteral("kMRMediaRemoteNowPlayingInfoTimestamp");
inline const QString artworkIdentifier = QStringLiteral("kMRMediaRemoteNowPlayingInfoArtworkIdentifier");

inline const QString client = QStringLiteral("kMRNowPlayingClientUserInfoKey");
inline const QString isPlaying = QStringLiteral("kMRMediaRemoteNowPlayingApplicationIsPlayingUserInfoKey");
inline const QString lastPlayingTimestamp = QStringLiteral("_MRMediaRemoteOriginLastPlayingTimestampUserInfoKey");
} // namespace MediaRemoteKey

// The most memory one artwork picture may take once decoded (2048×2048 at
// 32 bits a pixel). The artwork loader refuses bigger pictures up front and
// the item's decoder refuses them too, so the two agree on what is artwork.
inline constexpr int largestArtworkMiB = 16;

// An integer of the info: any integer type whose value fits in 64 signed
// bits. Floats are no integers here.
std::optional<qint64> infoInteger(const QVariant &value);

// The command numbers of sendCommand().
namespace MediaRemoteCommandNumber {
inline constexpr int playPause = 2;
inline constexpr int nextTrack = 4;
inline constexpr int previousTrack = 5;
} // namespace MediaRemoteCommandNumber

// The repeat numbers of setRepeatMode().
namespace MediaRemoteRepeatNumber {
inline constexpr int one = 1;
inline constexpr int all = 2;
inline constexpr int none = 3;
} // namespace MediaRemoteRepeatNumber

// The system's now-playing service: what any player on the desktop plays,
// and commands to it. Notifications and completions come on the main
// thread; a completion is called exactly once, never from inside the call
// that asked. Notifications flow only between registering and unregistering.
class MediaRemoteFramework {
public:
    virtual ~MediaRemoteFramework() = default;

    virtual void registerForNowPlayingNotifications() = 0;
    virtual void unregisterForNowPlayingNotifications() = 0;

    // The user info of each "now-playing info did change" notification.
    virtual Stream<QVariantMap> nowPlayingInfoDidChange() const = 0;
    // The user info of each "now-playing app is playing did change" one.
    virtual Stream<QVariantMap> nowPlayingApplicationIsPlayingDidChange() const = 0;

    // Fire and forget, to the now-playing app.
    virtual void sendCommand(int command) = 0;
    virtual void setElapsedTime(double seconds) = 0;
    virtual void setRepeatMode(int repeatNumber) = 0;

    virtual void getNowPlayingInfo(std::function<void(std::optional<QVariantMap>)> completion) = 0;
    virtual void getNowPlayingClient(std::function<void(std::optional<MediaRemoteClientObject>)> completion) = 0;
    virtual void getNowPlayingApplicationIsPlaying(std::function<void(bool)> completion) = 0;
    virtual void requestNowPlayingPlaybackQueue(std::function<void(std::optional<MediaRemotePlaybackQueue>)> completion)
        = 0;

    // The process's own (the MPRIS players of the session bus, made on first
    // use), unless a test installed another (nullptr restores it).
    static MediaRemoteFramework &shared();
    static void setShared(MediaRemoteFramework *framework);
};

} // namespace orvane

Q_DECLARE_METATYPE(orvane::MediaRemoteClientObject)
