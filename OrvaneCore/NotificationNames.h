#pragma once

#include "Async/Clock.h"

#include <QMetaType>
#include <QVariant>

#include <optional>

namespace orvane {

// Posted on the default notification centre on every volume change.
inline constexpr const char *volumeDidChange = "volumeDidChange";
// Posted by every now-playing model when it shows its HUD (user info
// "duration": durationUserInfo, zero when it hides).
inline constexpr const char *nowPlayingIsShown = "nowPlayingIsShown";

// A time span in a notification's user info ("duration"), as every poster
// and reader of such notifications keeps it: a Duration in the QVariant.
inline QVariant durationUserInfo(Duration duration)
{
    return QVariant::fromValue(duration);
}
// None unless the value holds a Duration.
inline std::optional<Duration> durationFromUserInfo(const QVariant &value)
{
    if (value.metaType() != QMetaType::fromType<Duration>())
        return std::nullopt;
    return value.value<Duration>();
}

} // namespace orvane
