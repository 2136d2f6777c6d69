/*
 * Keeps the state a test sets and sends it on; a later subscriber starts from that same stored
 * value.
 */
#include "Platform/Mpris/tests/FakeSystemPlayers.h"

namespace orvane {

void FakeSystemPlayers::set(std::optional<MprisPlayerState> state)
{
    current = std::move(state);
    m_changes.send(current);
}

Stream<std::optional<MprisPlayerState>> FakeSystemPlayers::nowPlaying() const
{
    return Stream<std::optional<MprisPlayerState>>::currentThenChanges([this] { return current; }, m_changes.stream());
}

} // namespace orvane
