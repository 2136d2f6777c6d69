#pragma once

#include "NowPlaying/Sources/PlayerApp.h"

#include <QStringList>

#include <memory>

namespace orvane {

// A handler that keeps the commands it is sent, as text: "playPause",
// "nextTrack", "previousTrack", "setTime 12.5", "repeatMode 2".
class RecordingMusicHandler final : public MusicHandler {
public:
    void send(const PlayerCommand &command) override
    {
        switch (command.kind) {
        case PlayerCommand::Kind::setTime: commands << "setTime " + QString::number(command.time); break;
        case PlayerCommand::Kind::repeatMode: commands << "repeatMode " + QString::number(int(command.repeat)); break;
        case PlayerCommand::Kind::previousTrack: commands << "previousTrack"; break;
        case PlayerCommand::Kind::nextTrack: commands << "nextTrack"; break;
        case PlayerCommand::Kind::playPause: commands << "playPause"; break;
        }
    }
    std::optional<double> playerPosition() const override { return position; }

    QStringList commands;
    std::optional<double> position;
};

// A player whose items a test sends, with a recording handler.
struct FakePlayer {
    explicit FakePlayer(PlayerApp::Source source) : source(source) {}

    PlayerApp app() const { return {items.stream(), handler, source}; }
    void send(std::optional<NowPlayingItem> item) { items.send(item); }
    int listeners() const { return items.subscriberCount(); }

    PlayerApp::Source source;
    Channel<std::optional<NowPlayingItem>> items;
    std::shared_ptr<RecordingMusicHandler> handler = std::make_shared<RecordingMusicHandler>();
};

} // namespace orvane
