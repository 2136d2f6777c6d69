#pragma once

#include "Async/Stream.h"

#include <QImage>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

namespace orvane {

// A scripting dictionary's four-character code, the first character in the
// highest byte.
constexpr quint32 fourCharCode(const char (&code)[5])
{
    return (quint32(quint8(code[0])) << 24) | (quint32(quint8(code[1])) << 16) | (quint32(quint8(code[2])) << 8)
        | quint32(quint8(code[3]));
}

// The player states of the players' dictionaries.
namespace PlayerStateCode {
inline constexpr quint32 stopped = fourCharCode("kPSS");
inline constexpr quint32 playing = fourCharCode("kPSP");
inline constexpr quint32 paused = fourCharCode("kPSp");
} // namespace PlayerStateCode

// The user-info entry of the players' change notifications that says the
// player's state ("Playing", "Paused", "Stopped").
inline const QString playerStateKey = QStringLiteral("Player State");

// The scripting interfaces of the two players the app reads directly, as
// much of their dictionaries as it uses. A member the app does not answer
// reads as none, and a command it does not answer gives false. Reads and
// commands happen on the main thread and do not wait for the player.

// Spotify's track.
struct SpotifyTrack {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> artist;
    std::optional<QString> album;
    std::optional<qint64> duration; // milliseconds
    std::optional<QString> artworkUrl;
    bool operator==(const SpotifyTrack &) const = default;
};

// Spotify ("com.spotify.client").
class SpotifyApplication {
public:
    virtual ~SpotifyApplication() = default;

    virtual bool isRunning() const = 0;
    virtual std::optional<SpotifyTrack> currentTrack() const = 0;
    virtual std::optional<double> playerPosition() const = 0; // seconds
    virtual std::optional<bool> shufflingEnabled() const = 0;
    virtual std::optional<quint32> playerState() const = 0; // PlayerStateCode
    virtual bool setPlayerPosition(double seconds) = 0;
    virtual bool setRepeating(bool repeating) = 0;
    virtual bool previousTrack() = 0;
    virtual bool nextTrack() = 0;
    virtual bool playpause() = 0;
    // The user info of every "com.spotify.client.PlaybackStateChanged".
    virtual Stream<QVariantMap> playbackStateChanged() const = 0;
};

// The Music app's artwork and track.
struct MusicArtwork {
    std::optional<QImage> data;
};
struct MusicTrack {
    std::optional<qint64> id;
    std::optional<QString> name;
    std::optional<QString> artist;
    std::optional<QString> album;
    std::optional<double> duration; // seconds
    std::optional<std::vector<MusicArtwork>> artworks;
};

// The repeat codes of the Music app's song repeat.
namespace SongRepeatCode {
inline constexpr quint32 off = fourCharCode("kRpO");
inline constexpr quint32 all = fourCharCode("kAll");
inline constexpr quint32 one = fourCharCode("kRp1");
} // namespace SongRepeatCode

// The Music app ("com.apple.Music").
class MusicApplication {
public:
    virtual ~MusicApplication() = default;

    virtual bool isRunning() const = 0;
    virtual std::optional<MusicTrack> currentTrack() const = 0;
    virtual std::optional<double> playerPosition() const = 0; // seconds
    virtual std::optional<bool> shuffleEnabled() const = 0;
    virtual std::optional<quint32> playerState() const = 0; // PlayerStateCode
    virtual bool setPlayerPosition(double seconds) = 0;
    virtual bool setSongRepeat(quint32 code) = 0; // SongRepeatCode
    virtual bool previousTrack() = 0;
    virtual bool nextTrack() = 0;
    virtual bool playpause() = 0;
    // The user info of every "com.apple.Music.playerInfo".
    virtual Stream<QVariantMap> playerInfoChanged() const = 0;
};

// The scripting objects of the two apps, made without starting the app;
// none when the app does not exist here.
struct ScriptableApplications {
    std::function<std::shared_ptr<MusicApplication>()> music;
    std::function<std::shared_ptr<SpotifyApplication>()> spotify;

    // This desktop's: there is no Music app on Linux; Spotify is its MPRIS
    // player on the session bus, whether or not it runs.
    static ScriptableApplications system();
};

} // namespace orvane
