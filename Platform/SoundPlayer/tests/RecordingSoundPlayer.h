/*
 * Records play and stop requests in events and opens no audio. play sets through isReadableSound
 * whether there is a player, and a later stop is recorded only if there is.
 */
#pragma once

#include "Platform/SoundPlayer/SoundPlayer.h"

#include <vector>

namespace orvane {

// Remembers what it was asked to do.
class RecordingSoundPlayer final : public SoundPlayer {
public:
    struct Event {
        enum class Kind {
            play,
            stop
        };
        Kind kind;
        QUrl url;
        bool operator==(const Event &) const = default;
    };

    void play(const QUrl &url) override
    {
        // Goes by the file's head alone, so a truncated WAV file still counts as a player here.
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
