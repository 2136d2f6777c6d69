#pragma once

#include "Async/Stream.h"
#include "LunarSupport/LunarCommand.h"
#include "Platform/Settings/Key.h"

#include <QString>

namespace orvane {

// The Lunar integration as the rest of the app sees it.
struct LunarSupport {
    // Lunar's bundle identifier and the name of its settings domain.
    static QString bundleIdentifier() { return QStringLiteral("fyi.lunar.Lunar"); }

    // Lunar's own switch for its on-screen display, in its own domain.
    static Key<bool> hideOSD();
    // Our own record, in the app's domain, that this app turned "hideOSD" on
    // and has not turned it off since: a run that ends without its quit
    // path (killed, say) leaves it behind for the next start.
    static Key<bool> hidOSDRecord();
    // Hides or shows Lunar's OSD, keeping the record.
    static void setLunarOSDHidden(bool hidden);

    // A command stream of its own for the caller, from the shared connection.
    static Stream<LunarCommand> commands();

    // At quit: Lunar shows its OSD again, whether or not it was ever used.
    static void restoreLunarOSD();
    // At start: shows Lunar's OSD again if the last run hid it and ended
    // without giving it back. An OSD the user hid in Lunar is left alone.
    static void restoreAfterUncleanExit();
};

} // namespace orvane
