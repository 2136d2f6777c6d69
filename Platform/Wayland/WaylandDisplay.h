#pragma once

#include "Loggable/Loggable.h"

#include <QObject>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

struct wl_compositor;
struct wl_display;
struct wl_output;
struct wl_shm;
struct wl_surface;
struct zwlr_layer_shell_v1;

class QSocketNotifier;

namespace orvane {

// A Wayland connection of our own, beside Qt's: the compositor's globals
// that layer-shell surfaces need (wl_compositor, wl_shm,
// zwlr_layer_shell_v1) and its outputs by name, the names that QScreen::name()
// gives (wl_output's own name, or xdg-output's where the compositor's
// wl_output is older). Its events are read on the Qt event loop of the thread
// that made it. Outputs that come and go later are followed.
//
// A connection that fails, or a compositor without the layer shell, is
// reported by problem() and logged once; nothing else happens then.
class WaylandDisplay : public QObject, public Loggable<WaylandDisplay> {
    Q_OBJECT
public:
    // socket: as WAYLAND_DISPLAY (a name in XDG_RUNTIME_DIR or an absolute
    // path); empty: the session's, from WAYLAND_DISPLAY.
    explicit WaylandDisplay(const QString &socket = {}, QObject *parent = nullptr);
    ~WaylandDisplay() override;

    // Empty when connected with a layer shell; else why not.
    QString problem() const { return m_problem; }
    bool isUsable() const { return m_problem.isEmpty(); }

    struct Output {
        wl_output *output = nullptr;
        quint32 globalName = 0;
        QString name;
        QRect geometry; // in the compositor's layout, where it said
    };
    QStringList outputNames() const;
    // Null when no output has the name.
    wl_output *output(const QString &name) const;

    wl_display *display() const { return m_display; }
    wl_compositor *compositor() const { return m_compositor; }
    wl_shm *shm() const { return m_shm; }
    zwlr_layer_shell_v1 *layerShell() const { return m_layerShell; }

    // What the seat's pointer does over one of our surfaces, in its
    // coordinates: it came in, moved, pressed or released a button, turned
    // the wheel (angleDelta in eighths of a degree, as Qt counts them), or
    // left.
    struct PointerEvent {
        enum Kind {
            enter,
            motion,
            press,
            release,
            wheel,
            leave
        };
        Kind kind = motion;
        QPointF position;
        Qt::MouseButton button = Qt::NoButton; // press, release
        Qt::MouseButtons buttons; // held after the event
        QPoint angleDelta; // wheel
    };
    using PointerHandler = std::function<void(const PointerEvent &)>;
    // The pointer's events over the surface go to the handler; an empty one
    // forgets the surface (before it is destroyed).
    void setPointerHandler(wl_surface *surface, PointerHandler handler);

    // Sends what waits to be sent; call after making requests.
    void flush();
    // Waits until the compositor has handled every request sent so far
    // (and the events it sent back are handled); false when the
    // connection is broken.
    bool roundtrip();

    // The registry, the outputs and the seat, for the listeners.
    struct Globals;

Q_SIGNALS:
    void outputsChanged();

private:
    void readEvents();
    void fail(const QString &why);

    wl_display *m_display = nullptr;
    wl_compositor *m_compositor = nullptr;
    wl_shm *m_shm = nullptr;
    zwlr_layer_shell_v1 *m_layerShell = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    QString m_problem;
    std::unique_ptr<Globals> m_globals;
};

} // namespace orvane
