/*
 * Turns automation requests into setting writes or a posted notification, and holds no state of
 * its own. The enable and mode functions each write a single key, and showNowPlaying posts with an
 * optional span. The time helpers serve callers that hold a number and a unit symbol: timeUnit
 * reads the symbol, then timeSpan makes the Duration or refuses.
 */
#include "Orvane/Shell/AppIntents.h"

#include "Audio/AudioSettings.h"
#include "DisplayBrightness/BrightnessSettings.h"
#include "KeyboardBrightness/KeyboardBrightnessSettings.h"
#include "NowPlaying/Model/NowPlayingModel.h"
#include "NowPlaying/Model/NowPlayingSettings.h"
#include "OrvaneCore/CoreSettings.h"
#include "OrvaneCore/NotificationNames.h"
#include "Platform/NotificationCenter/NotificationCenter.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace orvane::AppIntents {

void enableAudio(bool enabled)
{
    Keys::volumeHudEnabled().set(enabled);
}

void enableBrightness(bool enabled)
{
    Keys::brightnessEnabled().set(enabled);
}

void enableKeyboardBrightness(bool enabled)
{
    Keys::keyboardBrightnessEnabled().set(enabled);
}

void enableNowPlaying(bool enabled)
{
    Keys::nowPlayingEnabled().set(enabled);
}

void showNowPlaying(std::optional<Duration> duration)
{
    QVariantMap userInfo;
    // Without a duration the key is left out altogether, so an absent span differs from a span of
    // zero.
    if (duration)
        userInfo.insert(QStringLiteral("duration"), durationUserInfo(*duration));
    NotificationCenter::defaultCenter().post(QString::fromLatin1(userClickedMenubarIcon), userInfo);
}

bool setAudioEventControllerMode(const QString &mode)
{
    // The size counts UTF-16 units: 64 are accepted, 65 are refused and the stored mode stays as
    // it was.
    if (mode.size() > maxModeNameLength)
        return false;
    Keys::hideNativeHUDsForAudio().set(ExternalSourceSupport{mode});
    return true;
}

bool setBrightnessEventControllerMode(const QString &mode)
{
    if (mode.size() > maxModeNameLength)
        return false;
    Keys::hideNativeHUDsForBrightness().set(ExternalSourceSupport{mode});
    return true;
}

QStringList eventControllerModes()
{
    return {ExternalSourceSupport::orvane().name, ExternalSourceSupport::system().name,
            ExternalSourceSupport::lunar().name, ExternalSourceSupport::betterDisplay().name};
}

TimeUnit timeUnit(const QString &symbol)
{
    static const std::pair<const char *, TimeUnit> units[] = {
        {"h", TimeUnit::hours},         {"min", TimeUnit::minutes},     {"s", TimeUnit::seconds},
        {"ms", TimeUnit::milliseconds}, {"us", TimeUnit::microseconds}, {"ns", TimeUnit::nanoseconds},
        {"ps", TimeUnit::picoseconds},
    };
    // The match is exact and case-sensitive: "min" is minutes, while "Min" and "m" are other.
    for (const auto &[name, unit] : units)
        if (symbol == QLatin1String(name))
            return unit;
    return TimeUnit::other;
}

namespace {

// Nanoseconds in one of the unit, for the units counted in whole nanoseconds.
std::optional<std::int64_t> nanosecondsPer(TimeUnit unit)
{
    switch (unit) {
    case TimeUnit::hours: return 3600LL * 1000000000LL;
    case TimeUnit::minutes: return 60LL * 1000000000LL;
    case TimeUnit::seconds: return 1000000000LL;
    case TimeUnit::milliseconds: return 1000000LL;
    case TimeUnit::microseconds: return 1000LL;
    case TimeUnit::nanoseconds: return 1LL;
    case TimeUnit::picoseconds:
    case TimeUnit::other: break;
    }
    return std::nullopt;
}

// 2^63 is exactly representable; every double below it fits an int64.
constexpr double int64Bound = 9223372036854775808.0;

} // namespace

std::optional<Duration> timeSpan(double value, TimeUnit unit)
{
    if (!std::isfinite(value) || unit == TimeUnit::other)
        return std::nullopt;
    // The fraction is cut before the unit is applied: 1.9 seconds gives 1 second, and 0.5 hours
    // gives zero, not 30 minutes.
    const double truncated = std::trunc(value);
    // Converting a double outside the int64 range is undefined, so the range is tested first. The
    // bounds differ because -2^63 fits and 2^63 does not.
    if (truncated >= int64Bound || truncated < -int64Bound)
        return std::nullopt;
    const auto count = static_cast<std::int64_t>(truncated);
    // A picosecond is less than the nanosecond counted here, so it is divided: 1999 ps gives 1 ns
    // and 999 ps gives 0. This must come before the lookup below, which has no factor for
    // picoseconds and would be dereferenced empty.
    if (unit == TimeUnit::picoseconds)
        return Duration(count / 1000);
    std::int64_t nanoseconds = 0;
    // Catches counts that fit while their nanoseconds don't: 2562047 hours pass, 2562048 overflow
    // and give none.
    if (__builtin_mul_overflow(count, *nanosecondsPer(unit), &nanoseconds))
        return std::nullopt;
    return Duration(nanoseconds);
}

} // namespace orvane::AppIntents
