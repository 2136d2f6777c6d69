#pragma once

#include "Loggable/Loggable.h"
#include "Platform/Wayland/WaylandDisplay.h"

#include <QImage>
#include <QMargins>
#include <QObject>
#include <QRegion>
#include <QString>

#include <memory>
#include <optional>

namespace orvane {

// A picture on the overlay layer of one output, the way a HUD shows on
// Wayland: a layer-shell surface that never takes the keyboard, is in no
// task switcher and takes the pointer only in its input region. The picture
// (any QImage; drawn premultiplied ARGB) goes to the compositor in shared
// memory, one buffer per frame, a new frame no sooner than the compositor
// asks for one: pictures given meanwhile replace each other, and the newest
// is shown. A picture's device pixel ratio (whole numbers only) is the
// buffer's scale: a 2× picture of 400×120 pixels covers 200×60 of the
// output. hide() unmaps it; show() maps it again.
class LayerSurface : public QObject, public Loggable<LayerSurface> {
    Q_OBJECT
public:
    struct Placement {
        QString output; // the output's name, as QScreen::name() gives it
        Qt::Edges anchor; // none: centred on the output
        QMargins margins; // from the anchored edges
        QRegion inputRegion; // surface coordinates; empty: the pointer passes through
        // Panels' exclusive zones keep it out (their edge of the output is
        // theirs); without, it may cover a panel (the notch's place).
        bool besidePanels = true;

        bool operator==(const Placement &) const = default;
    };

    LayerSurface(WaylandDisplay &display, QString nameSpace, QObject *parent = nullptr);
    ~LayerSurface() override;

    // false (logged) when the display is unusable, the output unknown or the
    // picture empty; then nothing changes.
    bool show(const QImage &picture, const Placement &placement);
    void hide();

    // A picture of it is on the screen (the compositor configured it and
    // took the last frame).
    bool isShown() const;
    // A picture given now would go to the compositor at once: it is hidden,
    // or shown with no frame still with the compositor. Otherwise the next
    // one goes after presented().
    bool isReadyForFrame() const;

    // The pointer's events over the surface (its input region), in surface
    // coordinates.
    void setPointerHandler(WaylandDisplay::PointerHandler handler);

Q_SIGNALS:
    // A frame reached the compositor.
    void presented();
    // The compositor took the surface away (its output went); show() makes a new one.
    void closed();

public:
    struct Surface;

private Q_SLOTS:
    void dropClosed();

private:
    // The waiting picture as the next frame, when the compositor is ready
    // for one; false when nothing was committed.
    bool commitWaiting();

    WaylandDisplay &m_display;
    const QString m_nameSpace;
    std::unique_ptr<Surface> m_surface;
    std::optional<QImage> m_waiting; // for the next frame
    WaylandDisplay::PointerHandler m_pointerHandler;
};

} // namespace orvane
