#pragma once

#include "Loggable/Loggable.h"
#include "Platform/NativeOSD/NativeHUDHandler.h"

namespace orvane {

// The Linux handler. A desktop's own OSD lives inside its shell (GNOME Shell,
// Plasma), not in a process of its own that could be frozen and ended, so
// this handler signals nothing and only logs what it would do.
class DesktopOSDHandler final : public NativeHUDHandler, public Loggable<DesktopOSDHandler> {
public:
    static QString identifier() { return QStringLiteral("NativeOSD"); }

    void hide() override;
    void unhide() override;
};

} // namespace orvane
