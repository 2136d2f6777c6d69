/*
 * Keeps the hover state of a notch panel, works out where its parts go and asks for the window to
 * be shown or hidden. The view reports the pointer through setHovering, which starts or cancels
 * the settling wait and posts a notification; the subscription made in followShowOnHover answers
 * that notification with window requests. While hover showing is on, m_mouseInsideInternal follows
 * the pointer at once, and m_mouseInside is the settled result that the content and the close
 * button go by. The view listens to changed() and reads the new state from here.
 */
#include "ZaverAzo/NotchPanel.h"

#include "Platform/NotificationCenter/NotificationCenter.h"
#include "ZaverAzo/NotchSettings.h"

#include <algorithm>
#include <utility>

namespace orvane {

namespace {
constexpr double closeSymbolWidth = 16;
constexpr double closeTrailingPadding = 4;
const Duration showOnHoverTime = seconds(2);
const Duration cancelledHoverHideDelay = seconds(1);
} // namespace

// Centres the stack on the area's width and hangs it from y 0. In an area 1000 wide, a 185 by 32
// notch over 300 by 100 content gives a stack of 300 by 132 at x 350.
NotchPanelLayout notchPanelLayout(const NotchPanelLayoutInput &in)
{
    const QSizeF notch = in.notchSize;
    const QSizeF content = in.showsContent ? in.contentSize : QSizeF(0, 0);
    const double grow = in.mouseInsideInternal ? 1 : 0;
    // The hover's growth counts from the bare notch, so it shows only where the content is not
    // already larger. Without content a hovered 185 by 32 notch gets a stack of 195 by 35, and
    // stackTop becomes 1.5 to keep it centred in the extra height.
    const double width = std::max({notch.width(), content.width(), notch.width() + 10 * grow});
    const double height = std::max(notch.height() + content.height(), notch.height() + 3 * grow);
    NotchPanelLayout l;
    l.stack = QRectF((in.areaWidth - width) / 2, 0, width, height);
    const double centre = l.stack.center().x();
    const double stackTop = l.stack.top() + (height - notch.height() - content.height()) / 2;
    l.notch = QRectF(centre - notch.width() / 2, stackTop, notch.width(), notch.height());
    l.content = QRectF(centre - content.width() / 2, l.notch.bottom(), content.width(), content.height());
    const QSizeF maskSize = NotchShape::sizeThatFits(width, height);
    l.mask = QRectF(centre - maskSize.width() / 2, l.stack.top(), maskSize.width(), maskSize.height());
    // A padding of 4 makes the side 24 points, one of 8 makes it 32. The rectangle is 4 points
    // wider than that, so it still ends at the stack's right edge.
    const double side = closeSymbolWidth + 2 * in.closeButtonPadding;
    l.closeButton
        = QRectF(l.stack.right() - side - closeTrailingPadding, l.stack.top(), side + closeTrailingPadding, side);
    return l;
}

NotchPanel::NotchPanel(std::optional<ActivityStyle> style, QObject *parent, Clock &clock)
    : QObject(parent), m_style(style), m_clock(clock)
{
    // The content gets this callback in its environment and may keep it longer than the panel
    // lives; the guarded pointer then reads null and the call does nothing.
    QPointer<NotchPanel> self(this);
    m_stopHover = [self] {
        if (self)
            self->stopHover();
    };
    m_settings.push_back(Keys::notchShowOnHover().values().subscribe([this](bool on) { followShowOnHover(on); }));
    m_settings.push_back(Keys::notchDynamicWidth().values().subscribe([this](std::optional<double> width) {
        m_dynamicWidth = width;
        emit changed();
    }));
    m_settings.push_back(Keys::notchShowCloseButton().values().subscribe([this](bool on) {
        m_showCloseButton = on;
        emit changed();
    }));
}

NotchPanel::~NotchPanel()
{
    // Going away during the hover's wait is a cancelled wait.
    if (m_hoverWait.isPending()) {
        m_hoverWait.cancel();
        m_environment.hideNotchWindow(cancelledHoverHideDelay);
    }
}

void NotchPanel::setEnvironment(const HUDEnvironment &environment)
{
    // Only these three entries affect what is drawn. New window callbacks are stored below all the
    // same, without a changed().
    const bool same = environment.notchSize == m_environment.notchSize
        && environment.systemIsLocked == m_environment.systemIsLocked
        && environment.screenHasNotch == m_environment.screenHasNotch;
    m_environment = environment;
    if (!same)
        emit changed();
}

HUDEnvironment NotchPanel::contentEnvironment(HUDEnvironment env) const
{
    env.mouseInsideNotch = m_mouseInside;
    env.notchWidth = m_dynamicWidth;
    env.stopNotchHover = m_stopHover;
    return env;
}

void NotchPanel::setShow(bool show)
{
    if (show == m_show)
        return;
    m_show = show;
    emit changed();
}

void NotchPanel::setChildCount(int count)
{
    if (count == m_childCount)
        return;
    m_childCount = count;
    emit changed();
}

void NotchPanel::setHovering(bool hovering)
{
    // Set before the post below, because the mouseInside subscriber reads it to choose between
    // holding the window open and a 2 s limit.
    m_hovering = hovering;
    // With hover showing off this passes false, which may clear m_mouseInside, so the direct
    // assignment has to come after it. If the pointer leaves during the wait of a held window, the
    // 1 s hide request is made here and the 2 s one follows.
    setMouseInsideInternal(hovering && m_showOnHover);
    if (!m_showOnHover)
        m_mouseInside = hovering;
    // The window this pointer kept open goes a while after it leaves.
    if (!hovering && std::exchange(m_heldOpen, false))
        m_environment.hideNotchWindow(showOnHoverTime);
    logger().notice(hovering ? QStringLiteral("Pointer entered the notch") : QStringLiteral("Pointer left the notch"));
    NotificationCenter::defaultCenter().post(hovering ? NotchNotification::mouseInside : NotchNotification::mouseOutside);
    emit changed();
}

void NotchPanel::setMouseInsideInternal(bool inside)
{
    // A repeated enter must not restart a wait that is already running.
    if (inside == m_mouseInsideInternal)
        return;
    m_mouseInsideInternal = inside;
    restartHoverTask();
}

// Keyed by mouseInsideInternal: each change cancels the running wait first.
// A wait cut short means the hover never settled, and the window may go.
void NotchPanel::restartHoverTask()
{
    if (m_hoverWait.isPending()) {
        m_hoverWait.cancel();
        m_environment.hideNotchWindow(cancelledHoverHideDelay);
    }
    // Leaving takes effect at once; only entering has to settle. No changed() is sent here, as
    // setHovering and close send it after this returns.
    if (!m_mouseInsideInternal) {
        m_mouseInside = false;
        return;
    }
    m_hoverWait = m_clock.schedule(hoverSettleTime, this, [this] {
        m_mouseInside = m_mouseInsideInternal;
        emit changed();
    });
}

void NotchPanel::followShowOnHover(bool on)
{
    m_showOnHover = on;
    // The old subscription goes first, so switching on twice leaves one handler and switching off
    // leaves none.
    m_showOnHoverLoop = {};
    if (on)
        m_showOnHoverLoop = NotificationCenter::defaultCenter()
                                .notifications(NotchNotification::mouseInside)
                                .subscribe([this](const Notification &) {
                                    // With no children there is nothing to show, and m_heldOpen
                                    // stays false, so the later leave asks for no hide on its
                                    // account.
                                    if (m_childCount <= 0)
                                        return;
                                    m_environment.showNotchWindow();
                                    // The pointer on this panel keeps it open,
                                    // and a click on it finds it there.
                                    if (m_hovering)
                                        m_heldOpen = true;
                                    else
                                        m_environment.hideNotchWindow(showOnHoverTime);
                                });
    emit changed();
}

void NotchPanel::stopHover()
{
    // m_mouseInsideInternal is left alone, so another enter without a leave returns early in
    // setMouseInsideInternal and starts no new wait.
    m_mouseInside = false;
    emit changed();
}

void NotchPanel::close()
{
    // This also cancels a running wait, which would otherwise mark the hover as settled after the
    // close.
    setMouseInsideInternal(false);
    // Needed when hover showing is off: m_mouseInsideInternal is then already false and the call
    // above returns before clearing this.
    m_mouseInside = false;
    // The loop runs over a copy, so an action may call setHideActions without invalidating the
    // iteration.
    const auto actions = m_hideActions;
    for (const NotchHideAction &action : actions)
        action();
    emit changed();
}

bool NotchPanel::closeButtonVisible() const
{
    return m_mouseInside && m_show && !m_environment.systemIsLocked && m_showCloseButton;
}

double NotchPanel::closeButtonPadding() const
{
    return m_environment.notchSize == plainDisplaySize ? 4 : 8;
}

NotchPanelLayout NotchPanel::layout(double areaWidth, const QSizeF &contentSize) const
{
    NotchPanelLayoutInput in;
    in.areaWidth = areaWidth;
    in.notchSize = m_environment.notchSize;
    in.contentSize = contentSize;
    // Any other style, or none, lays the content out as 0 by 0, whatever size was passed in.
    in.showsContent = m_style == ActivityStyle::expanded;
    // The unsettled flag is used, so the panel grows as soon as the pointer arrives, while the
    // close button waits for m_mouseInside.
    in.mouseInsideInternal = m_mouseInsideInternal;
    in.closeButtonPadding = closeButtonPadding();
    return notchPanelLayout(in);
}

NotchMaskGeometry NotchPanel::mask() const
{
    return notchMask(m_style, m_show, m_environment.notchSize, m_environment.screenHasNotch);
}

} // namespace orvane
