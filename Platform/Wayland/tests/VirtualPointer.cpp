/*
 * Connects to the compositor as a separate client, binds its virtual pointer manager and sends
 * pointer events through it. The constructor stops at the first thing it cannot get and leaves the
 * later members null, which isUsable() reports and the destructor allows for. moveTo() and click()
 * make no such check, so isUsable() must be asked first.
 */
#include "Platform/Wayland/tests/VirtualPointer.h"

#include "wlr-virtual-pointer-unstable-v1-client.h"

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <cstring>

namespace orvane::test {

VirtualPointer::VirtualPointer(const QString &socket, QSize layout) : m_layout(layout)
{
    m_display = wl_display_connect(socket.toLocal8Bit().constData());
    if (!m_display)
        return;
    wl_registry *registry = wl_display_get_registry(m_display);
    // Static because libwayland keeps the pointer to the listener and does not copy it.
    static const wl_registry_listener listener
        = {[](void *data, wl_registry *r, uint32_t name, const char *interface, uint32_t) {
               if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
                   static_cast<VirtualPointer *>(data)->m_manager = static_cast<zwlr_virtual_pointer_manager_v1 *>(
                       wl_registry_bind(r, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
           },
           [](void *, wl_registry *, uint32_t) {}};
    wl_registry_add_listener(registry, &listener, this);
    // The registry's globals arrive during this round trip, so m_manager is settled before it is
    // tested below.
    wl_display_roundtrip(m_display);
    wl_registry_destroy(registry);
    if (m_manager)
        m_pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(m_manager, nullptr);
    wl_display_roundtrip(m_display);
}

VirtualPointer::~VirtualPointer()
{
    // The proxies belong to the connection and have to go before it does.
    if (m_pointer)
        zwlr_virtual_pointer_v1_destroy(m_pointer);
    if (m_manager)
        zwlr_virtual_pointer_manager_v1_destroy(m_manager);
    if (m_display)
        wl_display_disconnect(m_display);
}

void VirtualPointer::moveTo(QPoint point)
{
    // The position is sent with the layout's size as its extent: 1842 of 2304 across. The time is
    // a mere counter that goes up with each event.
    zwlr_virtual_pointer_v1_motion_absolute(m_pointer, m_time++, uint32_t(point.x()), uint32_t(point.y()),
                                            uint32_t(m_layout.width()), uint32_t(m_layout.height()));
    zwlr_virtual_pointer_v1_frame(m_pointer);
    wl_display_roundtrip(m_display);
}

void VirtualPointer::click()
{
    for (const uint32_t state : {WL_POINTER_BUTTON_STATE_PRESSED, WL_POINTER_BUTTON_STATE_RELEASED}) {
        zwlr_virtual_pointer_v1_button(m_pointer, m_time++, BTN_LEFT, state);
        zwlr_virtual_pointer_v1_frame(m_pointer);
    }
    wl_display_roundtrip(m_display);
}

} // namespace orvane::test
