#pragma once

#include "Async/Stream.h"

#include <QPointF>

#include <functional>
#include <optional>

class QWidget;

namespace orvane {

namespace Mouse {
enum class Kind {
    local, // clicks in this app's windows
    global, // clicks in other apps' windows
};

// Left-button clicks. A local click yields its place in its window (origin at
// the window's bottom left) and still reaches its target. None when the
// desktop offers no such monitor, which is the case for global clicks on X11.
std::optional<Stream<QPointF>> clicks(Kind kind);
} // namespace Mouse

// Calls mouseIsInside(true) when the pointer enters view and false when it
// leaves, also while the app is not active. Lives as long as the view.
void mouseInside(QWidget *view, std::function<void(bool)> mouseIsInside);

} // namespace orvane
