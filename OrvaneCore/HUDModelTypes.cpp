/*
 * Takes titles from coreString and turns stored integers back into enumerators, giving none for a
 * number outside the declared values.
 */
#include "OrvaneCore/HUDModelTypes.h"

#include "OrvaneCore/CoreStrings.h"

namespace orvane {

QString title(BarHUDKind kind)
{
    switch (kind) {
    case BarHUDKind::volume: return coreString("Volume");
    case BarHUDKind::brightness: return coreString("Brightness");
    case BarHUDKind::keyboardBrightness: return coreString("Keyboard Brightness");
    }
    return {};
}

QString title(ThemeOption option)
{
    return option == ThemeOption::withNotch ? coreString("With Notch") : coreString("Without Notch");
}

std::optional<LockscreenMode> lockscreenModeFromRaw(qint64 raw)
{
    // The range is checked before the cast because the enumeration is one byte wide: 256 would
    // otherwise wrap to 0 and read as automatic.
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return LockscreenMode(raw);
}

std::optional<ShowOnScreenBehavior> showOnScreenBehaviorFromRaw(qint64 raw)
{
    if (raw < 0 || raw > 2)
        return std::nullopt;
    return ShowOnScreenBehavior(raw);
}

} // namespace orvane
