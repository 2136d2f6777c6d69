#pragma once

#include "Async/Stream.h"
#include "ExternalAppSupport/ExternalSourceSupport.h"
#include "Loggable/Loggable.h"
#include "Platform/NativeOSD/NativeHUDHandler.h"

#include <QObject>

#include <memory>

namespace orvane {

// Keeps the desktop's own OSD suppressed exactly while the volume or the
// brightness events come from somewhere the desktop also sees them (the
// system, Lunar, BetterDisplay), and restores it otherwise and at quit.
class NativeHUDManager : public QObject, public Loggable<NativeHUDManager> {
    Q_OBJECT
public:
    // Follows the two source settings from now on; the first decision is
    // made at once.
    explicit NativeHUDManager(std::unique_ptr<NativeHUDHandler> handler, QObject *parent = nullptr);

    // Created on first use with the desktop's handler; lives until the end.
    static NativeHUDManager &shared();

    void hide();
    void unhide();

    // "System", "Lunar" and "BetterDisplay", by name.
    static bool isOutsideSource(const ExternalSourceSupport &source);

private:
    std::unique_ptr<NativeHUDHandler> m_hudHandler;
    Subscription m_settingsTask;
};

} // namespace orvane
