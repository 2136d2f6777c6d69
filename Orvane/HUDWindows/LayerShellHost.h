#pragma once

#include "Loggable/Loggable.h"
#include "Platform/Wayland/LayerSurface.h"

#include <QObject>
#include <QPointer>

namespace orvane {

class HUDWindow;
class WaylandDisplay;

// Shows a HUD window on a Wayland compositor, where a client cannot place a
// window of its own above the others: the window never maps itself (Qt
// keeps it as a window that is not on the screen, its widgets visible to
// each other), and each repaint its views ask for is drawn offscreen into a
// picture that goes to a layer-shell surface on the window's output, at the
// window's place in its screen frame (anchored at the output's top left
// with the window's offset as margins, over any panel: the HUDs place
// themselves within the screen already). The compositor paces the frames:
// repaints asked while one is with it make one picture once it has taken
// that one. The surface takes the pointer only in the window's input shape,
// and its pointer events go to the window's widgets as Qt's own would. The
// window hiding unmaps the surface.
//
// Made before the window first shows, with the name of its screen's output
// (QScreen::name()); owned by the window.
class LayerShellHost : public QObject, public Loggable<LayerShellHost> {
    Q_OBJECT
public:
    static QString identifier() { return QStringLiteral("Windowing"); }

    LayerShellHost(HUDWindow &window, WaylandDisplay &display, QString output);

    // Whether HUD windows need a host: Qt runs on a Wayland compositor.
    static bool wanted();
    // The app's own connection to the session's compositor, made on first
    // use (its problem() says why it cannot show anything).
    static WaylandDisplay &sessionDisplay();

    void setOutput(const QString &output);
    LayerSurface &surface() { return m_surface; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A picture of the window is due: now if the compositor can take one,
    // else once it has taken the last.
    void repaintSoon();
    void present();
    void deliverPointer(const WaylandDisplay::PointerEvent &event);

    QPointer<HUDWindow> m_window;
    WaylandDisplay &m_display;
    LayerSurface m_surface;
    QString m_output;
    bool m_scheduled = false; // a present() waits in the event queue
    bool m_dirty = false; // the window changed since the last picture
    bool m_firstFrame = false; // the window showed and no frame of it reached the compositor yet
};

} // namespace orvane
