#pragma once

#include "Async/Clock.h"
#include "Async/Stream.h"
#include "MediaBridge/NowPlayingItem.h"
#include "Platform/Mpris/MprisPlayerState.h"

#include <optional>

namespace orvane {

// The parent app whose items are let through the artwork rules.
inline const QString artworkExemptParent = QStringLiteral("com.kagi.kagimacOS");

// Whether an item may reach the consumer under the artwork rule: a picture
// and its id come together, except from the exempt parent's players.
bool passesArtworkFilter(const std::optional<NowPlayingItem> &item);

// What the helper sends each app, made from the now-playing player's states
// (SystemPlayers::nowPlaying()), one producer per subscriber:
//
// - the first element is the item of the first state, at once (none when
//   no player is there);
// - a change of the playing player or of whether it plays goes out at once,
//   as the last item sent with the new flag and its position carried to
//   now (the item of the state, when nothing was sent yet);
// - every change becomes an item with the timing it lacks filled in from
//   the last one of the same id. One whose artwork is on the way is held
//   back; one with its picture, the picture's id and its position goes out
//   at once; any other waits 0.5 s and no player 1 s, so that a following
//   change can replace them. Items with half an artwork are dropped and
//   repeats (under the item's equality) removed.
Stream<std::optional<NowPlayingItem>> nowPlayingItems(Stream<std::optional<MprisPlayerState>> players,
                                                      Clock &clock = Clock::main());

} // namespace orvane
