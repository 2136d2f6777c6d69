/*
 * Turns player commands into calls on the scripted application and builds a now-playing item from
 * its current track. Both paths check first that the application is running, so a command is
 * dropped and a query yields nothing when it is not. A query takes the track at once, then answers
 * through the callback, directly with no artwork address or from the artwork load otherwise.
 * Playing state, position and shuffle are read only when the answer is built.
 */
#include "NowPlaying/Sources/ScriptablePlayerHandlers.h"

#include "Platform/Mpris/ArtworkLoader.h"

#include <QHashFunctions>
#include <QUrl>

namespace orvane {

namespace {
// Only a web address is downloaded: a file or another scheme named by the
// player is no artwork.
std::optional<QUrl> artworkAddress(const std::optional<SpotifyTrack> &track)
{
    if (!track || !track->artworkUrl)
        return std::nullopt;
    // Strict parsing makes a malformed address invalid instead of repairing it, so the check below
    // rejects it.
    const QUrl url(*track->artworkUrl, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return url;
}

// The item of the track, with the player's state read now.
NowPlayingItem build(const SpotifyApplication &app, const QDateTime &now, qint64 id, const SpotifyTrack &track,
                     std::optional<MediaImage> artwork)
{
    NowPlayingItem item = NowPlayingItem::make(id, app.playerState() == PlayerStateCode::playing, std::move(artwork));
    item.artist = track.artist;
    item.title = track.name;
    item.album = track.album;
    // Scaled by a thousandth: 215000 becomes 215.0. Without a duration the item's field keeps its
    // default.
    if (track.duration)
        item.duration = double(*track.duration) * 0.001;
    item.elapsedTime = app.playerPosition();
    item.timestamp = now;
    item.shuffle = app.shufflingEnabled();
    if (const auto current = app.currentTrack())
        item.artworkID = current->artworkUrl;
    item.client = NowPlayingClient(SpotifyHandler::bundleIdentifier);
    return item;
}

// The same text gives the same id within one run.
qint64 itemId(const QString &trackId)
{
    // Qt seeds this hash per process, so the id must not be stored or compared with one from
    // another process; the cast can make it negative.
    return qint64(qHash(trackId));
}
} // namespace

SpotifyHandler::SpotifyHandler(std::shared_ptr<SpotifyApplication> app, ArtworkLoader &artwork, Clock &clock,
                               std::function<QDateTime()> now)
    : m_app(std::move(app)), m_artwork(artwork), m_clock(clock), m_now(std::move(now))
{}

void SpotifyHandler::send(const PlayerCommand &command)
{
    if (!m_app->isRunning())
        return;
    switch (command.kind) {
    case PlayerCommand::Kind::setTime: m_app->setPlayerPosition(command.time); break;
    // Its dictionary knows only repeating or not.
    case PlayerCommand::Kind::repeatMode:
        // Repeating one track and repeating all both arrive as true.
        m_app->setRepeating(command.repeat != NowPlayingItem::RepeatMode::disabled);
        break;
    case PlayerCommand::Kind::previousTrack: m_app->previousTrack(); break;
    case PlayerCommand::Kind::nextTrack: m_app->nextTrack(); break;
    case PlayerCommand::Kind::playPause: m_app->playpause(); break;
    }
}

std::optional<double> SpotifyHandler::playerPosition() const
{
    return m_app->isRunning() ? m_app->playerPosition() : std::nullopt;
}

Subscription SpotifyHandler::currentItem(std::function<void(std::optional<NowPlayingItem>)> done) const
{
    const auto track = m_app->isRunning() ? m_app->currentTrack() : std::nullopt;
    if (!track || !track->id) {
        return answerOnNextTurn(m_clock, [done] { done(std::nullopt); });
    }
    // The callbacks capture copies and the shared application rather than this, so they do not
    // depend on the handler outliving the load.
    const auto app = m_app;
    const auto now = m_now;
    const qint64 id = itemId(*track->id);
    const SpotifyTrack t = *track;
    const auto address = artworkAddress(m_app->currentTrack());
    if (!address) {
        return answerOnNextTurn(m_clock, [app, now, id, t, done] { done(build(*app, now(), id, t, std::nullopt)); });
    }
    return m_artwork.load(*address, [app, now, id, t, done](std::optional<QByteArray> bytes) {
        // A failed download still delivers the item, just without artwork.
        done(build(*app, now(), id, t, bytes ? MediaImage::fromData(*bytes) : std::nullopt));
    });
}

} // namespace orvane
