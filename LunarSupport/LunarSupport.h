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

    // A command stream of its own for the caller, from the shared connection.
    static Stream<LunarCommand> commands();

    // At quit: Lunar shows its OSD again, whether or not it was ever used.
    static void restoreLunarOSD();
};

} // namespace orvane
