/*
 * Forwards each player command to the desktop's players, translating the repeat mode into the loop
 * status strings of MPRIS.
 */
#include "NowPlaying/Sources/ScriptablePlayerHandlers.h"
#include "Platform/Mpris/SystemPlayers.h"

namespace orvane {

namespace {
QString loopStatusFor(NowPlayingItem::RepeatMode mode)
{
    switch (mode) {
    case NowPlayingItem::RepeatMode::disabled: return QStringLiteral("None");
    case NowPlayingItem::RepeatMode::repeatAll: return QStringLiteral("Playlist");
    case NowPlayingItem::RepeatMode::repeatOne: return QStringLiteral("Track");
    }
    // Reached only by a value outside the enumerators above; it then counts as no repeat.
    return QStringLiteral("None");
}
} // namespace

void SystemPlayerHandler::send(const PlayerCommand &command)
{
    switch (command.kind) {
    // A negative time is raised to the start of the track: -3 seeks to 0.
    case PlayerCommand::Kind::setTime: m_players.setPosition(command.time >= 0 ? command.time : 0); break;
    case PlayerCommand::Kind::repeatMode: m_players.setLoopStatus(loopStatusFor(command.repeat)); break;
    case PlayerCommand::Kind::previousTrack: m_players.previous(); break;
    case PlayerCommand::Kind::nextTrack: m_players.next(); break;
    case PlayerCommand::Kind::playPause: m_players.playPause(); break;
    }
}

} // namespace orvane
