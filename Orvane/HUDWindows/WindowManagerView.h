#pragma once

#include "Async/Clock.h"
#include "Loggable/Loggable.h"
#include "Orvane/HUDWindows/HUDView.h"
#include "OrvaneCore/PopupTransition.h"
#include "OrvaneCore/WindowPreferences.h"
#include "Platform/Screens/ScreenProvider.h"

#include <QPointer>

namespace orvane {

class HUDWindow;
struct SharedHUDState;

// A screen's margins that HUDs keep clear of (the panels and the top bar):
// the screen's frame minus its visible frame. While the screen is locked
// only the top margin stays.
EdgeInsets screenSafeAreaInsets(const ScreenInfo &screen, bool locked);
// "Top: 25.0, Bottom: 70.0, Leading: 0.0, Trailing: 0.0"
QString insetsText(const EdgeInsets &insets);

// The root of every HUD window's content, drawing nothing (a QObject beside
// the window's widgets, a child of the window). It keeps the window on its
// screen, hands the content the screen's margins, lock state and notch flag,
// the HUD being positioned (the shared edit mode) and the window
// operations, and orders the window front or out as the content asks: at
// once to the front, out after the requested delay, a request to show
// cancelling a pending order-out.
//
// The screen's geometry is read again on every display change of its
// screen (the desktop's panels changing are display changes here, so there
// is nothing else to follow), on every lock and unlock, when the view gets
// its screen, and eleven more times in its first 22 seconds while the
// desktop settles.
class WindowManagerView : public QObject,
                          public PreferenceHost<WindowVisibilityPreference>,
                          public Loggable<WindowManagerView> {
    Q_OBJECT
public:
    static QString identifier() { return QStringLiteral("WindowManager"); }

    WindowManagerView(HUDWindow *window, HUDNode *content, QObject *parent = nullptr, Clock &clock = Clock::main());
    // A window's root: edit mode is the shared one, followed as it changes.
    WindowManagerView(SharedHUDState &shared, HUDWindow *window, HUDNode *content, QObject *parent = nullptr,
                      Clock &clock = Clock::main());
    ~WindowManagerView() override;

    // From the window creator: screenID; editModeKind unless shared.
    void setEnvironment(const HUDEnvironment &environment);
    PreferenceCollector<WindowVisibilityPreference> &preferences() override { return m_windowVisibility; }

    // The window this view lives in, while it exists.
    HUDWindow *findWindow() const;
    void setWindowVisible(bool visible, Duration delay);
    void updateInsets();

    const EdgeInsets &safeAreaInsets() const { return m_safeAreaInsets; }
    bool screenIsLocked() const { return m_screenIsLocked; }
    bool screenHasNotch() const { return m_screenHasNotch; }
    QSizeF currentSize() const { return m_currentSize; }

private:
    void pushEnvironment();
    void layoutContent();
    void startTasks();
    void settle(int remaining);

    QPointer<HUDWindow> m_window;
    HUDNode *m_content;
    SharedHUDState *m_shared = nullptr;
    Subscription m_editMode;
    Clock &m_clock;

    TaskHandle m_removeWindowTask;
    EdgeInsets m_safeAreaInsets;
    bool m_screenIsLocked = false;
    bool m_screenHasNotch = false;
    QSizeF m_currentSize;

    HUDEnvironment m_environment;
    // The window operations the content is handed, made once.
    EnvironmentCallback<void()> m_showWindow;
    EnvironmentCallback<void(Duration)> m_hideWindow;
    EnvironmentPush m_push;
    PreferenceCollector<WindowVisibilityPreference> m_windowVisibility;

    bool m_tasksStarted = false;
    Subscription m_displayChangeTask;
    Subscription m_screenLock;
    ScopedTask m_settleTask;
};

} // namespace orvane
