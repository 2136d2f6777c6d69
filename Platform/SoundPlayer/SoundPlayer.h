#pragma once

#include <QUrl>

#include <memory>
#include <vector>

class QSoundEffect;

namespace orvane {

// Plays one short sound at a time for the whole process. Main thread only.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;

    // Replaces the current player with one for the file (a local file or a
    // compiled-in resource) and plays it once at full volume. A file that
    // cannot be read as a sound leaves no player and plays nothing.
    virtual void play(const QUrl &url) = 0;
    // Stops the current sound, if there is a player.
    virtual void stop() = 0;
    virtual bool hasPlayer() const = 0;

    // Qt Multimedia's, unless a test installed another (nullptr restores it).
    static SoundPlayer &shared();
    static void setShared(SoundPlayer *player);

    // Whether the file is one the players take: a RIFF/WAVE file.
    static bool isReadableSound(const QUrl &url);
};

// Through Qt Multimedia (QSoundEffect, which plays WAV files through the
// desktop's audio server).
class QtSoundPlayer final : public SoundPlayer {
public:
    QtSoundPlayer();
    ~QtSoundPlayer() override;

    void play(const QUrl &url) override;
    void stop() override;
    bool hasPlayer() const override { return bool(m_effect); }
    // The current player, for a look at its state.
    QSoundEffect *effect() const { return m_effect.get(); }
    // Players not yet gone, the retired ones included; they go once they
    // have finished loading and the event loop has run.
    static int effectsAlive();

private:
    // Lets an effect go without deleting it under its own loading or
    // playing: Qt Multimedia's sample loader may still call back into it.
    struct Retire {
        void operator()(QSoundEffect *effect) const;
    };
    std::unique_ptr<QSoundEffect, Retire> m_effect;
};

// Remembers what it was asked to do.
class RecordingSoundPlayer final : public SoundPlayer {
public:
    struct Event {
        enum class Kind { play, stop };
        Kind kind;
        QUrl url;
        bool operator==(const Event &) const = default;
    };

    void play(const QUrl &url) override
    {
        m_hasPlayer = isReadableSound(url);
        events.push_back({Event::Kind::play, url});
    }
    void stop() override
    {
        if (m_hasPlayer)
            events.push_back({Event::Kind::stop, {}});
    }
    bool hasPlayer() const override { return m_hasPlayer; }

    // The files played, in order.
    std::vector<QUrl> played() const
    {
        std::vector<QUrl> out;
        for (const auto &e : events)
            if (e.kind == Event::Kind::play)
                out.push_back(e.url);
        return out;
    }

    std::vector<Event> events;

private:
    bool m_hasPlayer = false;
};

} // namespace orvane
