#pragma once

#include "Loggable/Loggable.h"
#include "Orvane/HUDView.h"

#include <QRegion>
#include <QWidget>

namespace orvane {

class AppDelegate;
class WindowManagerView;

// The window that shows the HUDs of one screen. It covers the whole screen,
// sits above other windows, is on every workspace and never takes focus:
// an override-redirect X11 window, which the window manager neither moves,
// decorates, focuses nor keeps to one workspace, and which stacks over the
// windows it manages, with or without a window manager. It is shaped to the
// HUDs it shows, so input outside them reaches the windows below and an X
// server without compositing shows no black screen-sized rectangle.
//
// Its identifier (the object name) is its screen's display id in decimal.
class HUDWindow : public QWidget, public Loggable<HUDWindow> {
    Q_OBJECT
public:
    static QString identifier() { return QStringLiteral("Windowing"); }

    // geometry: the screen's frame in desktop pixels.
    explicit HUDWindow(const QRect &geometry);

    void orderFront();
    void orderOut();
    // As orderFront, without the log line.
    void orderFrontRegardless();

    // The union of the visible content marked as shaped, in window
    // coordinates; empty when nothing shows.
    QRegion contentShape() const;
    void updateShape();

    // A widget whose area belongs to the window's shape while it is visible.
    static void markShaped(QWidget *widget);
    // A marked widget moved, resized, showed or hid.
    static void shapeChanged(QWidget *widget);

    // The root of every HUD window's view tree: hands the window host the
    // screen and the app delegate's editMode.
    class RootView;

protected:
    void resizeEvent(QResizeEvent *event) override;
};

class HUDWindow::RootView : public HUDView {
public:
    RootView(AppDelegate &appDelegate, HUDWindow *window, HUDView *content);

    // From the window creator: screenID.
    void setEnvironment(const HUDEnvironment &environment) override;
    WindowManagerView *windowManager() const { return m_windowManager; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void push();

    AppDelegate &m_appDelegate;
    WindowManagerView *m_windowManager;
    HUDEnvironment m_environment;
    Subscription m_editMode;
};

} // namespace orvane
