#pragma once

#include "Async/Clock.h"
#include "Async/Subscription.h"
#include "Loggable/Loggable.h"
#include "OrvaneCore/HUDEnvironment.h"
#include "ZaverAzo/ActivityStyle.h"
#include "ZaverAzo/NotchEnvironment.h"
#include "ZaverAzo/NotchGeometry.h"

#include <QObject>
#include <QPointer>
#include <QRectF>

#include <optional>

namespace orvane {

// Where the parts of a notch panel go, in the coordinates of the area it
// hangs in (y down, the area's top edge the screen's).
struct NotchPanelLayout {
    QRectF stack; // the notch and the content below it: where the pointer counts as inside
    QRectF notch;
    QRectF content;
    QRectF mask; // the outline, 10 points wider on each side for the ears
    QRectF closeButton; // at the stack's top trailing corner
};
struct NotchPanelLayoutInput {
    double areaWidth = 0;
    QSizeF notchSize;
    QSizeF contentSize; // what the content shows now; empty when nothing
    bool showsContent = true; // the expanded style
    bool mouseInsideInternal = false;
    double closeButtonPadding = 4;
};
NotchPanelLayout notchPanelLayout(const NotchPanelLayoutInput &input);

// The state of the black panel that grows out of a screen's notch: whether
// its content asks to be shown, the pointer's hover (settled after 0.3 s of
// continuous hover while "notchShowOnHover" is on, or simply inside while it
// is off), the close button, and the window requests it makes. It draws
// nothing; a view hands it the pointer's entering and leaving and draws what
// it says. Time runs on the injected clock.
//
// Entering and leaving post "mouseInsideNotch" and "mouseOutsideNotch"; while
// "notchShowOnHover" is on, every "mouseInsideNotch" (its own and others')
// brings the window up, as long as there is content to show: for 2 s, or,
// with the pointer on this panel, until 2 s after it leaves.
class NotchPanel : public QObject, public Loggable<NotchPanel> {
    Q_OBJECT
public:
    static QString identifier() { return QStringLiteral("Notch"); }
    static inline const Duration hoverSettleTime = std::chrono::milliseconds(300);

    explicit NotchPanel(std::optional<ActivityStyle> style = ActivityStyle::expanded, QObject *parent = nullptr,
                        Clock &clock = Clock::main());
    ~NotchPanel() override;

    // The window's entries: notchSize, the lock, showNotchWindow and hideNotchWindow.
    void setEnvironment(const HUDEnvironment &environment);
    const HUDEnvironment &environment() const { return m_environment; }
    // What the content is handed: the panel's entries over env.
    HUDEnvironment contentEnvironment(HUDEnvironment env) const;

    std::optional<ActivityStyle> style() const { return m_style; }
    bool show() const { return m_show; }
    // The content's window-visibility request: open or not.
    void setShow(bool show);
    bool mouseInside() const { return m_mouseInside; }
    // The width the content asked the panel for; none: the notch's own.
    std::optional<double> dynamicWidth() const { return m_dynamicWidth; }
    bool mouseInsideInternal() const { return m_mouseInsideInternal; }
    bool showOnHover() const { return m_showOnHover; }
    int childCount() const { return m_childCount; }
    void setChildCount(int count);
    void setHideActions(std::vector<NotchHideAction> actions) { m_hideActions = std::move(actions); }

    // The pointer entered (true) or left the panel.
    void setHovering(bool hovering);
    // What the content's stopNotchHover does: the hover counts as not
    // settled until the pointer leaves and comes back.
    void stopHover();
    // The close button: resets the hover and runs every hide action, in order.
    void close();

    bool closeButtonVisible() const;
    // 4 around the small virtual notch, else 8.
    double closeButtonPadding() const;
    NotchPanelLayout layout(double areaWidth, const QSizeF &contentSize) const;
    NotchMaskGeometry mask() const;

signals:
    void changed();

private:
    void setMouseInsideInternal(bool inside);
    void restartHoverTask();
    void followShowOnHover(bool on);

    const std::optional<ActivityStyle> m_style;
    Clock &m_clock;
    HUDEnvironment m_environment;
    bool m_show = false;
    bool m_showOnHover = true;
    bool m_mouseInside = false;
    bool m_mouseInsideInternal = false;
    bool m_hovering = false; // the pointer is on this panel
    bool m_heldOpen = false; // the window is up until the pointer leaves
    int m_childCount = 0;
    std::optional<double> m_dynamicWidth;
    bool m_showCloseButton = true;
    std::vector<NotchHideAction> m_hideActions;
    EnvironmentCallback<void()> m_stopHover;

    TaskHandle m_hoverWait;
    Subscription m_showOnHoverLoop;
    std::vector<Subscription> m_settings;
};

} // namespace orvane
