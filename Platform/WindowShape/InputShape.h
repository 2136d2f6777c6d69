#pragma once

#include <QRegion>

class QWindow;

namespace orvane {

// Sets where a window takes the pointer, in its own coordinates, apart from
// what it shows (its mask): the X server sends a press outside this region
// to the window below. Empty: nowhere. Does nothing off X11 or before the
// window has its native window.
void setInputShape(QWindow *window, const QRegion &region);

} // namespace orvane
