/*
 * Ties each media-key mode to its texts, web page and stored source, and holds the form's rules
 * over the two stored source keys. A mode is not stored itself: source() turns it into the
 * ExternalSourceSupport that is, and eventMode() finds the mode again by the source's name. Most
 * of the rules work on a SourcePair handed in, so they can be followed without the settings;
 * setSelectedMode writes the keys, and setSynced reads the stored pair before it writes.
 */
#include "Orvane/Settings/EventMode.h"

#include "Orvane/Settings/PageParts.h"
#include "OrvaneCore/CoreSettings.h"

#include <QCoreApplication>

#ifndef ORVANE_LUNAR_URL
#define ORVANE_LUNAR_URL ""
#endif
#ifndef ORVANE_BETTERDISPLAY_URL
#define ORVANE_BETTERDISPLAY_URL ""
#endif

namespace orvane {

QString description(EventMode mode)
{
    switch (mode) {
    case EventMode::keyboard: return QStringLiteral("Keyboard");
    case EventMode::system: return QStringLiteral("System");
    case EventMode::lunar: return QStringLiteral("Lunar");
    case EventMode::betterDisplay: return QStringLiteral("BetterDisplay");
    }
    // The switch has no default, so a compiler that warns about unhandled enumerators can point
    // out a mode added to the enum only. This return serves a value outside the four.
    return {};
}

QString explanation(EventMode mode)
{
    switch (mode) {
    case EventMode::keyboard:
        return QCoreApplication::translate(
            "Orvane",
            "Orvane observes the media keys on your keyboard, in order to determine when a key gets pressed. "
            "**This is the most reliable and recommended method.** Orvane only listens to the required keys, "
            "and does not store a history of your keypresses.");
    case EventMode::system:
        return QCoreApplication::translate(
            "Orvane",
            "The desktop handles the keys and Orvane follows the changes it makes (the sound server's volume, "
            "the backlight). This method does not need Orvane to grab the keys, but loses a few theme-related "
            "features. Choose this option if another program must keep the media keys.");
    case EventMode::lunar:
        return QCoreApplication::translate(
            "Orvane",
            "Lunar notifies Orvane when brightness or volume has changed. In addition, Lunar also provides "
            "data for its proprietary features, such as sub-zero dimming.");
    case EventMode::betterDisplay:
        return QCoreApplication::translate(
            "Orvane",
            "BetterDisplay notifies Orvane when brightness or volume has changed. In addition, BetterDisplay "
            "provides data for its proprietary features, such as software dimming, brightness upscaling and "
            "custom shortcuts. Requires v2.2.0 or newer and Pro license.");
    }
    return {};
}

std::optional<QUrl> websiteURL(EventMode mode)
{
    switch (mode) {
    case EventMode::lunar: return configuredURL(ORVANE_LUNAR_URL);
    case EventMode::betterDisplay: return configuredURL(ORVANE_BETTERDISPLAY_URL);
    case EventMode::keyboard:
    // These two modes have no outside app, hence no page.
    case EventMode::system: return std::nullopt;
    }
    return std::nullopt;
}

ExternalSourceSupport source(EventMode mode)
{
    switch (mode) {
    case EventMode::keyboard: return ExternalSourceSupport::orvane();
    case EventMode::system: return ExternalSourceSupport::system();
    case EventMode::lunar: return ExternalSourceSupport::lunar();
    case EventMode::betterDisplay: return ExternalSourceSupport::betterDisplay();
    }
    return ExternalSourceSupport::orvane();
}

EventMode eventMode(const ExternalSourceSupport &source)
{
    // Keyboard is left out of the list because it is the fallback below. Only names are compared.
    // The call is written orvane::source because the parameter hides the function.
    for (EventMode mode : {EventMode::system, EventMode::lunar, EventMode::betterDisplay})
        if (source.name == orvane::source(mode).name)
            return mode;
    return EventMode::keyboard;
}

SourcePair storedSources()
{
    return {Keys::hideNativeHUDsForAudio().get(), Keys::hideNativeHUDsForBrightness().get()};
}

namespace EventModeRules {

AppliesTo initialAppliesTo(const SourcePair &sources)
{
    // For example, audio on system and brightness on keyboard gives brightness, so the form opens
    // on the keyboard mode.
    return sources.first.name == sources.second.name ? AppliesTo::both : AppliesTo::brightness;
}

EventMode selectedMode(AppliesTo appliesTo, const SourcePair &sources)
{
    // A bit test: both is 3 and 3 & 2 is 2, so brightness decides; audio is 1 and 1 & 2 is 0, so
    // the first source does.
    return eventMode((appliesTo & AppliesTo::brightness) ? sources.second : sources.first);
}

void setSelectedMode(AppliesTo appliesTo, EventMode mode)
{
    const ExternalSourceSupport chosen = source(mode);
    if (appliesTo & AppliesTo::audio)
        Keys::hideNativeHUDsForAudio().set(chosen);
    if (appliesTo & AppliesTo::brightness)
        Keys::hideNativeHUDsForBrightness().set(chosen);
}

AppliesTo setSynced(bool on, AppliesTo appliesTo)
{
    if (!on)
        return AppliesTo::brightness;
    // With both, the brightness source decides, so audio's former source is overwritten: audio on
    // system and brightness on keyboard ends with keyboard in both keys.
    setSelectedMode(AppliesTo::both, selectedMode(AppliesTo::both, storedSources()));
    return AppliesTo::both;
}

BetterDisplayStep betterDisplayStep(const SourcePair &before, const SourcePair &after)
{
    const QString name = ExternalSourceSupport::betterDisplay().name;
    // One half of the pair is enough to count as in use. Moving BetterDisplay from audio to
    // brightness in one change therefore gives none, and dropping it from one feature while the
    // other keeps it raises no warning.
    auto holds = [&name](const SourcePair &pair) { return pair.first.name == name || pair.second.name == name; };
    if (holds(before) && !holds(after))
        return BetterDisplayStep::warn;
    if (!holds(before) && holds(after))
        return BetterDisplayStep::apply;
    return BetterDisplayStep::none;
}

bool nextEnabled(const SourcePair &sources, bool accessibilityGranted)
{
    const QString own = ExternalSourceSupport::orvane().name;
    // One feature on the app's own source is enough to need the permission, whatever the other one
    // uses.
    if (sources.first.name == own || sources.second.name == own)
        return accessibilityGranted;
    return true;
}

} // namespace EventModeRules

} // namespace orvane
