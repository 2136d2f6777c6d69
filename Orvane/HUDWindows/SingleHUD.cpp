/*
 * The free functions decide from plain values whether a bar HUD shows and where it sits; the
 * presenter feeds them live values and applies the answer to the theme view it owns. New
 * environments, states, settings and a new current HUD all end in refresh(), which writes the
 * decision over m_environment, hands it to the view, then shows the view or starts its timed hide,
 * and reports to the window. Host and geometry take a path of their own: each is stored and
 * applied again when the view or the host changes, so they may come in either order.
 */
#include "Orvane/HUDWindows/SingleHUD.h"

#include "Orvane/HUDWindows/HUDWindow.h"
#include "Orvane/HUDWindows/SharedHUDState.h"
#include "Orvane/Settings/HUDWindowSettings.h"
#include "OrvaneCore/CoreSettings.h"

#include <utility>

namespace orvane {

namespace SingleHUD {

bool isShownByVisibility(bool isVisible, bool isAlwaysVisible, std::optional<BarHUDKind> currentVisibleSmallHUD,
                         BarHUDKind kind)
{
    if (!isVisible)
        return false;
    if (isAlwaysVisible)
        return true;
    // An empty optional equals no kind, so nothing shows before a HUD has become current. Once
    // brightness is current, a volume HUD whose model is still visible gets false here.
    return currentVisibleSmallHUD == kind;
}

bool shouldShow(const Inputs &in)
{
    if (in.lockscreenVisibility != LockscreenMode::always && in.systemLocked)
        return false;
    if (!in.isShownByVisibility && !in.editMode)
        return false;
    if (in.lockscreenVisibility == LockscreenMode::never)
        return false;
    // By now the model or edit mode has asked for the HUD, so the Focus filter decides only when
    // edit mode is off.
    return in.editMode || in.visibleInFocus;
}

QRectF hudArea(const QRectF &bounds, const EdgeInsets &insets, double compactHUDInset)
{
    // Margins larger than the bounds give an empty area, not a negative one: width 100 with insets
    // 30 and 40 and compactHUDInset 20 comes to -10, so 0. The origin below is not clamped.
    const double width = qMax(0.0, bounds.width() - insets.leading - insets.trailing - 2 * compactHUDInset);
    const double height = qMax(0.0, bounds.height() - insets.top - insets.bottom - 2 * compactHUDInset);
    return QRectF(bounds.left() + insets.leading + compactHUDInset, bounds.top() + insets.top + compactHUDInset, width,
                  height);
}

QRectF hudFrame(const QRectF &bounds, const QSizeF &size, Alignment alignment, const EdgeInsets &insets,
                double compactHUDInset)
{
    const QRectF area = hudArea(bounds, insets, compactHUDInset);
    const double left = area.left(), top = area.top(), width = area.width(), height = area.height();

    double x = left;
    switch (alignment.horizontal) {
    case HorizontalAlignment::leading: break;
    // A HUD of 100 in an area of 400 starts 150 in. One wider than the area gets a negative offset
    // and overhangs both sides equally.
    case HorizontalAlignment::center: x = left + (width - size.width()) / 2; break;
    case HorizontalAlignment::trailing: x = left + width - size.width(); break;
    }
    double y = top;
    switch (alignment.vertical) {
    case VerticalAlignment::top: break;
    case VerticalAlignment::center: y = top + (height - size.height()) / 2; break;
    case VerticalAlignment::bottom: y = top + height - size.height(); break;
    case VerticalAlignment::oneQuarter:
        // The HUD's own guide meets the frame's.
        y = top + oneQuarterGuide(height) - oneQuarterGuide(size.height());
        break;
    }
    return QRectF(QPointF(x, y), size);
}

AxisSet safeAreaIgnoreAxis(Alignment alignment)
{
    const auto axis = alignment.axis();
    if (axis == Axis::vertical)
        return {true, false};
    if (axis == Axis::horizontal)
        return {false, true};
    return {};
}

} // namespace SingleHUD

// ---- SingleHUDPresenter ----

SingleHUDPresenter::SingleHUDPresenter(SharedHUDState &shared, bool isAlwaysVisible, HUDView *content, QObject &owner,
                                       Clock &clock)
    : m_shared(shared), m_isAlwaysVisible(isAlwaysVisible), m_owner(owner), m_clock(clock)
{
    setContent(content);
    // The callbacks ignore the value they are given, because refresh() reads each of these sources
    // again itself.
    m_subscriptions.push_back(
        m_shared.currentVisibleSmallHUD.changes().subscribe([this](const std::optional<BarHUDKind> &) { refresh(); }));
    m_subscriptions.push_back(Keys::compactHUDVisibilityMode().changes().subscribe([this](LockscreenMode) { refresh(); }));
    m_subscriptions.push_back(Keys::popupTransition().changes().subscribe([this](PopupTransition) { refresh(); }));
    m_subscriptions.push_back(Keys::overshooting().changes().subscribe([this](bool) { refresh(); }));
}

// The QPointer is null if the window has already destroyed the view, and deleting null does
// nothing, so either may go first.
SingleHUDPresenter::~SingleHUDPresenter()
{
    // The theme view lives in the window, not under this object.
    delete m_content.data();
}

void SingleHUDPresenter::setContent(HUDView *content)
{
    // Without this return, handing in the current view again would delete it and then store the
    // dead pointer.
    if (m_content == content)
        return;
    delete m_content.data();
    m_content = content;
    if (!m_content)
        return;
    HUDWindow::markShaped(m_content);
    applyToContent();
    m_content->setEnvironment(m_environment);
    // The view has just had the full environment, so the next refresh() may hand it the state
    // alone.
    m_contentHasWindow = true;
    // The captured raw pointer lasts as long as it is needed: Qt drops the connection when its
    // sender, this same view, is destroyed.
    QObject::connect(m_content, &HUDView::shapeChanged, &m_owner,
                     [view = m_content.data()] { HUDWindow::shapeChanged(view); });
}

void SingleHUDPresenter::setHost(QWidget *host)
{
    m_host = host;
    applyToContent();
}

// The theme view in its window, where it goes and shown while this HUD is.
// Without a window it is nowhere, and shows nothing.
void SingleHUDPresenter::applyToContent()
{
    if (!m_content)
        return;
    // Qt hides a widget whose parent changes, so the visibility has to be set after this step.
    if (m_host && m_content->parentWidget() != m_host)
        m_content->setParent(m_host);
    HUDWindow::place(m_content, m_geometry);
    // A widget without a parent would open as a top-level window of its own, hence the second
    // condition.
    m_content->setVisible(m_shown && m_content->parentWidget());
}

void SingleHUDPresenter::setShown(bool shown)
{
    // Kept even without a view, so that one set later starts with the right visibility.
    m_shown = shown;
    if (m_content)
        m_content->setVisible(m_shown && m_content->parentWidget());
}

void SingleHUDPresenter::setGeometry(const QRect &rect)
{
    m_geometry = rect;
    if (m_content)
        HUDWindow::place(m_content, rect);
}

void SingleHUDPresenter::setEnvironment(HUDEnvironment environment)
{
    // The container's own value is kept apart because refresh() overwrites the one in
    // m_environment with the setting applied. Otherwise, turning the setting off and on again
    // would leave a true from the container stuck at false. It is read before the environment is
    // moved from.
    m_overshoot = environment.overshoot;
    m_environment = std::move(environment);
    refresh(true);
}

void SingleHUDPresenter::setState(const HUDState &state)
{
    m_overshoot = state.overshoot;
    setHUDState(m_environment, state);
    refresh();
}

bool SingleHUDPresenter::shouldShow() const
{
    SingleHUD::Inputs in;
    in.lockscreenVisibility = Keys::compactHUDVisibilityMode().get();
    in.systemLocked = m_environment.systemIsLocked;
    in.isShownByVisibility = SingleHUD::isShownByVisibility(m_environment.hudIsVisible, m_isAlwaysVisible,
                                                            m_shared.currentVisibleSmallHUD.get(), m_environment.hudKind);
    in.editMode = m_environment.editMode;
    in.visibleInFocus = m_environment.focusVisibility;
    return SingleHUD::shouldShow(in);
}

// What the theme view is handed is this HUD's environment with the decision
// over it, written in place. Unless the window's entries changed, only the
// state is handed on: a key press copies no environment.
void SingleHUDPresenter::refresh(bool whole)
{
    // shouldShow() reads none of the three fields written below, so an earlier decision cannot
    // feed back into this one.
    const bool show = shouldShow();
    HUDState state = hudState(m_environment);
    state.shown = show;
    state.transition = Keys::popupTransition().get();
    state.overshoot = m_overshoot && Keys::overshooting().get();
    setHUDState(m_environment, state);
    whole = whole || !m_contentHasWindow;
    if (m_content) {
        if (whole)
            m_content->setEnvironment(m_environment);
        else
            m_content->setState(state, m_environment);
        m_contentHasWindow = true;
    }
    // Coming back during the out-transition cancels the pending hide, so the view never disappears
    // in between. While a hide is pending, further refreshes do not restart it: one at 0.4 s still
    // leaves the view hidden at 1 s.
    if (show) {
        m_leaveShape.cancel();
        setShown(true);
    } else if (m_shown && !m_leaveShape.isPending()) {
        m_leaveShape = m_clock.schedule(SingleHUD::outTransitionTime, &m_owner, [this] { setShown(false); });
    }
    // The window hears of the leaving at once, along with the delay, while the view itself stays
    // visible until the timer fires.
    m_windowVisibility.report(WindowVisibilityPreference::Key{show, SingleHUD::outTransitionTime});
}

QSize SingleHUDPresenter::sizeHint() const
{
    // A widget with no size hint returns -1 by -1, which becomes 0 by 0 here.
    return m_content ? m_content->sizeHint().expandedTo(QSize(0, 0)) : QSize(0, 0);
}

} // namespace orvane
