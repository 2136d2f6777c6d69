#pragma once

#include "Loggable/Loggable.h"
#include "Platform/DesktopSettings/DesktopSettingsChanges.h"
#include "Platform/KeySource/MediaKey.h"

#include <memory>
#include <vector>

namespace orvane {

// Asks the desktop's own daemon to let go of media keys before Orvane grabs
// them, through the desktop's settings: MATE's and GNOME's media-keys
// bindings are emptied, Xfce's pulseaudio panel plugin and power manager stop
// handling the keys. What was changed is recorded (DesktopSettingsChanges),
// so every binding comes back when the keys are let go, at quit, and at the
// next start after a crash.
//
// A key let go of goes back to the desktop on the next turn of the event
// loop, unless it is taken again first: a tap that restarts (stop, then
// start) leaves the desktop's settings, and its daemon's grabs, alone.
class DesktopKeyHandover : public Loggable<DesktopKeyHandover> {
public:
    static QString identifier() { return QStringLiteral("KeyHandover"); }

    DesktopKeyHandover(Desktop desktop, DesktopSettings &settings, Key<QString> record = DesktopKeyHandover::record());
    ~DesktopKeyHandover();
    DesktopKeyHandover(const DesktopKeyHandover &) = delete;
    DesktopKeyHandover &operator=(const DesktopKeyHandover &) = delete;

    // True when the desktop was told just now: its daemon lets go a moment
    // later.
    bool release(MediaKey keys);
    // Gives back the bindings of the keys that left, on the next turn of
    // the event loop; a setting that also binds a key still kept, or taken
    // again meanwhile, stays released.
    void giveBack(MediaKey left, MediaKey kept = {});
    // At once, everything.
    void giveBackAll();

    // The desktop the keys are held from now; none while none are.
    Desktop handedOverFrom() const { return m_changes.changedDesktop(); }

    // What the desktop's settings should say while Orvane holds these keys.
    static std::vector<DesktopChange> releases(Desktop desktop, DesktopSettings &settings, MediaKey keys);

    // The desktop to take the keys over from: none in a Wayland session,
    // where X11 grabs see only the keys of X clients' windows and the
    // desktop must keep its own.
    static Desktop desktopToTakeKeysFrom(const QProcessEnvironment &environment);

    // "desktopKeysHandedOverByOrvane" in the app's domain.
    static Key<QString> record();
    // This session's desktop and its own settings tools.
    static DesktopKeyHandover &system();

private:
    void givePendingBack();

    Desktop m_desktop;
    DesktopSettings &m_settings;
    DesktopSettingsChanges m_changes;
    MediaKey m_held; // the keys taken and not let go of since
    MediaKey m_leaving; // let go of, given back on the next turn
    std::shared_ptr<DesktopKeyHandover *> m_self = std::make_shared<DesktopKeyHandover *>(this);
};

} // namespace orvane
