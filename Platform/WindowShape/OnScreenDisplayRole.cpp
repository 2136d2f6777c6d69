#include "Platform/WindowShape/OnScreenDisplayRole.h"

#include "Platform/Xcb/Xcb.h"

#include <QGuiApplication>
#include <QWindow>

#include <cstring>
#include <vector>

namespace orvane {

namespace {
xcb_atom_t internAtom(xcb_connection_t *c, const char *name)
{
    auto r = Xcb::reply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

void replace(xcb_connection_t *c, xcb_window_t w, const char *property, xcb_atom_t type, const std::vector<uint32_t> &values)
{
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, internAtom(c, property), type, 32, uint32_t(values.size()),
                        values.data());
}
} // namespace

void setOnScreenDisplayRole(QWindow *window)
{
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c || !window || !window->handle())
        return;
    const auto w = xcb_window_t(window->winId());
    // Most preferred first; readers take the first type they know. Qt's own
    // list (normal, KDE's "no border") goes: it would make this a normal window.
    replace(c, w, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM,
            {internAtom(c, "_KDE_NET_WM_WINDOW_TYPE_ON_SCREEN_DISPLAY"), internAtom(c, "_NET_WM_WINDOW_TYPE_NOTIFICATION")});
    // Qt merges its own states (above) into these when it maps the window.
    replace(c, w, "_NET_WM_STATE", XCB_ATOM_ATOM,
            {internAtom(c, "_NET_WM_STATE_SKIP_TASKBAR"), internAtom(c, "_NET_WM_STATE_SKIP_PAGER"),
             internAtom(c, "_NET_WM_STATE_ABOVE")});
    replace(c, w, "_COMPTON_SHADOW", XCB_ATOM_CARDINAL, {0});
    // No frame around the content: the shadow, when there is one, is the
    // HUD's own, inside the window.
    replace(c, w, "_GTK_FRAME_EXTENTS", XCB_ATOM_CARDINAL, {0, 0, 0, 0});
    xcb_flush(c);
}

} // namespace orvane
