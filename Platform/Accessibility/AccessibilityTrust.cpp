#include "Platform/Accessibility/AccessibilityTrust.h"

#include <xcb/xcb.h>

namespace orvane {

AccessibilityTrust &AccessibilityTrust::system()
{
    static X11InterceptTrust trust;
    return trust;
}

bool X11InterceptTrust::isTrusted(bool prompt)
{
    if (prompt)
        m_refused = false;
    if (m_refused)
        return false;
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    const bool reachable = !xcb_connection_has_error(c);
    xcb_disconnect(c);
    // A Wayland session with no X server: the keys come from the
    // compositor's bindings (`orvane --key`), which nothing can refuse.
    return reachable || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void X11InterceptTrust::reportInterceptFailure()
{
    m_refused = true;
    m_notices.send(QString::fromLatin1(changeNotice));
}

} // namespace orvane
