#include "Platform/NativeOSD/DesktopOSDHandler.h"

namespace orvane {

void DesktopOSDHandler::hide()
{
    logger().notice(QStringLiteral("Would stop the system OSD process; the desktop's own OSD is part of its shell, "
                                   "so nothing is signalled"));
}

void DesktopOSDHandler::unhide()
{
    logger().notice(
        QStringLiteral("Would end the stopped system OSD process so that it restarts; nothing is signalled"));
}

} // namespace orvane
