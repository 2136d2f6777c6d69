#pragma once

#include <QIcon>

namespace orvane {

// The app's icon: the desktop's icon theme's, where it has one (an installed
// app puts its own there), else the one compiled in. Never null.
QIcon appIcon();

} // namespace orvane
