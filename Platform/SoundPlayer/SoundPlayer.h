#pragma once

#include <QUrl>

namespace orvane {

// Plays one short sound at a time for the whole process. Main thread only.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;

    // Replaces the current player with one for the file (a local file or a
    // compiled-in resource) and plays it once at full volume. A file that
    // cannot be read as a sound, or that is not a regular file (a FIFO, a
    // device, a folder), leaves no player and plays nothing.
    virtual void play(const QUrl &url) = 0;
    // Stops the current sound, if there is a player.
    virtual void stop() = 0;
    virtual bool hasPlayer() const = 0;

    // libpulse's (PulseSoundPlayer), unless a test installed another (nullptr
    // restores it).
    static SoundPlayer &shared();
    static void setShared(SoundPlayer *player);

    // Whether the file is one the players take: a regular file (or a
    // compiled-in resource) holding RIFF/WAVE. Opens nothing that could
    // block, but a slow file system can still make it wait.
    static bool isReadableSound(const QUrl &url);
};

} // namespace orvane
