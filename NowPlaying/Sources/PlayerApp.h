#pragma once

#include "Async/Clock.h"
#include "Async/Stream.h"
#include "MediaBridge/NowPlayingItem.h"
#include "MediaBridge/PlayerCommand.h"
#include "NowPlaying/Model/NowPlayingSettingTypes.h"
#include "Platform/ScriptablePlayer/ScriptableApplications.h"

#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvane {

class ArtworkLoader;
class SystemPlayers;

// A player's items: its state after every change; none when nothing plays
// or it stopped.
using NowPlayingItemStream = Stream<std::optional<NowPlayingItem>>;

// How a player is commanded. Commands act at once and report nothing.
class MusicHandler {
public:
    virtual ~MusicHandler() = default;
    virtual void send(const PlayerCommand &command) = 0;
    // The playback position in seconds as the player tells it now; none
    // when it can't.
    virtual std::optional<double> playerPosition() const = 0;
};

// One source of now-playing items with the means to command it.
struct PlayerApp {
    enum class Source {
        system,
        music,
        spotify
    };
    NowPlayingItemStream stream;
    std::shared_ptr<MusicHandler> handler;
    Source source = Source::system;
};

// What the player list is made of; what is left unset is the app's own.
struct PlayerSources {
    // The scripting objects of Music and Spotify.
    std::optional<ScriptableApplications> applications;
    // The system-wide player's items (SystemPlayer::sharedStream()).
    std::function<NowPlayingItemStream()> systemStream;
    // Where the system player's commands go.
    SystemPlayers *systemPlayers = nullptr;
    // Spotify's artwork downloads.
    ArtworkLoader *artwork = nullptr;
    Clock *clock = nullptr;
    // The wall clock the items' timestamps come from.
    std::function<QDateTime()> now;
};

// The players of the two settings: with the players' scripting off, the one
// system-wide player; with it on, Music (when it exists here) and then
// Spotify, as far as apps names them. Their streams start working now.
std::vector<PlayerApp> players(bool useScriptablePlayers, ScriptablePlayerApp apps, const PlayerSources &sources = {});

// Reads a player's current item; the answer comes once, on the main thread,
// unless the read is cancelled by dropping the subscription.
using ItemReader = std::function<Subscription(std::function<void(std::optional<NowPlayingItem>)> done)>;

// The stream of a player read through its scripting interface: the current
// item at once (before any notification), then one element per change
// notification, in order: none at once when its "Player State" is exactly
// "Stopped", else the item read then. One read at a time; a notification
// that comes meanwhile waits its turn. Ends with the notifications.
NowPlayingItemStream scriptingBridgeStream(Stream<QVariantMap> notifications, ItemReader read);

} // namespace orvane
