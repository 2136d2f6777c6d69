#pragma once

class QWindow;

namespace orvane {

// Tells the desktop that a window is an on-screen display that draws its own
// shadow: typed as KDE's on-screen display, else a notification
// (_NET_WM_WINDOW_TYPE), kept off the taskbar and the pager, and excluded
// from compositor shadows, which follow a window's rectangle rather than its
// shape: picom reads _COMPTON_SHADOW, and its sample configuration leaves out
// windows that carry _GTK_FRAME_EXTENTS (a client that draws its own frame
// and shadow). An override-redirect window gets no window manager, but
// compositors and taskbars still read these. Does nothing off X11 or before
// the window has its native window; set again for every new native window.
void setOnScreenDisplayRole(QWindow *window);

} // namespace orvane
