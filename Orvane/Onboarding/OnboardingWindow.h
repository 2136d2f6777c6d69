#pragma once

#include "Orvane/Onboarding/Onboarding.h"

#include <QPointer>
#include <QWidget>

#include <QVariantAnimation>

namespace orvane {

// The onboarding's own window: a close button but no minimize or maximize,
// not resizable, movable by dragging its background, centred. It fades in
// over a second the first time it shows, and fades out before it closes
// (every close: the button's and the code's; not when the app quits, which
// a held-back close would cancel). Closing ends the run; a new
// launch makes a new window while onboarding isn't finished.
class OnboardingWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int showDuration = 1000; // ms
    static constexpr int closeDuration = 250;

    // A new window around OnboardingView on its welcome page, not shown yet.
    static OnboardingWindow *make(PermissionsManager &permissions = PermissionsManager::shared());

    OnboardingView *view() const { return m_view; }
    // The running fade, if any.
    QVariantAnimation *fade() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    explicit OnboardingWindow(PermissionsManager &permissions);
    void startFade(double from, double to, int duration);

    OnboardingView *m_view;
    QPointer<QVariantAnimation> m_fade;
    bool m_shownOnce = false;
    bool m_closing = false;
    QPoint m_dragOffset;
};

// Opens the onboarding window (or brings the open one forward) and gives it
// the focus. The window is held here until it closes.
OnboardingWindow *showOnboarding();
// The open onboarding window, if any.
OnboardingWindow *onboardingWindow();

} // namespace orvane
