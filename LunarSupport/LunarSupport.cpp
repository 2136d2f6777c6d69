#include "LunarSupport/LunarSupport.h"

#include "Loggable/Logger.h"
#include "LunarSupport/Lunar.h"

namespace orvane {

Key<bool> LunarSupport::hideOSD()
{
    return Key<bool>(QStringLiteral("hideOSD"), false, SettingsStore::domain(bundleIdentifier()));
}

Stream<LunarCommand> LunarSupport::commands()
{
    return Lunar::shared().commands();
}

void LunarSupport::restoreLunarOSD()
{
    Logger(QStringLiteral("LunarSupport"), QStringLiteral("OSD")).notice(QStringLiteral("Re-enabling lunar OSD"));
    hideOSD().set(false);
}

} // namespace orvane
