#pragma once

#include "Async/Clock.h"
#include "Async/Subscription.h"
#include "Orvane/Settings/EventMode.h"
#include "OrvaneCore/PermissionsManager.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <functional>

#include <QFrame>
#include <QMessageBox>
class QToolButton;

namespace orvane {

// The warning shows while the keys may not be taken and the app itself is
// to handle brightness or volume.
bool noticeShown(bool accessibilityGranted, const SourcePair &sources);
// The affected features: "Audio, Brightness", "Audio" or "Brightness"
// (untranslated, as the names of the features); empty when none.
QString noticeHeader(const SourcePair &sources);
// Why the keys still can't be taken after asking again, as the user reads it.
QString accessibilityRefusalReason(const QString &sessionType, bool displayReachable);
// The session's own answer, from XDG_SESSION_TYPE, WAYLAND_DISPLAY and DISPLAY.
QString accessibilityRefusalReason();

// The yellow warning triangle with a black exclamation mark, a little darker
// on a dark palette.
QIcon exclamationMarkImage(bool dark);

// The settings window's warning: while noticeShown holds, a triangle button
// whose popover names the features and offers "Change Event Mode" and
// "Grant Accessibility Permission". Granting tries the keys again; when they
// still can't be taken (at once, or when the next try is refused within two
// seconds) it says why.
class NoticeToolbarContent : public QWidget {
    Q_OBJECT
public:
    static constexpr double refusalWindow = 2.0;

    NoticeToolbarContent(std::function<void()> openEventMode,
                         PermissionsManager &permissions = PermissionsManager::shared(), Clock &clock = Clock::main(),
                         QWidget *parent = nullptr);

    QToolButton *button() const { return m_button; }
    // The popover while it shows.
    QFrame *popover() const;
    QMessageBox *explanation() const { return m_explanation; }
    void togglePopover();
    void changeEventMode();
    void grantAccessibilityPermission();

private:
    QFrame *makePopover();
    void redraw();
    void explain();

    std::function<void()> m_openEventMode;
    PermissionsManager &m_permissions;
    Clock &m_clock;
    QToolButton *m_button;
    QPointer<QFrame> m_popover;
    QPointer<QMessageBox> m_explanation;
    Subscription m_granted;
    Subscription m_changes;
    Subscription m_watchRefusal;
    ScopedTask m_refusalWindow;
};

} // namespace orvane
