/*
 * Defines the now-playing settings with their names and defaults, the stored form of a client set,
 * the checked reading of the hide delay and two migrations of older values. Each key is created at
 * its first use and then shared by every caller. The migrations work on the stored values behind
 * two of these keys, and each writes its result back through the key's current type.
 */
#include "NowPlaying/Model/NowPlayingSettings.h"

#include <QJsonArray>

#include <cmath>

namespace orvane {

std::optional<QJsonValue> SettingCodec<NowPlayingClientSet>::encode(const NowPlayingClientSet &clients)
{
    QJsonArray array;
    for (const NowPlayingClient &client : clients)
        array.append(compactJson(client.toJson()));
    // QSet has no fixed order, so equal sets can give differently ordered arrays; compare decoded
    // sets, not stored values.
    return array;
}

std::optional<NowPlayingClientSet> SettingCodec<NowPlayingClientSet>::decode(const QJsonValue &stored)
{
    // An empty array is different: it decodes to an empty set, not to nothing stored.
    if (!stored.isArray())
        return std::nullopt;
    NowPlayingClientSet clients;
    for (const QJsonValue &entry : stored.toArray()) {
        // Each step passes an empty result on, so a non-string, text that doesn't parse and JSON
        // that is no client all end at the one check below.
        const auto json = entry.isString() ? parseJsonText(entry.toString()) : std::nullopt;
        const auto client = json ? NowPlayingClient::fromJson(*json).value : std::nullopt;
        if (!client)
            return std::nullopt;
        clients.insert(*client);
    }
    return clients;
}

namespace Keys {
// The function's name is also the stored name, through #name, so renaming a function loses the
// user's value. The local static avoids depending on the initialization order of other files. A
// default may hold commas only inside parentheses, as in of({a, b}), since the preprocessor splits
// arguments at the others.
#define NOW_PLAYING_KEY(Type, name, def)                                                                               \
    const Key<Type> &name()                                                                                            \
    {                                                                                                                  \
        static const Key<Type> key(QStringLiteral(#name), def);                                                        \
        return key;                                                                                                    \
    }

// Two defaults belong together: the empty nowPlayingBlacklist with deny filters out no app,
// whereas with allow the same empty list would admit none.
NOW_PLAYING_KEY(bool, nowPlayingEnabled, true)
NOW_PLAYING_KEY(ThemeDisplayBehavior<NowPlayingTheme>, nowPlayingTheme,
                ThemeDisplayBehavior<NowPlayingTheme>::all(NowPlayingTheme::notch))
// The system-wide source by default: here it is every MPRIS player on the
// session bus, a public standard, where the original product narrowed its
// default to two apps because its system-wide source was a private
// interface. A value the user stored is kept.
NOW_PLAYING_KEY(bool, nowPlayingUseScriptingBridge, false)
NOW_PLAYING_KEY(ScriptablePlayerApp, nowPlayingScriptingBridgeApp,
                ScriptablePlayerApp::of({ScriptablePlayerApp::appleMusic, ScriptablePlayerApp::spotify}))
NOW_PLAYING_KEY(bool, nowPlayingCaptureKeys, false)
NOW_PLAYING_KEY(bool, nowPlayingShowOnPlay, false)
NOW_PLAYING_KEY(bool, nowPlayingShowOnPause, false)
NOW_PLAYING_KEY(MediaChangeBehavior, nowPlayingShowOnChange, MediaChangeBehavior::always)
NOW_PLAYING_KEY(bool, nowPlayingShowOnVolumeChange, false)
NOW_PLAYING_KEY(bool, nowPlayingShowOnClickInNotch, true)
NOW_PLAYING_KEY(bool, nowPlayingShowOnMenubarItemClick, false)
NOW_PLAYING_KEY(bool, nowPlayingShowWhenKeyWindowActive, true)
NOW_PLAYING_KEY(LockscreenMode, nowPlayingShowOnLockscreen, LockscreenMode::whenPlayingMedia)
NOW_PLAYING_KEY(double, nowPlayingHideDelay, 2.0)
NOW_PLAYING_KEY(NowPlayingClientSet, nowPlayingBlacklist, NowPlayingClientSet())
NOW_PLAYING_KEY(BlackWhiteList, nowPlayingIsBlacklist, BlackWhiteList::deny)
NOW_PLAYING_KEY(NowPlayingClientSet, nowPlayingArtworkShowList, NowPlayingClientSet())
NOW_PLAYING_KEY(bool, nowPlayingArtworkShowToggle, false)
NOW_PLAYING_KEY(double, nowPlayingWindowHeight, 55.0)
NOW_PLAYING_KEY(double, nowPlayingMaxWidth, 500.0)
NOW_PLAYING_KEY(Alignment, nowPlayingDisplayPosition, Alignment::top())
NOW_PLAYING_KEY(Alignment, nowPlayingConstantWidthAlignment, Alignment::center())
NOW_PLAYING_KEY(NowPlayingShape, nowPlayingShape, NowPlayingShape::rectangle)
NOW_PLAYING_KEY(BlurMode, nowPlayingUseArtworkAccentColor, BlurMode::noAccentColor)
NOW_PLAYING_KEY(bool, nowPlayingShowControls, false)
NOW_PLAYING_KEY(bool, nowPlayingShowPlayingApplicationShortcut, true)
NOW_PLAYING_KEY(bool, nowPlayingShowCloseButton, true)
NOW_PLAYING_KEY(NotchThemeButton, nowPlayingNotchThemeButtons, NotchThemeButton::playPause)
NOW_PLAYING_KEY(bool, nowPlayingHideSongTitleExtras, false)
NOW_PLAYING_KEY(bool, nowPlayingDynamicFontSizeEnabled, true)
#undef NOW_PLAYING_KEY

const OptionalKey<double> &nowPlayingConstantWidth()
{
    // Written out because the macro makes keys with a default, and here the absence of a value has
    // a meaning of its own.
    static const OptionalKey<double> key(QStringLiteral("nowPlayingConstantWidth"));
    return key;
}
} // namespace Keys

Duration nowPlayingHideDelay()
{
    // Matches the key's default of 2.0; change both together.
    constexpr Duration fallback = std::chrono::seconds(2);
    // The Keys:: prefix is needed, as the bare name would be this function. Truncation goes
    // towards zero: 0.0015 s is 1.5 ms and becomes 1 ms.
    const double milliseconds = std::trunc(Keys::nowPlayingHideDelay().get() * 1000.0);
    // ±2^63, exclusive: what a signed 64-bit count of milliseconds holds.
    if (!std::isfinite(milliseconds) || std::abs(milliseconds) >= 9.2233720368547758e18)
        return fallback;
    // The cast needs the check above: converting a double outside the range of qint64 is undefined
    // behaviour.
    const auto whole = std::chrono::milliseconds(qint64(milliseconds));
    // Past what the clock counts: as long as it can wait.
    if (whole > std::chrono::duration_cast<std::chrono::milliseconds>(Duration::max()))
        return Duration::max();
    // The limits are compared in milliseconds, since converting a huge count to a finer unit could
    // overflow. Negative delays within range are returned as they are.
    if (whole < std::chrono::duration_cast<std::chrono::milliseconds>(Duration::min()))
        return Duration::min();
    return whole;
}

// Meant for values from the older form only: a stored 1 (manually) would also turn into always,
// losing the user's choice.
void migrateNowPlayingShowOnChange()
{
    const auto &key = Keys::nowPlayingShowOnChange();
    // Takes the raw JSON, as the key's own type would not show whether a Bool was stored.
    const auto stored = key.domain().persistentValue(key.name());
    // False and the number 0 count as off; true, other numbers and a missing value do not.
    const bool wasOff
        = stored && ((stored->isBool() && !stored->toBool()) || (stored->isDouble() && stored->toDouble() == 0));
    key.set(wasOff ? MediaChangeBehavior::disabled : MediaChangeBehavior::always);
}

void migrateNowPlayingTheme()
{
    // Opens the same stored name under its old type. The key has no default, so a missing value
    // can't be mistaken for a choice; a stored {"classic":{}} becomes classic on all screens.
    const auto theme = OptionalKey<NowPlayingTheme>(Keys::nowPlayingTheme().name()).persistent();
    if (theme)
        Keys::nowPlayingTheme().set(ThemeDisplayBehavior<NowPlayingTheme>::all(*theme));
}

} // namespace orvane
