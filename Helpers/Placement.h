#pragma once

#include "OrvaneCore/Alignment.h"

#include <QRectF>

namespace orvane {

// Where a frame of size stands in an area (origin top-left) at a HUD
// position: each axis by its own part, the "Center" position by its guide at
// 0.8 of the height.
QRectF placedRect(const QSizeF &area, const QSizeF &size, Alignment alignment);

} // namespace orvane
