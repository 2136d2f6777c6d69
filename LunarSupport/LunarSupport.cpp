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

namespace {
// Settings reach the disk a moment after a change; these steps must be there
// in order, before the next one.
void writeNow(const Key<bool> &key)
{
    key.domain().flush();
}
} // namespace

// The record goes up before the switch and down after it, so that a run
// cut short in between still leaves the record while the switch is on.
void LunarSupport::setLunarOSDHidden(bool hidden)
{
    if (hidden) {
        hidOSDRecord().set(true);
        writeNow(hidOSDRecord());
        hideOSD().set(true);
        writeNow(hideOSD());
        return;
    }
    hideOSD().set(false);
    writeNow(hideOSD());
    if (hidOSDRecord().get()) {
        hidOSDRecord().reset();
        writeNow(hidOSDRecord());
    }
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
