/*
 * Describes one player command as a value: a kind plus the time or repeat mode that kind uses,
 * built by the static functions.
 */
#pragma once

#include "MediaBridge/NowPlayingItem.h"

namespace orvane {

// A command every player understands.
struct PlayerCommand {
    enum class Kind {
        setTime,
        repeatMode,
        previousTrack,
        nextTrack,
        playPause
    };
    Kind kind = Kind::playPause;
    double time = 0; // setTime: seconds
    NowPlayingItem::RepeatMode repeat = NowPlayingItem::RepeatMode::disabled;

    // The braces fill the fields in declaration order, so reordering them breaks these functions.
    // Unused fields keep fixed values, since equality compares them too.
    static PlayerCommand setTime(double seconds) { return {Kind::setTime, seconds}; }
    static PlayerCommand repeatMode(NowPlayingItem::RepeatMode mode) { return {Kind::repeatMode, 0, mode}; }
    static PlayerCommand previousTrack() { return {Kind::previousTrack}; }
    static PlayerCommand nextTrack() { return {Kind::nextTrack}; }
    static PlayerCommand playPause() { return {Kind::playPause}; }
    bool operator==(const PlayerCommand &) const = default;
};

} // namespace orvane
