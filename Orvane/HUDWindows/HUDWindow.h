#pragma once

#include "Loggable/Loggable.h"
#include "Orvane/HUDWindows/HUDView.h"
#include "Platform/WindowShape/CompositingState.h"

#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace orvane {

// The window that shows the HUDs of one screen. Its HUDs are laid out over
// the whole screen (the screen frame), while the window covers only where
// they may draw (their draw extents), so a HUD costs a buffer of its own
// size, not the screen's; the views stand at their place in the screen less
// the window's offset in it. It sits above other windows, is on every
// workspace and never takes focus:
// an override-redirect X11 window, which the window manager neither moves,
// decorates, focuses nor keeps to one workspace, and which stacks over the
// windows it manages, with or without a window manager. Its shape is what
// its HUDs draw, their soft shadows only while a compositing manager runs
// (without one the X server shows a translucent window's empty pixels as
// black); it takes the pointer only on the HUDs' hit areas, so a click
// anywhere else reaches the window below.
//
// Its widgets are the HUD views that show (HUDView), each a direct child;
// what decides and places them draws nothing and lives beside them as
// QObjects (the window host, WindowManagerView, and the content under it).
//
// Its identifier (the object name) is its screen's display id in decimal.
class HUDWindow : public QWidget, public Loggable<HUDWindow> {
    Q_OBJECT
public:
    static QString identifier() { return QStringLiteral("Windowing"); }

    // screenFrame: the screen's frame in desktop pixels.
    explicit HUDWindow(const QRect &screenFrame, CompositingState &compositing = CompositingState::current());

    // The area the HUDs are laid out in, in desktop pixels.
    QRect screenFrame() const { return m_screenFrame; }
    void setScreenFrame(const QRect &frame);
    // Where the window stands in its screen frame: a view placed at p in the
    // screen stands at p - offset() in the window.
    QPoint offset() const { return m_extent.topLeft(); }
    // Places a view of this window at rect in its screen's coordinates
    // (other views at rect as it is).
    static void place(QWidget *view, const QRect &rect);

    void orderFront();
    void orderOut();
    // As orderFront, without the log line.
    void orderFrontRegardless();

    // What the views marked as shaped draw, in window coordinates (add
    // offset() for the screen's), with
    // their shadows while a compositing manager runs: the window's (X
    // bounding) shape. Empty when nothing shows.
    QRegion boundingShape() const;
    // Where those views take the pointer: the window's input shape.
    QRegion inputShape() const;
    // Asks every view for its shapes anew.
    void updateShape();

    // A view whose shapes belong to the window's while it is visible.
    static void markShaped(HUDView *view);
    // A marked view (or a widget in it) moved, resized, showed or hid, or its
    // shapes changed: its shapes are asked anew, the others' kept.
    static void shapeChanged(QWidget *view);

signals:
    // The screen frame changed: the content is laid out anew.
    void resized();
    // A HUD view's size hint changed: the HUDs are placed anew.
    void layoutRequested();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // A view's shapes as it last reported them, in its own coordinates:
    // asked once per change it reports, not on every other view's frame.
    struct KeptShapes {
        QPointer<HUDView> view;
        std::optional<QRect> drawExtent;
        std::optional<QRegion> visible[2]; // without, with shadow
        std::optional<QRegion> input;
    };
    KeptShapes &keptShapes(const HUDView &view) const;
    QRect drawExtentOf(const HUDView &view) const;
    QRegion visibleShapeOf(const HUDView &view, bool withShadow) const;
    QRegion inputShapeOf(const HUDView &view) const;
    void forgetShapes(const QWidget *changed);
    void applyShape();

    void letPointerThrough(const QPoint &point);
    std::vector<HUDView *> shapedViews(bool visibleOnly) const;
    QRegion shapedUnion(const std::function<QRegion(const HUDView &)> &shape) const;
    void fitToViews();
    void applyInputShape();

    CompositingState &m_compositing;
    QRect m_screenFrame;
    // The window's place in the screen frame, in its coordinates.
    QRect m_extent;
    bool m_fitting = false;
    Subscription m_compositingChanges;
    // As the X server has it; none: not set on this native window yet.
    std::optional<QRegion> m_appliedInputShape;
    mutable std::vector<KeptShapes> m_keptShapes;
    // The marked views in it, found again once views come or go.
    mutable std::optional<std::vector<QPointer<HUDView>>> m_shaped;
};

} // namespace orvane
