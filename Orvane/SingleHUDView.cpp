/*
 * Decides when a bar HUD is on screen and where it stands. The free functions in SingleHUD hold
 * the rules and the arithmetic; the outer view receives each environment, claims
 * currentVisibleSmallHUD when its HUD becomes visible, and passes the environment on to the inner
 * view it places. The inner view works out whether to show, hands its theme view an adjusted copy
 * and hides itself after a delay. Size changes travel the other way, from theme view to inner view
 * to outer view, as layout requests that end in place().
 */
#include "Orvane/SingleHUDView.h"

#include "Orvane/AppDelegate.h"
#include "Orvane/AppSettings.h"
#include "Orvane/HUDWindow.h"
#include "OrvaneCore/CoreSettings.h"

#include <QResizeEvent>

namespace orvane {

namespace SingleHUD {

bool isShownByVisibility(bool isVisible, bool isAlwaysVisible, std::optional<BarHUDKind> currentVisibleSmallHUD,
                         BarHUDKind kind)
{
    if (!isVisible)
        return false;
    if (isAlwaysVisible)
        return true;
    // An empty optional equals no kind, so with no compact HUD on screen this is false.
    return currentVisibleSmallHUD == kind;
}

bool shouldShow(const Inputs &in)
{
    // Tested before edit mode, so a locked session hides the HUD even while editing, unless the
    // mode is always.
    if (in.lockscreenVisibility != LockscreenMode::always && in.systemLocked)
        return false;
    if (!in.isShownByVisibility && !in.editMode)
        return false;
    if (in.lockscreenVisibility == LockscreenMode::never)
        return false;
    return in.editMode || in.visibleInFocus;
}

QRectF hudArea(const QRectF &bounds, const EdgeInsets &insets, double compactHUDInset)
{
    // The inset counts once per side: 1000 wide with insets of 0 and a compactHUDInset of 10
    // leaves 980. Bounds too small for the margins give 0, not a negative size.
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
    case HorizontalAlignment::leading:
        break;
    case HorizontalAlignment::center:
        // With left 10, width 980 and a HUD 200 wide, x is 10 + 780 / 2 = 400. A HUD wider than
        // the area sticks out equally on both sides.
        x = left + (width - size.width()) / 2;
        break;
    case HorizontalAlignment::trailing:
        x = left + width - size.width();
        break;
    }
    double y = top;
    switch (alignment.vertical) {
    case VerticalAlignment::top:
        break;
    case VerticalAlignment::center:
        y = top + (height - size.height()) / 2;
        break;
    case VerticalAlignment::bottom:
        y = top + height - size.height();
        break;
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

// ---- SingleHUDViewInternal ----

SingleHUDViewInternal::SingleHUDViewInternal(AppDelegate &appDelegate, bool isAlwaysVisible, HUDView *content,
                                             QWidget *parent, Clock &clock)
    : HUDView(parent), m_appDelegate(appDelegate), m_isAlwaysVisible(isAlwaysVisible), m_clock(clock)
{
    HUDWindow::markShaped(this);
    hide(); // until its HUD is to be shown
    setContent(content);
    // These inputs can change without a new environment arriving, so each change runs refresh() on
    // the stored one.
    m_subscriptions.push_back(m_appDelegate.currentVisibleSmallHUD.changes().subscribe(
        [this](const std::optional<BarHUDKind> &) { refresh(); }));
    m_subscriptions.push_back(Keys::compactHUDVisibilityMode().changes().subscribe([this](LockscreenMode) { refresh(); }));
    m_subscriptions.push_back(Keys::popupTransition().changes().subscribe([this](PopupTransition) { refresh(); }));
    m_subscriptions.push_back(Keys::overshooting().changes().subscribe([this](bool) { refresh(); }));
}

void SingleHUDViewInternal::setContent(HUDView *content)
{
    // Passing the current view again must stop here, or the delete below would destroy the view
    // about to be installed.
    if (m_content == content)
        return;
    delete m_content.data();
    m_content = content;
    if (m_content) {
        m_content->setParent(this);
        m_content->setGeometry(rect());
        m_content->show();
        // A replacement gets the last environment at once, so it does not wait for the next
        // refresh() to know whether it shows.
        m_content->setEnvironment(m_contentEnvironment);
        connect(m_content, &HUDView::shapeChanged, this, &SingleHUDViewInternal::updateShape);
    }
    updateGeometry();
    updateShape();
}

void SingleHUDViewInternal::updateShape()
{
    HUDWindow::shapeChanged(this);
}

QRegion SingleHUDViewInternal::visibleShape(bool withShadow) const
{
    if (!contentPlacesItself())
        return QRegion(rect());
    // Only what the theme draws on belongs to the window.
    return m_content->visibleShape(withShadow).translated(m_content->pos()) & QRegion(rect());
}

QRegion SingleHUDViewInternal::inputShape() const
{
    if (!contentPlacesItself())
        return QRegion(rect());
    // The region is moved from the theme view's coordinates into this view's and clipped to its
    // bounds.
    return m_content->inputShape().translated(m_content->pos()) & QRegion(rect());
}

void SingleHUDViewInternal::setEnvironment(const HUDEnvironment &environment)
{
    m_environment = environment;
    refresh();
}

bool SingleHUDViewInternal::shouldShow() const
{
    SingleHUD::Inputs in;
    in.lockscreenVisibility = Keys::compactHUDVisibilityMode().get();
    in.systemLocked = m_environment.systemIsLocked;
    in.isShownByVisibility = SingleHUD::isShownByVisibility(m_environment.hudIsVisible, m_isAlwaysVisible,
                                                            m_appDelegate.currentVisibleSmallHUD.get(),
                                                            m_environment.hudKind);
    in.editMode = m_environment.editMode;
    in.visibleInFocus = m_environment.focusVisibility;
    return SingleHUD::shouldShow(in);
}

void SingleHUDViewInternal::refresh()
{
    const bool show = shouldShow();
    // The adjustments go into a copy, so that the received overshoot value is still there when the
    // setting is turned on again.
    m_contentEnvironment = m_environment;
    m_contentEnvironment.showWindow = show;
    m_contentEnvironment.windowTransition = Keys::popupTransition().get();
    if (!Keys::overshooting().get())
        m_contentEnvironment.overshoot = false;
    if (m_content)
        m_content->setEnvironment(m_contentEnvironment);
    if (show) {
        // Without the cancel, a HUD shown again within the delay would be hidden by the earlier
        // timer.
        m_leaveShape.cancel();
        setVisible(true);
    } else if (!isHidden() && !m_leaveShape.isPending()) {
        // A pending timer is not restarted: told to leave at 0 s and refreshed at 0.6 s, the view
        // still goes at 1 s.
        m_leaveShape = m_clock.schedule(SingleHUD::outTransitionTime, this, [this] { setVisible(false); });
    }
    m_windowVisibility.report(WindowVisibilityPreference::Key{show, SingleHUD::outTransitionTime});
}

QSize SingleHUDViewInternal::sizeHint() const
{
    // Turns an invalid hint of (-1, -1) into an empty size.
    return m_content ? m_content->sizeHint().expandedTo(QSize(0, 0)) : QSize(0, 0);
}

bool SingleHUDViewInternal::event(QEvent *event)
{
    // updateGeometry() in turn posts a LayoutRequest to the parent, where SingleHUDView::event()
    // places this view again.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry(); // the theme view's size changed: so did this view's
    return HUDView::event(event);
}

void SingleHUDViewInternal::resizeEvent(QResizeEvent *event)
{
    if (m_content)
        m_content->setGeometry(rect());
    updateShape();
    HUDView::resizeEvent(event);
}

void SingleHUDViewInternal::moveEvent(QMoveEvent *event)
{
    // A move leaves the size alone, so resizeEvent() would not report it.
    HUDWindow::shapeChanged(this);
    HUDView::moveEvent(event);
}

void SingleHUDViewInternal::showEvent(QShowEvent *event)
{
    HUDWindow::shapeChanged(this);
    HUDView::showEvent(event);
}

void SingleHUDViewInternal::hideEvent(QHideEvent *event)
{
    HUDWindow::shapeChanged(this);
    HUDView::hideEvent(event);
}

// ---- SingleHUDView ----

SingleHUDView::SingleHUDView(AppDelegate &appDelegate, HUDView *content, QWidget *parent, Clock &clock)
    : HUDView(parent), m_appDelegate(appDelegate),
      m_internal(new SingleHUDViewInternal(appDelegate, false, content, this, clock))
{
    // Another kind became the compact HUD: this one goes at once, not when
    // its own timer ends.
    m_subscriptions.push_back(
        m_appDelegate.currentVisibleSmallHUD.changes().subscribe([this](const std::optional<BarHUDKind> &current) {
            // An empty current differs from every kind as well, so clearing it also hides this
            // HUD. Views of the same kind on other screens compare equal and stay.
            if (current != m_environment.hudKind)
                m_environment.hudIsVisibleBinding.set(false);
        }));
    m_subscriptions.push_back(Keys::compactHUDInset().changes().subscribe([this](int) { place(); }));
}

void SingleHUDView::setEnvironment(const HUDEnvironment &environment)
{
    // The first environment only sets the baseline: a HUD that is already visible then does not
    // claim the compact slot.
    const bool becameVisible = m_wasVisible && !*m_wasVisible && environment.hudIsVisible;
    m_wasVisible = environment.hudIsVisible;
    m_environment = environment;
    m_ignoreAxis.report(SafeAreaIgnoreAxisPreference::Key{SingleHUD::safeAreaIgnoreAxis(environment.displayAlignment), false});
    // Set after m_environment, because the subscription in the constructor compares with
    // m_environment.hudKind, and before the inner view's turn, because its shouldShow() reads this
    // value.
    if (becameVisible)
        m_appDelegate.currentVisibleSmallHUD = environment.hudKind;
    m_internal->setEnvironment(m_environment);
    place();
}

QRect SingleHUDView::hudRect() const
{
    return m_internal->geometry();
}

void SingleHUDView::place()
{
    const double inset = Keys::compactHUDInset().get();
    const QRectF frame = m_internal->contentPlacesItself()
        ? SingleHUD::hudArea(rect(), m_environment.screenSafeAreaInsets, inset)
        : SingleHUD::hudFrame(rect(), m_internal->sizeHint(), m_environment.displayAlignment,
                              m_environment.screenSafeAreaInsets, inset);
    // A new size reaches the theme view through the inner view's resizeEvent().
    m_internal->setGeometry(frame.toRect());
}

bool SingleHUDView::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest)
        place();
    return HUDView::event(event);
}

void SingleHUDView::resizeEvent(QResizeEvent *event)
{
    place();
    HUDView::resizeEvent(event);
}

} // namespace orvane
