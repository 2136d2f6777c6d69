/*
 * Answers for a main screen and a built-in panel from the screens a test supplies.
 */
#include "Platform/Screens/tests/FakeScreenProvider.h"

namespace orvane {

std::optional<ScreenInfo> FakeScreenProvider::mainScreen() const
{
    if (!m_main)
        return std::nullopt;
    // A main id that matches no screen gives nothing, like no id.
    return screen(*m_main);
}

bool FakeScreenProvider::isBuiltin(DisplayID display) const
{
    const auto s = screen(display);
    return s && s->builtIn;
}

ScreenInfo FakeScreenProvider::makeScreen(DisplayID id, QRectF frame, bool builtIn)
{
    ScreenInfo s;
    s.displayID = id;
    s.frame = frame;
    s.visibleFrame = frame;
    s.builtIn = builtIn;
    // Names follow the flag, so isBuiltinConnector agrees with it.
    s.name = builtIn ? QStringLiteral("eDP-1") : QStringLiteral("HDMI-%1").arg(id);
    return s;
}

} // namespace orvane
