#pragma once

#include "ExternalAppSupport/ExternalSourceSupport.h"

#include <QString>
#include <QUrl>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

namespace orvane {

// Who handles the media keys and reports volume and brightness: the app
// itself (keyboard), the system, Lunar or BetterDisplay. In list order.
enum class EventMode {
    keyboard,
    system,
    lunar,
    betterDisplay
};
inline constexpr std::array<EventMode, 4> allEventModes
    = {EventMode::keyboard, EventMode::system, EventMode::lunar, EventMode::betterDisplay};

// The name in the list, untranslated ("Keyboard", "BetterDisplay").
QString description(EventMode mode);
// The explanation under the name, with **bold** as inline Markdown.
QString explanation(EventMode mode);
// The outside app's web page, when the build sets a valid one.
std::optional<QUrl> websiteURL(EventMode mode);
// The stored source of a mode, and back: a name that is none of "System",
// "Lunar" and "BetterDisplay" (the app's own included) is the keyboard.
ExternalSourceSupport source(EventMode mode);
EventMode eventMode(const ExternalSourceSupport &source);

// Which feature the form's list edits: audio (1), brightness (2) or both (3).
enum AppliesTo : std::uint8_t {
    audio = 1,
    brightness = 2,
    both = 3
};

// The audio and the brightness source, in that order.
using SourcePair = std::pair<ExternalSourceSupport, ExternalSourceSupport>;
SourcePair storedSources();

// The form's rules over the two keys "hideNativeHUDsForAudio" and
// "hideNativeHUDsForBrightness".
namespace EventModeRules {
// Both when the two sources are the same, else brightness.
AppliesTo initialAppliesTo(const SourcePair &sources);
// The brightness source's mode when brightness is included, else audio's.
EventMode selectedMode(AppliesTo appliesTo, const SourcePair &sources);
// Stores the mode's source: first the audio key, then the brightness key,
// each only when included.
void setSelectedMode(AppliesTo appliesTo, EventMode mode);
// Sync on: both, and the selected (brightness) mode written to both keys.
// Sync off: brightness alone, nothing written. Gives the new applies-to.
AppliesTo setSynced(bool on, AppliesTo appliesTo);

// What a change of the pair asks of BetterDisplay: giving it up raises the
// warning, taking it up applies its settings.
enum class BetterDisplayStep {
    none,
    warn,
    apply
};
BetterDisplayStep betterDisplayStep(const SourcePair &before, const SourcePair &after);

// Onboarding may go on from the event-mode page unless a feature intercepts
// the keyboard while that is not allowed.
bool nextEnabled(const SourcePair &sources, bool accessibilityGranted);
} // namespace EventModeRules

} // namespace orvane
