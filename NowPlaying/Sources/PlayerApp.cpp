/*
 * Assembles players, each an item stream paired with a command handler, and fills in defaults for
 * sources left unset. For a scripted player one handler does both jobs: streamOf() wraps its
 * currentItem() as the stream's reader, and the same pointer goes into the list for commands. A
 * scripted player whose factory is unset or returns null is skipped, so the list can come out
 * empty.
 */
#include "NowPlaying/Sources/PlayerApp.h"

#include "NowPlaying/Sources/ScriptablePlayerHandlers.h"
#include "NowPlaying/Sources/SystemPlayer.h"
#include "Platform/Mpris/ArtworkLoader.h"
#include "Platform/Mpris/SystemPlayers.h"

namespace orvane {

namespace {
ArtworkLoader &sharedArtworkLoader()
{
    // Lives until the process ends.
    static auto *loader = new ArtworkLoader();
    return *loader;
}

PlayerApp systemPlayer(const PlayerSources &sources)
{
    auto stream = sources.systemStream ? sources.systemStream() : SystemPlayer::sharedStream();
    SystemPlayers &players = sources.systemPlayers ? *sources.systemPlayers : SystemPlayers::shared();
    return {std::move(stream), std::make_shared<SystemPlayerHandler>(players), PlayerApp::Source::system};
}

// A stream that reads the player's item through its handler, which the
// stream keeps as long as anyone subscribes.
template <class Handler>
NowPlayingItemStream streamOf(std::shared_ptr<Handler> handler, Stream<QVariantMap> notifications)
{
    return scriptingBridgeStream(std::move(notifications), [handler](auto done) { return handler->currentItem(done); });
}
} // namespace

std::vector<PlayerApp> players(bool useScriptablePlayers, ScriptablePlayerApp apps, const PlayerSources &sources)
{
    // apps is not looked at in this case.
    if (!useScriptablePlayers)
        return {systemPlayer(sources)};
    const ScriptableApplications applications = sources.applications.value_or(ScriptableApplications::system());
    // AppleMusicHandler keeps the clock by reference, so one passed in sources must outlive that
    // handler and the stream that holds it.
    Clock &clock = sources.clock ? *sources.clock : Clock::main();
    const std::function<QDateTime()> now = sources.now ? sources.now : [] { return QDateTime::currentDateTimeUtc(); };
    std::vector<PlayerApp> list;
    if (apps.contains(ScriptablePlayerApp::appleMusic))
        if (auto app = applications.music ? applications.music() : nullptr) {
            auto handler = std::make_shared<AppleMusicHandler>(app, clock, now);
            list.push_back({streamOf(handler, app->playerInfoChanged()), handler, PlayerApp::Source::music});
        }
    if (apps.contains(ScriptablePlayerApp::spotify))
        if (auto app = applications.spotify ? applications.spotify() : nullptr) {
            // The shared loader is created on first use, so a loader supplied by the caller keeps
            // this line from making one.
            ArtworkLoader &artwork = sources.artwork ? *sources.artwork : sharedArtworkLoader();
            auto handler = std::make_shared<SpotifyHandler>(app, artwork, clock, now);
            list.push_back({streamOf(handler, app->playbackStateChanged()), handler, PlayerApp::Source::spotify});
        }
    return list;
}

} // namespace orvane
