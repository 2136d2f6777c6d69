/*
 * Defines the app's own stored settings as shared key objects and moves values from older key
 * names to the current one.
 */
#include "Orvane/Settings/AppSettings.h"

#include "OrvaneCore/Migration.h"

namespace orvane::Keys {

// An optional last argument is the key's range.
#define ORVANE_KEY(Type, fn, name, def, ...)                                                                           \
    const Key<Type> &fn()                                                                                              \
    {                                                                                                                  \
        static const Key<Type> key(name, def __VA_OPT__(, ) __VA_ARGS__);                                              \
        return key;                                                                                                    \
    }

// Each accessor builds its key on the first call and then returns the same object, so a key can be
// used from other static setup. The quoted name is what identifies the stored value: changing it
// would make existing choices fall back to the default.
ORVANE_KEY(bool, showMenuBarIcon, "showMenuBarIcon", true)
ORVANE_KEY(bool, hasLaunchedBefore, "hasLaunchedBefore", false)
ORVANE_KEY(SettingsSection, settingsTabSelection, "settingsTabSelection", SettingsSection::general)
ORVANE_KEY(StyleSettingsKind, styleTabSelection, "styleTabSelection", StyleSettingsKind::systemHUD)
#undef ORVANE_KEY

} // namespace orvane::Keys

namespace orvane {

void migrateVisibleModeSettings()
{
    const Key<LockscreenMode> &mode = Keys::compactHUDVisibilityMode();
    // The list order decides conflicts: if the volume key holds never and the keyboard key holds
    // always, always is kept.
    for (const char *old : {"volumeVisibleMode", "brightnessVisibleMode", "keyboardBrightnessVisibleMode"})
        migrateSetting(OptionalKey<LockscreenMode>(QString::fromLatin1(old)), mode);
    // These two are removed without being read, so no value carries over.
    SettingsStore::standard().removeValue(QStringLiteral("volumeExternalAppCompatibilityMode"));
    SettingsStore::standard().removeValue(QStringLiteral("brightnessExternalAppCompatibilityMode"));
}

} // namespace orvane
