#pragma once

#include "Loggable/Loggable.h"
#include "Platform/DesktopSettings/DesktopSettingsChanges.h"
#include "Platform/NativeOSD/NativeHUDHandler.h"

namespace orvane {

// The Linux handler: turns the desktop's own volume pop-up off through the
// desktop's settings, and gives them back. MATE: the media-keys plugin's
// "enable-osd"; KDE Plasma: plasma-pa's volume and mute OSD in plasmaparc;
// Xfce: the pulseaudio panel plugin's notifications. GNOME Shell draws its
// OSD itself with no setting to turn it off, so there this only says so.
// What was changed is recorded (DesktopSettingsChanges): unhide() gives it
// back, also in the next run after a crash.
class DesktopOSDHandler final : public NativeHUDHandler, public Loggable<DesktopOSDHandler> {
public:
    static QString identifier() { return QStringLiteral("NativeOSD"); }

    DesktopOSDHandler(Desktop desktop, DesktopSettings &settings, Key<QString> record = DesktopOSDHandler::record());

    void hide() override;
    void unhide() override;

    // What the desktop's settings say while its pop-up is off.
    static std::vector<DesktopChange> osdOff(Desktop desktop, DesktopSettings &settings);
    // "desktopOSDHiddenByOrvane" in the app's domain.
    static Key<QString> record();
    // This session's desktop through its own settings tools.
    static std::unique_ptr<DesktopOSDHandler> system();

private:
    Desktop m_desktop;
    DesktopSettings &m_settings;
    DesktopSettingsChanges m_changes;
};

} // namespace orvane
