#include "OrvaneCore/CoreSettings.h"

#include "OrvaneCore/Migration.h"

namespace orvane {

namespace Keys {
// An optional last argument is the key's range.
#define ORVANE_KEY(Type, fn, name, def, ...)                                                                           \
    const Key<Type> &fn()                                                                                              \
    {                                                                                                                  \
        static const Key<Type> key(name, def __VA_OPT__(, ) __VA_ARGS__);                                              \
        return key;                                                                                                    \
    }

ORVANE_KEY(PopupTransition, popupTransition, "popupTransition", PopupTransition::blurGrow)
// The step sizes and the duration have the ranges their settings' sliders offer.
ORVANE_KEY(float, granularStepSize, "granularStepSize", 1.0f / 64, ValueRange<float>{1.0f / 128, 1.0f / 16})
ORVANE_KEY(float, regularStepSize, "regularStepSize", 1.0f / 16, ValueRange<float>{0.01f, 0.1f})
ORVANE_KEY(bool, reduceTranslucency, "reduceTranslucency", false)
ORVANE_KEY(Alignment, syncedDisplayPosition, "syncedDisplayPosition", Alignment::bottom())
ORVANE_KEY(bool, syncDisplayPosition, "syncDisplayPosition", true)
ORVANE_KEY(ExternalSourceSupport, hideNativeHUDsForAudio, "hideNativeHUDsForAudio", ExternalSourceSupport::orvane())
ORVANE_KEY(ExternalSourceSupport, hideNativeHUDsForBrightness, "hideNativeHUDsForBrightness",
           ExternalSourceSupport::orvane())
ORVANE_KEY(bool, showHUDOnTouchbarScrubbing, "showHUDOnTouchbarScrubbing", true)
ORVANE_KEY(bool, ignoreDock, "ignoreDock", false)
ORVANE_KEY(bool, extendedKeyboardSupport, "extendedKeyboardSupport", true)
ORVANE_KEY(bool, nowPlayingAlwaysUseNotchScreen, "nowPlayingAlwaysUseNotchScreen", false)
ORVANE_KEY(bool, liquidGlass, "liquidGlass", true)
ORVANE_KEY(double, systemHUDVisibilityDuration, "systemHUDVisibilityDuration", 1.3, ValueRange<double>{0.5, 5.0})
ORVANE_KEY(ShowOnScreenBehavior, showOnScreenBehavior, "showOnScreenBehavior", ShowOnScreenBehavior::activeDisplay)
#undef ORVANE_KEY

const OptionalKey<QString> &lastInstalledVersion()
{
    static const OptionalKey<QString> key("lastInstalledVersion");
    return key;
}
} // namespace Keys

namespace {
// A source setting still holding the older Bool: true meant "hide", and
// where the system OSD had been left on ("hideNativeHUDs") the system kept
// the feature.
void migrateBoolSource(const Key<ExternalSourceSupport> &key)
{
    const auto old = OptionalKey<bool>(key.name()).persistent();
    if (!old)
        return;
    printMigration(key.name());
    ExternalSourceSupport source = ExternalSourceSupport::orvane();
    if (*old) {
        static const Key<bool> hideNativeHUDs("hideNativeHUDs", false);
        if (hideNativeHUDs.get())
            source = ExternalSourceSupport::system();
    }
    key.set(source);
}

// The retired "Disabled" source means the app itself now. Written back in
// every case, so the key is stored explicitly from the first launch on.
void replaceDisabledSource(const Key<ExternalSourceSupport> &key)
{
    ExternalSourceSupport source = key.get();
    if (source.name == QLatin1String("Disabled"))
        source = ExternalSourceSupport::orvane();
    key.set(source);
}
} // namespace

void migrateCoreSettings()
{
    migrateSetting(OptionalKey<bool>("volumeShowBarOnScrub"), Keys::showHUDOnTouchbarScrubbing());
    migrateSetting(OptionalKey<bool>("brightnessShowBarOnScrub"), Keys::showHUDOnTouchbarScrubbing());
    migrateBoolSource(Keys::hideNativeHUDsForBrightness());
    migrateBoolSource(Keys::hideNativeHUDsForAudio());
    replaceDisabledSource(Keys::hideNativeHUDsForAudio());
    replaceDisabledSource(Keys::hideNativeHUDsForBrightness());
}

} // namespace orvane
