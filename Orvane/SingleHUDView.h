#pragma once

#include "Async/Clock.h"
#include "Orvane/HUDView.h"
#include "OrvaneCore/Alignment.h"
#include "OrvaneCore/HUDModelTypes.h"
#include "OrvaneCore/WindowPreferences.h"

#include <QPointer>

#include <optional>
#include <vector>

namespace orvane {

class AppDelegate;

// The decisions and the geometry of one bar HUD, free of widgets.
namespace SingleHUD {

// How long a HUD that is no longer to be shown keeps its place: its theme's
// out-transition runs meanwhile, then the window goes.
inline const Duration outTransitionTime = seconds(1);

// Shown by the model's visibility: always when it is always visible (the
// notch HUDs), otherwise only while it is the one compact HUD on screen.
bool isShownByVisibility(bool isVisible, bool isAlwaysVisible, std::optional<BarHUDKind> currentVisibleSmallHUD,
                         BarHUDKind kind);

struct Inputs {
    LockscreenMode lockscreenVisibility = LockscreenMode::always;
    bool systemLocked = false;
    bool isShownByVisibility = false;
    bool editMode = false;
    bool visibleInFocus = true;
};
// The lock rule and "Never" win over everything; edit mode shows a HUD
// without a value change and past the Focus filter.
bool shouldShow(const Inputs &inputs);

// Where a HUD may stand in bounds (y down): inside the screen's insets and a
// further compactHUDInset on every edge.
QRectF hudArea(const QRectF &bounds, const EdgeInsets &insets, double compactHUDInset);

// Where a HUD of size sits in bounds (y down): at alignment in hudArea.
QRectF hudFrame(const QRectF &bounds, const QSizeF &size, Alignment alignment, const EdgeInsets &insets,
                double compactHUDInset);

// The screen margins a HUD at alignment ignores: a top or bottom HUD is not
// pushed sideways by a side panel, a side HUD not up or down by the top bar
// or a bottom panel; the centre and the corners keep all margins.
AxisSet safeAreaIgnoreAxis(Alignment alignment);

} // namespace SingleHUD

// Decides whether one HUD is shown now, tells its theme view (showWindow,
// windowTransition, overshoot) and asks its window to come and go. It is as
// large as its theme view, and its view's shapes are part of the window's
// while its HUD shows and for the out-transition after.
class SingleHUDViewInternal : public HUDView {
    Q_OBJECT
public:
    SingleHUDViewInternal(AppDelegate &appDelegate, bool isAlwaysVisible, HUDView *content, QWidget *parent = nullptr,
                          Clock &clock = Clock::main());

    void setEnvironment(const HUDEnvironment &environment) override;
    // Replaces the theme view (a new theme for the screen); nullptr: none.
    void setContent(HUDView *content);
    HUDView *content() const { return m_content; }

    bool shouldShow() const;
    // The environment last handed to the theme view.
    const HUDEnvironment &contentEnvironment() const { return m_contentEnvironment; }

    QSize sizeHint() const override;
    bool contentPlacesItself() const { return m_content && m_content->placesItself(); }
    // A theme that places itself gives its own; any other view is all drawn on.
    QRegion visibleShape(bool withShadow) const override;
    QRegion inputShape() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();
    void updateShape();

    AppDelegate &m_appDelegate;
    const bool m_isAlwaysVisible;
    QPointer<HUDView> m_content;
    Clock &m_clock;
    HUDEnvironment m_environment;
    HUDEnvironment m_contentEnvironment;
    PreferenceReporter<WindowVisibilityPreference> m_windowVisibility{this};
    ScopedTask m_leaveShape;
    std::vector<Subscription> m_subscriptions;
};

// One bar HUD in a screen's plain layers: places the HUD on the screen and
// keeps only one compact HUD visible across all screens, through the app
// delegate's currentVisibleSmallHUD. Fills its parent.
class SingleHUDView : public HUDView {
    Q_OBJECT
public:
    SingleHUDView(AppDelegate &appDelegate, HUDView *content, QWidget *parent = nullptr, Clock &clock = Clock::main());

    void setEnvironment(const HUDEnvironment &environment) override;
    SingleHUDViewInternal *internal() const { return m_internal; }
    // The HUD's rectangle in this view.
    QRect hudRect() const;

protected:
    // A theme view that changes its size (updateGeometry) is placed anew.
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    AppDelegate &m_appDelegate;
    SingleHUDViewInternal *m_internal;
    HUDEnvironment m_environment;
    std::optional<bool> m_wasVisible;
    PreferenceReporter<SafeAreaIgnoreAxisPreference> m_ignoreAxis{this};
    std::vector<Subscription> m_subscriptions;
};

} // namespace orvane
