// The system player's commands, on the desktop's players in memory.
#include "NowPlaying/Sources/ScriptablePlayerHandlers.h"
#include "Platform/Mpris/tests/FakeSystemPlayers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvane;

// Shows that each command reaches the desktop's players as one call, with repeat modes turned into
// their MPRIS names.
TEST(SystemPlayerHandler, EachCommandIsOnePlayerCall)
{
    using R = NowPlayingItem::RepeatMode;
    // A time below zero and one that is no number both become 0, while 125.5 keeps its fraction.
    const std::vector<std::pair<PlayerCommand, QString>> cases = {
        {PlayerCommand::setTime(-3.5), "SetPosition 0"},
        {PlayerCommand::setTime(std::nan("")), "SetPosition 0"},
        {PlayerCommand::setTime(0), "SetPosition 0"},
        {PlayerCommand::setTime(125.5), "SetPosition 125.5"},
        {PlayerCommand::repeatMode(R::repeatOne), "LoopStatus Track"},
        {PlayerCommand::repeatMode(R::repeatAll), "LoopStatus Playlist"},
        {PlayerCommand::repeatMode(R::disabled), "LoopStatus None"},
        {PlayerCommand::previousTrack(), "Previous"},
        {PlayerCommand::nextTrack(), "Next"},
        {PlayerCommand::playPause(), "PlayPause"},
    };
    FakeSystemPlayers players;
    SystemPlayerHandler handler(players);
    for (const auto &[command, call] : cases) {
        // Cleared before each command, so the comparison below fails on an extra call as well as
        // on a wrong or missing one.
        players.calls.clear();
        handler.send(command);
        EXPECT_EQ(players.calls, QStringList{call});
    }
    EXPECT_EQ(handler.playerPosition(), std::nullopt);
}
