/*
 * Scales a region to device pixels and sets it as the window's X11 input shape over Qt's own
 * connection.
 */
#include "Platform/WindowShape/InputShape.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cmath>
#include <vector>

namespace orvane {

void setInputShape(QWindow *window, const QRegion &region)
{
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c || !window || !window->handle())
        return;
    // The region is in Qt's device-independent pixels; the server's are the device's.
    const double ratio = window->devicePixelRatio();
    std::vector<xcb_rectangle_t> rects;
    for (const QRect &r : region) {
        // Rounded outwards so that no edge pixel is lost: at a ratio of 1.5, x = 1 with width 3
        // starts at floor(1.5) = 1 and ends at ceil(6) = 6, a width of 5.
        const int x = int(std::floor(r.x() * ratio)), y = int(std::floor(r.y() * ratio));
        rects.push_back({int16_t(x), int16_t(y), uint16_t(std::ceil((r.x() + r.width()) * ratio) - x),
                         uint16_t(std::ceil((r.y() + r.height()) * ratio) - y)});
    }
    // SET replaces the former input shape, so regions do not add up over calls.
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                         xcb_window_t(window->winId()), 0, 0, uint32_t(rects.size()), rects.data());
    xcb_flush(c);
}

} // namespace orvane
