#pragma once

#include <QObject>
#include <QThreadPool>
#include <QUrl>

#include <memory>

class QSoundEffect;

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

    // Qt Multimedia's, unless a test installed another (nullptr restores it).
    static SoundPlayer &shared();
    static void setShared(SoundPlayer *player);

    // Whether the file is one the players take: a regular file (or a
    // compiled-in resource) holding RIFF/WAVE. Opens nothing that could
    // block, but a slow file system can still make it wait.
    static bool isReadableSound(const QUrl &url);
};

// Through Qt Multimedia (QSoundEffect, which plays WAV files through the
// desktop's audio server). A file is checked and opened on a thread of the
// player's own, never the caller's, so a file system that hangs can't stall
// the app; Qt then loads the very file that was checked (through its open
// descriptor), so it can't be swapped for a FIFO in between. The newest
// play() or stop() wins over a check still running.
class QtSoundPlayer final : public SoundPlayer {
public:
    QtSoundPlayer();
    // Waits for a check still running.
    ~QtSoundPlayer() override;

    void play(const QUrl &url) override;
    void stop() override;
    bool hasPlayer() const override { return bool(m_effect); }
    // A file is being checked; its player comes once that is done.
    bool isPreparing() const { return m_checksRunning > 0; }
    // The current player, for a look at its state.
    QSoundEffect *effect() const { return m_effect.get(); }
    // Players not yet gone, the retired ones included; they go once they
    // have finished loading and the event loop has run.
    static int effectsAlive();

    // A checked file, open while its player lives.
    struct OpenedSound;

private:
    // Lets an effect go without deleting it under its own loading or
    // playing: Qt Multimedia's sample loader may still call back into it.
    struct Retire {
        void operator()(QSoundEffect *effect) const;
    };
    void checked(int generation, const std::shared_ptr<OpenedSound> &sound);

    std::unique_ptr<QSoundEffect, Retire> m_effect;
    int m_generation = 0;
    int m_checksRunning = 0;
    // Receives the checks' results on the main thread.
    QObject m_receiver;
    QThreadPool m_checks;
};

} // namespace orvane
