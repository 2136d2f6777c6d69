/*
 * Probes a compositor for the layer shell over a short-lived connection, and chooses Qt's platform
 * string from the environment, running the probe it is given only when that decides the result.
 */
#include "Platform/Wayland/WaylandSession.h"

#include "wlr-layer-shell-unstable-v1-client.h"

#include <wayland-client.h>

#include <cstring>

namespace orvane {

bool compositorOffersLayerShell(const QString &socket)
{
    wl_display *display = wl_display_connect(socket.isEmpty() ? nullptr : socket.toLocal8Bit().constData());
    if (!display)
        return false;
    bool offered = false;
    static const wl_registry_listener listener
        = {[](void *data, wl_registry *, uint32_t, const char *interface, uint32_t) {
               if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0)
                   *static_cast<bool *>(data) = true;
           },
           [](void *, wl_registry *, uint32_t) {}};
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &offered);
    // The listener writes to a local, so its events must be handled before this function returns;
    // the round trip sees to that.
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return answered && offered;
}

QString qtPlatformFor(const QProcessEnvironment &environment, const std::function<bool()> &offersLayerShell)
{
    // A variable set to nothing counts as unset. With WAYLAND_DISPLAY and DISPLAY set and no layer
    // shell, the answer is xcb.
    const auto has = [&](const char *name) { return !environment.value(QLatin1String(name)).isEmpty(); };
    if (has("QT_QPA_PLATFORM") || !has("WAYLAND_DISPLAY"))
        return {};
    if (offersLayerShell())
        return QStringLiteral("wayland;xcb");
    return has("DISPLAY") ? QStringLiteral("xcb") : QString();
}

} // namespace orvane
