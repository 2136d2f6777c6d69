#pragma once

#include <QString>

#include <functional>
#include <optional>

struct xcb_connection_t;

namespace orvane {

// The process of the X server's active window: the root window's
// _NET_ACTIVE_WINDOW (kept by the window manager), and that window's
// _NET_WM_PID. Asked afresh at every call, on a connection of its own made
// on first use (and again after it broke). None without an X server, an
// active window or its pid.
class X11ActiveWindow {
public:
    X11ActiveWindow() = default;
    ~X11ActiveWindow();
    X11ActiveWindow(const X11ActiveWindow &) = delete;
    X11ActiveWindow &operator=(const X11ActiveWindow &) = delete;

    std::optional<qint64> pid();

private:
    bool connect();

    xcb_connection_t *m_connection = nullptr;
    quint32 m_root = 0;
    quint32 m_activeWindowAtom = 0;
    quint32 m_pidAtom = 0;
};

// The desktop entry id of a running process: the entry its launcher named
// for it (GIO_LAUNCHED_DESKTOP_FILE, when GIO_LAUNCHED_DESKTOP_FILE_PID is
// this process), else an entry named after its executable; empty when
// neither is found. locate finds an entry by id (DesktopEntry::locate).
QString desktopEntryIdOfProcess(qint64 pid, const std::function<QString(const QString &)> &locate = {});

} // namespace orvane
