#pragma once

#include "NowPlaying/Model/NowPlayingSettings.h"

#include <QString>

#include <vector>

namespace orvane {

// A choice of a settings picker: the value it stores and its text.
template <class T>
struct SettingOption {
    T value;
    QString text;
};

// What the now-playing settings pages decide, as plain rules over the keys.
namespace NowPlayingSettingsRules {

// A text of the now-playing pages, translated.
QString text(const char *english);

// "Apple Music", "Spotify", "Apple Music, Spotify"; empty for any other set.
QString displayName(ScriptablePlayerApp app);
// The players the page offers a switch for, in order.
const std::vector<ScriptablePlayerApp> &players();
// Whether the player exists on this desktop: Spotify does (its MPRIS
// player); the Music app has no Linux form (ScriptableApplications::system()
// makes none), so its switch can't be chosen and says why.
bool availableHere(ScriptablePlayerApp player);
// The note beside a player that is not available here.
QString unavailableNote();

// set with member's bits added (on) or removed (off); the other bits stay.
template <class Set>
Set withMember(Set set, Set member, bool on)
{
    if (on)
        set.insert(member);
    else
        set.remove(member);
    return set;
}

// The caption under "Capture media keys", naming the players of app that
// are available here.
QString captureCaption(ScriptablePlayerApp app);
// The capture switch can be used while accessibility is granted and the
// specific players are the source; the notice row shows while the players
// are the source and accessibility is missing.
bool captureEnabled(bool accessibilityGranted, bool useScriptablePlayers);
bool showsAccessibilityNotice(bool accessibilityGranted, bool useScriptablePlayers);

// The hide-delay slider: 1 … 5 s in steps of 0.25 s, positions 0 … 16. A
// stored value off the grid shows at the nearest position (none is written).
inline constexpr int hideDelayLastPosition = 16;
int hideDelayPosition(double seconds);
double hideDelayValue(int position);
// "Hide HUD after 2.00 seconds".
QString hideDelayLabel(double seconds);

// The pickers' options, in the order shown.
const std::vector<SettingOption<MediaChangeBehavior>> &mediaChangeOptions();
const std::vector<SettingOption<LockscreenMode>> &lockscreenOptions();
const std::vector<SettingOption<Alignment>> &placementOptions();
const std::vector<SettingOption<BlurMode>> &blurModeOptions();
const std::vector<SettingOption<NowPlayingShape>> &shapeOptions();
// The button checkboxes, top to bottom.
const std::vector<SettingOption<NotchThemeButton>> &notchButtonOptions();

// The position picker is locked while every kind of screen uses the notch
// view (it places the HUD itself).
bool placementLocked(const ThemeDisplayBehavior<NowPlayingTheme> &theme);

// The classic panel's scaling sliders.
inline constexpr double windowHeightMinimum = 20, windowHeightMaximum = 100;
inline constexpr double maxWidthMinimum = 100, maxWidthMaximum = 1000;
// Puts the panel's height and width back to their defaults by removing the
// two stored values; nothing else is touched.
void resetScaling();

} // namespace NowPlayingSettingsRules

} // namespace orvane
