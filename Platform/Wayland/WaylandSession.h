#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <functional>

namespace orvane {

// Whether the compositor at socket (as WAYLAND_DISPLAY; empty: the
// session's) offers the layer shell; false when it cannot be reached.
// One round trip on a connection of its own, before Qt starts.
bool compositorOffersLayerShell(const QString &socket = {});

// The Qt platform the app asks for in the session the environment
// describes. On a Wayland compositor with the layer shell, Wayland (whether
// or not the session says its type; X11 if Qt has no Wayland plugin). On
// one without (GNOME's) while XWayland runs, X11: only an X11 client's
// override-redirect window gets a place above the other windows there.
// Empty leaves the choice to Qt: no Wayland session, no way to show the
// HUDs at all, or the user's own QT_QPA_PLATFORM. offersLayerShell is asked
// only when the answer depends on it.
QString qtPlatformFor(const QProcessEnvironment &environment, const std::function<bool()> &offersLayerShell);

} // namespace orvane
