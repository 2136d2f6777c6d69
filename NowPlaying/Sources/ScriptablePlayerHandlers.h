#pragma once

#include "Async/Clock.h"
#include "NowPlaying/Sources/PlayerApp.h"
#include "Platform/ScriptablePlayer/ScriptableApplications.h"

#include <QDateTime>

#include <functional>
#include <memory>

namespace orvane {

class ArtworkLoader;
class SystemPlayers;

// Runs answer on the clock's next turn, as every read answers; dropping the
// subscription cancels it.
Subscription answerOnNextTurn(Clock &clock, std::function<void()> answer);

// The Music app's player: commands and reads through its scripting
// interface, each only while the app runs (never launching it) and only
// with the members it answers. Reading the current item waits for artwork
// the app loads late: it reads the artwork, waits 100 ms, and reads again
// while there is none, at most ten reads in all; the position and the
// timestamp are read together after the waits.
class AppleMusicHandler final : public MusicHandler {
public:
    static inline const QString bundleIdentifier = QStringLiteral("com.apple.Music");
    static inline const QString notificationName = QStringLiteral("com.apple.Music.playerInfo");

    AppleMusicHandler(std::shared_ptr<MusicApplication> app, Clock &clock, std::function<QDateTime()> now);

    void send(const PlayerCommand &command) override;
    std::optional<double> playerPosition() const override;
    // The current item, or none; cancelled by dropping the subscription.
    Subscription currentItem(std::function<void(std::optional<NowPlayingItem>)> done) const;

    const std::shared_ptr<MusicApplication> &app() const { return m_app; }

private:
    std::shared_ptr<MusicApplication> m_app;
    Clock &m_clock;
    std::function<QDateTime()> m_now;
};

// Spotify's player: commands and reads through its scripting interface,
// each only while it runs and only with the members it answers. Reading the
// current item downloads its artwork first (http and https only, capped in
// size and time, a refused or failed download giving no artwork); the id
// is the hash of the track's id text, the same within one run.
class SpotifyHandler final : public MusicHandler {
public:
    static inline const QString bundleIdentifier = QStringLiteral("com.spotify.client");
    static inline const QString notificationName = QStringLiteral("com.spotify.client.PlaybackStateChanged");

    SpotifyHandler(std::shared_ptr<SpotifyApplication> app, ArtworkLoader &artwork, Clock &clock,
                   std::function<QDateTime()> now);

    void send(const PlayerCommand &command) override;
    std::optional<double> playerPosition() const override;
    Subscription currentItem(std::function<void(std::optional<NowPlayingItem>)> done) const;

    const std::shared_ptr<SpotifyApplication> &app() const { return m_app; }

private:
    std::shared_ptr<SpotifyApplication> m_app;
    ArtworkLoader &m_artwork;
    Clock &m_clock;
    std::function<QDateTime()> m_now;
};

// The system-wide player's: commands go straight to the desktop's
// now-playing player (a negative or NaN time as 0); its position is never
// known here.
class SystemPlayerHandler final : public MusicHandler {
public:
    explicit SystemPlayerHandler(SystemPlayers &players) : m_players(players) {}
    void send(const PlayerCommand &command) override;
    std::optional<double> playerPosition() const override { return std::nullopt; }

private:
    SystemPlayers &m_players;
};

} // namespace orvane
