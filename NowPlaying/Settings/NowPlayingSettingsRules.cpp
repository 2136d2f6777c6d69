/*
 * Turns now-playing settings into what the pages show: translated texts, option lists, enabled and
 * visible states, and slider positions. The yes-or-no rules work on arguments, so the caller reads
 * the keys and passes the values in; resetScaling() is the one function that changes stored
 * settings. The option lists are built on first use and then shared by reference, so their
 * translated texts keep the language in force at that first call.
 */
#include "NowPlaying/Settings/NowPlayingSettingsRules.h"

#include "OrvaneCore/SettingsTab.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace orvane::NowPlayingSettingsRules {

// Looks the text up in the "NowPlaying" translation context; when no translation is found, Qt
// gives back the English text itself.
QString text(const char *english)
{
    return QCoreApplication::translate("NowPlaying", english);
}

// The raw value is a bit set: 1 and 2 are the single players and 3 is both together.
QString displayName(ScriptablePlayerApp app)
{
    switch (app.rawValue) {
    case 1: return text("Apple Music");
    case 2: return text("Spotify");
    case 3: return text("Apple Music, Spotify");
    default: return QString();
    }
}

const std::vector<ScriptablePlayerApp> &players()
{
    static const std::vector<ScriptablePlayerApp> all = {ScriptablePlayerApp::appleMusic, ScriptablePlayerApp::spotify};
    return all;
}

bool availableHere(ScriptablePlayerApp player)
{
    return player != ScriptablePlayerApp::appleMusic;
}

QString unavailableNote()
{
    return text("Not available on Linux");
}

// Takes the bits of unavailable players out of a copy before naming the rest. With both players
// stored, 3 becomes 2 and the caption names Spotify alone.
QString captureCaption(ScriptablePlayerApp app)
{
    // Only the players that exist here: the keys can't go to the others.
    ScriptablePlayerApp here = app;
    for (ScriptablePlayerApp player : players())
        if (!availableHere(player))
            here = withMember(here, player, false);
    return text("When enabled, Orvane will make sure the keyboard shortcuts for media are always mapped to %1 instead "
                "of the current playing app. Does not work with system-wide source.")
        .arg(displayName(here));
}

bool captureEnabled(bool accessibilityGranted, bool useScriptablePlayers)
{
    return accessibilityGranted && useScriptablePlayers;
}

// With the players as the source, exactly one of this and captureEnabled() is true; with the
// system-wide source both are false.
bool showsAccessibilityNotice(bool accessibilityGranted, bool useScriptablePlayers)
{
    return !accessibilityGranted && useScriptablePlayers;
}

// The inverse of hideDelayValue(): 2.0 s gives (2.0 - 1.0) / 0.25 = 4, and 2.1 s gives 4.4, which
// rounds to 4. Values below 1 s or above 5 s land on the end positions 0 and 16.
int hideDelayPosition(double seconds)
{
    // NaN would pass through the clamp and has no meaningful rounding, so a non-finite value is
    // replaced by the key's default. That default must be finite, or the call would never end.
    if (!std::isfinite(seconds))
        return hideDelayPosition(Keys::nowPlayingHideDelay().defaultValue());
    return int(std::lround(std::clamp((seconds - 1.0) / 0.25, 0.0, double(hideDelayLastPosition))));
}

// The clamp keeps the result within 1.0 to 5.0 s. Position 4 gives 1.0 + 0.25 * 4 = 2.0, and since
// quarters are exact in binary, hideDelayPosition() maps each result back to the same position.
double hideDelayValue(int position)
{
    return 1.0 + 0.25 * std::clamp(position, 0, hideDelayLastPosition);
}

QString hideDelayLabel(double seconds)
{
    return SettingsTabRules::hideAfterLabel(seconds);
}

const std::vector<SettingOption<MediaChangeBehavior>> &mediaChangeOptions()
{
    static const std::vector<SettingOption<MediaChangeBehavior>> options = {
        {MediaChangeBehavior::disabled, text("Never")},
        {MediaChangeBehavior::manually, text("When Manually Changing Media")},
        {MediaChangeBehavior::always, text("Always")},
    };
    return options;
}

const std::vector<SettingOption<LockscreenMode>> &lockscreenOptions()
{
    // "Always" second and "Never" last, whatever their raw values.
    static const std::vector<SettingOption<LockscreenMode>> options = {
        {LockscreenMode::automatic, text("On keypress")},
        {LockscreenMode::always, text("Always")},
        {LockscreenMode::whenPlayingMedia, text("When playing media")},
        {LockscreenMode::never, text("Never")},
    };
    return options;
}

const std::vector<SettingOption<Alignment>> &placementOptions()
{
    // The alignment names as stored, shown verbatim.
    static const std::vector<SettingOption<Alignment>> options = {
        {Alignment::topLeading(), Alignment::topLeading().rawValue()},
        {Alignment::top(), Alignment::top().rawValue()},
        {Alignment::topTrailing(), Alignment::topTrailing().rawValue()},
    };
    return options;
}

const std::vector<SettingOption<BlurMode>> &blurModeOptions()
{
    static const std::vector<SettingOption<BlurMode>> options = {
        {BlurMode::noAccentColor, text("No Accent Color")},
        {BlurMode::accentColor, text("Use Accent Color")},
        {BlurMode::accentColorFill, text("Use Accent Color and fill the whole bar")},
    };
    return options;
}

const std::vector<SettingOption<NowPlayingShape>> &shapeOptions()
{
    static const std::vector<SettingOption<NowPlayingShape>> options = {
        {NowPlayingShape::rounded, text("Rounded")},
        {NowPlayingShape::rectangle, text("Squared")},
    };
    return options;
}

const std::vector<SettingOption<NotchThemeButton>> &notchButtonOptions()
{
    static const std::vector<SettingOption<NotchThemeButton>> options = {
        {NotchThemeButton::rewind15, text("Rewind 15s")},    {NotchThemeButton::previous, text("Previous")},
        {NotchThemeButton::playPause, text("Play / Pause")}, {NotchThemeButton::next, text("Next")},
        {NotchThemeButton::forward15, text("Forward 15s")},
    };
    return options;
}

// One kind of screen on another theme is enough to keep the picker usable, because the position
// still matters there.
bool placementLocked(const ThemeDisplayBehavior<NowPlayingTheme> &theme)
{
    return theme.value(ThemeOption::withNotch) == NowPlayingTheme::notch
        && theme.value(ThemeOption::withoutNotch) == NowPlayingTheme::notch;
}

void resetScaling()
{
    Keys::nowPlayingMaxWidth().reset();
    Keys::nowPlayingWindowHeight().reset();
}

} // namespace orvane::NowPlayingSettingsRules
