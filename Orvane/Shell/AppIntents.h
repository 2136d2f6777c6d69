#pragma once

#include "Async/Clock.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

// The app's actions for the desktop's automation: each writes one setting or
// posts one notification, and the running app follows through the
// observation it already has. None opens a window or asks for confirmation.
// IntentsService offers them on the session bus.
namespace AppIntents {

// "Enable / Disable … HUD": volumeHudEnabled, brightnessEnabled,
// keyboardBrightnessEnabled, nowPlayingEnabled.
void enableAudio(bool enabled);
void enableBrightness(bool enabled);
void enableKeyboardBrightness(bool enabled);
void enableNowPlaying(bool enabled);

// "Show / Hide Now Playing HUD": posts "userClickedMenubarIcon", with the
// span as its "duration" when there is one.
void showNowPlaying(std::optional<Duration> duration);

// "Set … Event Controller Mode": the name is stored unchanged, known or not,
// unless it is longer than any mode name can sensibly be: then nothing is
// stored and the answer is false.
inline constexpr qsizetype maxModeNameLength = 64;
bool setAudioEventControllerMode(const QString &mode);
bool setBrightnessEventControllerMode(const QString &mode);
// The names offered for the mode, in order.
QStringList eventControllerModes();

enum class TimeUnit {
    hours,
    minutes,
    seconds,
    milliseconds,
    microseconds,
    nanoseconds,
    picoseconds,
    other,
};
// "h", "min", "s", "ms", "us", "ns", "ps"; anything else is other.
TimeUnit timeUnit(const QString &symbol);

// The measurement truncated toward zero to a whole count, read in its unit.
// None for another unit, a value that is not finite or does not fit a
// signed 64-bit count, or a span too long for a Duration.
std::optional<Duration> timeSpan(double value, TimeUnit unit);

} // namespace AppIntents

} // namespace orvane
