#pragma once

#include "ExternalAppSupport/ExternalSourceSupport.h"
#include "OrvaneCore/Alignment.h"
#include "OrvaneCore/HUDModelTypes.h"
#include "OrvaneCore/PopupTransition.h"
#include "Platform/Settings/Key.h"

namespace orvane {

// The settings several subsystems share. Each key is made once per process,
// on first use, which registers its default.
namespace Keys {
const Key<PopupTransition> &popupTransition();
const Key<float> &granularStepSize();
const Key<float> &regularStepSize();
const Key<bool> &reduceTranslucency();
const Key<Alignment> &syncedDisplayPosition();
const Key<bool> &syncDisplayPosition();
const Key<ExternalSourceSupport> &hideNativeHUDsForAudio();
const Key<ExternalSourceSupport> &hideNativeHUDsForBrightness();
const Key<bool> &showHUDOnTouchbarScrubbing();
const Key<bool> &ignoreDock();
const Key<bool> &extendedKeyboardSupport();
const OptionalKey<QString> &lastInstalledVersion();
const Key<bool> &nowPlayingAlwaysUseNotchScreen();
const Key<bool> &liquidGlass();
const Key<double> &systemHUDVisibilityDuration(); // seconds
const Key<ShowOnScreenBehavior> &showOnScreenBehavior();
} // namespace Keys

// The core's start-up migration; run once per launch before any window.
void migrateCoreSettings();

} // namespace orvane
