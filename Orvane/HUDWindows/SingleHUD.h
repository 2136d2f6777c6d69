#pragma once

#include "Async/Clock.h"
#include "Orvane/HUDWindows/HUDView.h"
#include "OrvaneCore/Alignment.h"
#include "OrvaneCore/HUDModelTypes.h"
#include "OrvaneCore/WindowPreferences.h"

#include <QPointer>

#include <optional>
#include <vector>

namespace orvane {

struct SharedHUDState;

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
// windowTransition, overshoot) and asks its window to come and go. It is a
// plain part of its layer, no node of the window's tree: its reports go to
// the hosts above the layer, and its timer ends with the layer. The theme
// view is the window's widget, shown while its HUD shows and for the
// out-transition after, and its shapes are then the window's.
class SingleHUDPresenter {
public:
    // owner: the layer that holds it.
    SingleHUDPresenter(SharedHUDState &shared, bool isAlwaysVisible, HUDView *content, QObject &owner,
                       Clock &clock = Clock::main());
    ~SingleHUDPresenter();
    SingleHUDPresenter(const SingleHUDPresenter &) = delete;
    SingleHUDPresenter &operator=(const SingleHUDPresenter &) = delete;

    void setEnvironment(HUDEnvironment environment);
    // Only the HUD state changed: the theme view is handed the state alone.
    void setState(const HUDState &state);
    // The environment last handed to the theme view.
    const HUDEnvironment &environment() const { return m_environment; }
    // Replaces the theme view (a new theme for the screen); nullptr: none.
    void setContent(HUDView *content);
    HUDView *content() const { return m_content; }
    // The widget the theme view goes in: its window.
    void setHost(QWidget *host);

    bool shouldShow() const;

    // The theme view's size hint; none without a view.
    QSize sizeHint() const;
    bool contentPlacesItself() const { return m_content && m_content->placesItself(); }
    // Where the theme view goes, in its window.
    void setGeometry(const QRect &rect);
    QRect geometry() const { return m_geometry; }

private:
    // whole: the window's entries changed too, not only the HUD state.
    void refresh(bool whole = false);
    void setShown(bool shown);
    void applyToContent();

    SharedHUDState &m_shared;
    const bool m_isAlwaysVisible;
    QObject &m_owner;
    QPointer<HUDView> m_content;
    QPointer<QWidget> m_host;
    Clock &m_clock;
    bool m_shown = false; // until its HUD is to be shown
    bool m_contentHasWindow = false; // the theme view has the window's entries
    QRect m_geometry;
    // What the theme view was last handed: the HUD's environment with the
    // decision over it.
    HUDEnvironment m_environment;
    bool m_overshoot = false; // the container's, before the setting
    PreferenceReporter<WindowVisibilityPreference> m_windowVisibility{&m_owner};
    ScopedTask m_leaveShape;
    std::vector<Subscription> m_subscriptions;
};

} // namespace orvane
