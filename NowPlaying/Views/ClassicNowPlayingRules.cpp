/*
 * Decides the classic panel's visibility, size, close button and motion from plain values, keeping
 * no state. The exception is the hover guard, which holds a flag and a one-second wait between
 * changes of visibility.
 */
#include "NowPlaying/Views/ClassicNowPlayingRules.h"

#include "Helpers/Animated.h"
#include "NowPlaying/Views/NowPlayingMotion.h"

namespace orvane {

namespace ClassicNowPlaying {

bool shouldShow(const Visibility &in)
{
    if ((in.editing || in.focusFilterAllowed) && (in.hasItem || in.editing)
        && (in.visible || in.editing || in.expanded || in.hovering)
        && (!in.locked || in.showOnLockscreen != LockscreenMode::never))
        return true;
    // Unlocked, the first test is final. Locked, the fallback below ignores editing, the Focus
    // filter and the model's wish.
    if (!in.locked)
        return false;
    if (in.showOnLockscreen == LockscreenMode::always)
        return true;
    if (in.showOnLockscreen == LockscreenMode::whenPlayingMedia)
        return in.hasItem && in.isPlaying;
    // The automatic mode ends here too, so it shows on the lock screen only through the first
    // test.
    return false;
}

Geometry geometry(double maxWidthSetting, double windowHeightSetting, bool expanded, NowPlayingShape shape)
{
    // With settings 400 and 30, expanded gives 300 by 480 and compact 400 by 60.
    if (expanded)
        return {maxWidthSetting * 0.75, windowHeightSetting * 16, 20};
    return {maxWidthSetting, windowHeightSetting * 2, shape == NowPlayingShape::rounded ? 80.0 : 20.0};
}

bool showsCloseButton(bool showCloseButton, bool hovering, bool expanded, bool editing, bool locked,
                      LockscreenMode showOnLockscreen)
{
    return showCloseButton && hovering && !expanded && !editing
        && (!locked || showOnLockscreen == LockscreenMode::automatic);
}

std::optional<Spring> layoutSpring(const PanelState &before, const PanelState &after)
{
    // Tested first, so an expansion that arrives together with a hover change still uses the panel
    // spring.
    if (before.expanded != after.expanded)
        return NowPlayingMotion::panelSpring();
    if (before.nowPlaying != after.nowPlaying || before.visible != after.visible || before.isPlaying != after.isPlaying
        || before.editing != after.editing || before.hovering != after.hovering || before.locked != after.locked
        || before.fixedWidth != after.fixedWidth || before.displayPosition != after.displayPosition)
        return halfSecondSpring();
    return std::nullopt;
}

AxisSet ignoredAxes(const Alignment &displayPosition)
{
    const auto axis = displayPosition.axis();
    if (axis == Axis::vertical)
        return {true, false};
    if (axis == Axis::horizontal)
        return {false, true};
    return {};
}

} // namespace ClassicNowPlaying

void HoverGuard::shouldShowChanged(bool shouldShow)
{
    // A newer change ends the wait, and the end of a wait always allows hover.
    if (m_task.isPending()) {
        // Without this, a second hide 0.6 s after the first would have hover allowed again at 1.0
        // s instead of 1.6 s.
        m_task.cancel();
        m_allowHover = true;
    }
    if (shouldShow)
        return;
    m_allowHover = false;
    m_task = m_clock.schedule(seconds(1), [this] { m_allowHover = true; });
}

} // namespace orvane
