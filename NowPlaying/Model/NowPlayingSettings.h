#pragma once

#include "Async/Clock.h"
#include "MediaBridge/NowPlayingClient.h"
#include "NowPlaying/Model/NowPlayingSettingTypes.h"
#include "OrvaneCore/Alignment.h"
#include "OrvaneCore/HUDModelTypes.h"
#include "Platform/Settings/Key.h"

#include <QSet>

namespace orvane {

// A set of playing apps, stored as an array of strings, each one client's
// JSON text, in no particular order. One entry that does not read makes the
// whole value read as nothing stored.
using NowPlayingClientSet = QSet<NowPlayingClient>;

template <>
struct SettingCodec<NowPlayingClientSet> {
    static std::optional<QJsonValue> encode(const NowPlayingClientSet &clients);
    static std::optional<NowPlayingClientSet> decode(const QJsonValue &stored);
};

// The now-playing feature's settings.
namespace Keys {
// Source, enabling and style.
const Key<bool> &nowPlayingEnabled();
const Key<ThemeDisplayBehavior<NowPlayingTheme>> &nowPlayingTheme();
// True: the specific apps of "nowPlayingScriptingBridgeApp"; false (the
// default): system-wide, every MPRIS player through the helper.
const Key<bool> &nowPlayingUseScriptingBridge();
const Key<ScriptablePlayerApp> &nowPlayingScriptingBridgeApp();
const Key<bool> &nowPlayingCaptureKeys();
// Reveal rules.
const Key<bool> &nowPlayingShowOnPlay();
const Key<bool> &nowPlayingShowOnPause();
const Key<MediaChangeBehavior> &nowPlayingShowOnChange();
const Key<bool> &nowPlayingShowOnVolumeChange();
const Key<bool> &nowPlayingShowOnClickInNotch();
const Key<bool> &nowPlayingShowOnMenubarItemClick();
const Key<bool> &nowPlayingShowWhenKeyWindowActive();
const Key<LockscreenMode> &nowPlayingShowOnLockscreen();
const Key<double> &nowPlayingHideDelay(); // seconds
// App lists.
const Key<NowPlayingClientSet> &nowPlayingBlacklist();
const Key<BlackWhiteList> &nowPlayingIsBlacklist();
const Key<NowPlayingClientSet> &nowPlayingArtworkShowList();
const Key<bool> &nowPlayingArtworkShowToggle();
// Layout and content of the views.
const Key<double> &nowPlayingWindowHeight(); // points
const Key<double> &nowPlayingMaxWidth(); // points
const Key<Alignment> &nowPlayingDisplayPosition();
const OptionalKey<double> &nowPlayingConstantWidth(); // points; none: follows the content
const Key<Alignment> &nowPlayingConstantWidthAlignment();
const Key<NowPlayingShape> &nowPlayingShape();
const Key<BlurMode> &nowPlayingUseArtworkAccentColor();
const Key<bool> &nowPlayingShowControls();
const Key<bool> &nowPlayingShowPlayingApplicationShortcut();
const Key<bool> &nowPlayingShowCloseButton();
const Key<NotchThemeButton> &nowPlayingNotchThemeButtons();
const Key<bool> &nowPlayingHideSongTitleExtras();
const Key<bool> &nowPlayingDynamicFontSizeEnabled();
} // namespace Keys

// "nowPlayingHideDelay" as a duration, in whole milliseconds (the fraction
// of a millisecond dropped), read now. A stored number that isn't finite, or
// whose milliseconds don't fit 64 bits, reads as the default 2 s.
Duration nowPlayingHideDelay();

// The global shortcuts of the now-playing feature, by name; none has a key
// until the user records one.
namespace NowPlayingShortcut {
inline const QString show = QStringLiteral("showNowPlayingByShortcut");
inline const QString showExpanded = QStringLiteral("showNowPlayingExpandedByShortcut");
inline const QString minus15Seconds = QStringLiteral("minus15SecondsShortcut");
inline const QString plus15Seconds = QStringLiteral("plus15SecondsShortcut");
} // namespace NowPlayingShortcut

// Builds before 3.0.6 stored "nowPlayingShowOnChange" as a Bool: a stored
// false becomes disabled, anything else always. Always writes.
void migrateNowPlayingShowOnChange();
// Builds before 3.1.0 stored "nowPlayingTheme" as a plain theme; that becomes
// the same theme for all screens. Anything else is left alone.
void migrateNowPlayingTheme();

} // namespace orvane
