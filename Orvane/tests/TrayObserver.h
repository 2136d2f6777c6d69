/*
 * Looks at the desktop through an X connection of its own, so tests see what the server holds and
 * not what the app's toolkit believes. The queries walk the window tree from the root and pick
 * windows by depth, map state and WM_CLASS; clicks go in through the XTEST extension. Nothing is
 * cached: each call asks the server again and waits for the replies, so a result describes only
 * the moment of the call.
 */
#pragma once

#include "XcbReply.h"

#include <QPoint>
#include <QRect>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace orvane::test {

// What the tray and its menu look like to another X client.
class TrayObserver {
public:
    // A null display name makes xcb use the DISPLAY environment variable.
    TrayObserver() : c(xcb_connect(nullptr, nullptr)) {}
    ~TrayObserver() { xcb_disconnect(c); }

    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

    // A running tray owns the selection named for its screen, here screen 0. With no owner the
    // server answers XCB_NONE.
    bool trayRuns() const
    {
        Reply owner(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom("_NET_SYSTEM_TRAY_S0")), nullptr));
        return owner && owner->owner != XCB_NONE;
    }

    // The centre, in root coordinates, of a viewable window of the app that
    // sits inside another window (the tray), if one does.
    std::optional<QPoint> dockedIcon() const
    {
        std::optional<QPoint> found;
        visit(root(), 0, [&](xcb_window_t w, int depth) {
            // The root is depth 0 and its direct children are depth 1, so a window inside another
            // starts at 2. The walk can't be cut short, so testing found keeps the first match.
            if (found || depth < 2 || !viewable(w) || !ofOrvane(w))
                return;
            Reply geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
            // Geometry is relative to the parent window, so the origin is translated to the root.
            // An icon 22 by 22 with its origin at (1000, 4) gives (1011, 15).
            Reply at(xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root(), 0, 0), nullptr));
            if (geometry && at && geometry->width > 1)
                found = QPoint(at->dst_x + geometry->width / 2, at->dst_y + geometry->height / 2);
        });
        return found;
    }

    // Where the app's viewable override-redirect windows (its menus and
    // HUDs) are.
    std::vector<QRect> popups() const
    {
        std::vector<QRect> found;
        visit(root(), 0, [&](xcb_window_t w, int depth) {
            // Only direct children of the root count, and for them x and y are already root
            // coordinates, so no translation is needed.
            if (depth != 1 || !viewable(w) || !ofOrvane(w))
                return;
            Reply attrs(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
            Reply geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
            if (attrs && geometry && attrs->override_redirect)
                found.emplace_back(geometry->x, geometry->y, geometry->width, geometry->height);
        });
        return found;
    }

    void click(const QPoint &p) const
    {
        // The pointer moves first because a faked button event carries no position and lands
        // wherever the pointer is. Detail 0 makes the motion absolute.
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root(), qint16(p.x()), qint16(p.y()), 0);
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        // Asking for the focus is a round trip: it flushes the queued events and returns only once
        // the server has processed them. The reply itself is unused, but the caller must free it.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

private:
    xcb_atom_t atom(const char *name) const
    {
        Reply a(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr));
        return a ? a->atom : XCB_NONE;
    }
    bool viewable(xcb_window_t w) const
    {
        Reply attrs(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
        return attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    bool ofOrvane(xcb_window_t w) const
    {
        // The length limit counts 32-bit units, so 64 allows 256 bytes.
        Reply cls(xcb_get_property_reply(c, xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr));
        if (!cls)
            return false;
        // WM_CLASS holds two null-terminated strings. Passing the length keeps both, so the search
        // covers instance and class name.
        const QByteArray value(static_cast<const char *>(xcb_get_property_value(cls.p)),
                               xcb_get_property_value_length(cls.p));
        return value.toLower().contains("orvane");
    }
    // Visits a window before its children. A window can vanish during the walk; its tree query
    // then gives no reply and the branch is skipped. The children array lies inside the reply,
    // which must stay alive through the recursion.
    template <class F>
    void visit(xcb_window_t w, int depth, const F &f) const
    {
        f(w, depth);
        Reply tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
        if (!tree)
            return;
        const xcb_window_t *children = xcb_query_tree_children(tree.p);
        for (int i = 0; i < xcb_query_tree_children_length(tree.p); ++i)
            visit(children[i], depth + 1, f);
    }

    xcb_connection_t *c;
};

} // namespace orvane::test
