#include "LunarSupport/LunarSupport.h"

#include "Loggable/Logger.h"
#include "LunarSupport/Lunar.h"

namespace orvane {

Key<bool> LunarSupport::hideOSD()
{
    return Key<bool>(QStringLiteral("hideOSD"), false, SettingsStore::domain(bundleIdentifier()));
}

Key<bool> LunarSupport::hidOSDRecord()
{
    return Key<bool>(QStringLiteral("lunarOSDHiddenByOrvane"), false);
}

// The record goes up before the switch and down after it, so that a run
// cut short in between still leaves the record while the switch is on.
void LunarSupport::setLunarOSDHidden(bool hidden)
{
    if (hidden) {
        hidOSDRecord().set(true);
        hideOSD().set(true);
        return;
    }
    hideOSD().set(false);
    if (hidOSDRecord().get())
        hidOSDRecord().reset();
}

Stream<LunarCommand> LunarSupport::commands()
{
    return Lunar::shared().commands();
}

namespace {
Logger osdLogger()
{
    return Logger(QStringLiteral("LunarSupport"), QStringLiteral("OSD"));
}
} // namespace

void LunarSupport::restoreLunarOSD()
{
    osdLogger().notice(QStringLiteral("Re-enabling lunar OSD"));
    setLunarOSDHidden(false);
}

void LunarSupport::restoreAfterUncleanExit()
{
    // Opens Lunar's domain now, so that an exit hook finds it made.
    hideOSD();
    if (!hidOSDRecord().get())
        return;
    osdLogger().notice(QStringLiteral("The last run ended with lunar OSD hidden"));
    restoreLunarOSD();
}

} // namespace orvane
