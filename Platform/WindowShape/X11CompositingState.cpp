/*
 * Finds out whether the compositing manager's selection has an owner and publishes that as a flag.
 * The constructor subscribes to owner changes, installs the event filter and then reads the
 * present owner; from there on nativeEventFilter() passes each change to setActive(). If a step
 * before the read fails, the flag stays false.
 */
#include "Platform/WindowShape/X11CompositingState.h"

#include "Platform/Xcb/Xcb.h"

#include <QGuiApplication>

#include <xcb/xfixes.h>

namespace orvane {

namespace {
// Null without a QGuiApplication or on a platform other than X11.
xcb_connection_t *qtConnection()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    auto *x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The X screen Qt opened: the one $DISPLAY names.
int defaultScreenNumber()
{
    // Stays 0 when the display name cannot be parsed.
    int screen = 0;
    char *host = nullptr;
    int display = 0;
    if (xcb_parse_display(nullptr, &host, &display, &screen))
        std::free(host);
    return screen;
}

xcb_window_t rootOf(xcb_connection_t *c, int screen)
{
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Steps along the list of screens: screen 1 takes one step. A number past the end leaves the
    // iterator empty and gives no window.
    for (; it.rem && screen > 0; --screen)
        xcb_screen_next(&it);
    return it.rem ? it.data->root : xcb_window_t(XCB_WINDOW_NONE);
}
} // namespace

X11CompositingState::X11CompositingState()
{
    xcb_connection_t *c = qtConnection();
    if (!c)
        return;
    const int screen = defaultScreenNumber();
    const xcb_window_t root = rootOf(c, screen);
    // Screen 0 gives _NET_WM_CM_S0.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    auto atom = Xcb::reply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, name.size(), name.constData()), nullptr));
    if (!atom || root == XCB_WINDOW_NONE)
        return;
    m_selection = atom->atom;

    // Watched first, then read: an owner that comes in between is not missed.
    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (xfixes && xfixes->present) {
        // XFixes wants the client to state its version before any other request. Only the exchange
        // matters, so the reply is freed unread.
        std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
        xcb_xfixes_select_selection_input(c, root, m_selection,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                              | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                              | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        // The server assigns the extension's first event number, so the type has to be worked out
        // at run time.
        m_selectionNotifyType = xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY;
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    auto owner = Xcb::reply(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_selection), nullptr));
    m_active = owner && owner->owner != XCB_WINDOW_NONE;
}

X11CompositingState::~X11CompositingState()
{
    // The type is set only where the filter was installed. The application may already be gone by
    // now, and then there is nothing to remove it from.
    if (m_selectionNotifyType && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11CompositingState::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks events sent by another client and is not part of the type.
    if ((event->response_type & 0x7f) != m_selectionNotifyType)
        return false;
    const auto *notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event);
    if (notify->selection == m_selection)
        setActive(notify->owner != XCB_WINDOW_NONE);
    return false; // Qt's clipboard watches selections too
}

void X11CompositingState::setActive(bool active)
{
    // One manager taking over from another leaves the flag as it was, so subscribers are not told
    // the same value twice.
    if (active != m_active.get())
        m_active = active;
}

} // namespace orvane
