#pragma once

#include "Async/Stream.h"
#include "Platform/Mpris/MprisPlayerState.h"

#include <QString>

#include <optional>

namespace orvane {

// The desktop's players seen as one: the player that plays now (else the one
// that changed last), its state after every change, and commands to it.
// Values come on the main thread. Commands go out at once and report
// nothing; with no player they do nothing.
class SystemPlayers {
public:
    virtual ~SystemPlayers() = default;

    // The now-playing player's state: what it is at subscription (none while
    // no player has been read), then again after every change of it or of
    // which player it is.
    virtual Stream<std::optional<MprisPlayerState>> nowPlaying() const = 0;

    virtual void playPause() = 0;
    virtual void next() = 0;
    virtual void previous() = 0;
    // Moves within the track to seconds from its start (clamped to it); a
    // time that is not finite is not sent.
    virtual void setPosition(double seconds) = 0;
    // "None", "Track" or "Playlist"; anything else is not sent.
    virtual void setLoopStatus(const QString &loopStatus) = 0;

    // The process's own (the MPRIS players of the session bus, made on first
    // use), unless a test installed another (nullptr restores it).
    static SystemPlayers &shared();
    static void setShared(SystemPlayers *players);
};

} // namespace orvane
