/*
 * Holds the notch view's decisions as functions of their arguments, with no state between calls.
 * The visibility answer feeds the choice of content, which can still be nothing when the notch
 * opens. The geometry functions derive the strips beside the notch and test a click against the
 * gap between them.
 */
#include "NowPlaying/Views/NotchNowPlayingRules.h"

namespace orvane::NotchNowPlaying {

bool isEditMode(const std::optional<HUDKind> &editModeKind)
{
    return editModeKind == HUDKind::nowPlaying || editModeKind == HUDKind::notch;
}

Content contentChoice(bool hasItem, bool shouldShow, bool editMode)
{
    if (hasItem && shouldShow)
        return Content::row;
    if (shouldShow && !hasItem && editMode)
        return Content::placeholder;
    return Content::nothing;
}

double placeholderMinimumWidth(const QSizeF &notchSize, bool hasNotch)
{
    return hasNotch ? notchSize.width() + 60 : 160;
}

WidthLimits widthLimits(const QSizeF &notchSize, bool hasNotch, std::optional<double> fixedWidth)
{
    WidthLimits limits;
    limits.rowMinimum = placeholderMinimumWidth(notchSize, hasNotch);
    if (fixedWidth) {
        limits.rowWidth = *fixedWidth;
        limits.spacerBeforeButtons = true;
        return limits;
    }
    // A notch 200 wide gives a text column of 186 to 300 in a row of at least 260.
    limits.textMinimum = hasNotch ? notchSize.width() - 14 : 86;
    limits.textMaximum = hasNotch ? notchSize.width() + 100 : 200;
    return limits;
}

bool shouldShow(const Visibility &in)
{
    if (in.editMode || in.focusFilterAllowed) {
        const bool wanted = in.visible || in.editMode || in.showExpanded || in.isHovering;
        if ((in.hasItem || in.editMode) && wanted && (!in.systemIsLocked || in.showOnLockscreen != LockscreenMode::never))
            return true;
    }
    // A locked screen can still show an item that the rule above turned away, for instance one the
    // Focus filter hides.
    if (in.systemIsLocked) {
        if (in.showOnLockscreen == LockscreenMode::always && in.hasItem)
            return true;
        if (in.showOnLockscreen == LockscreenMode::whenPlayingMedia && in.hasItem && in.isPlaying)
            return true;
    }
    // Hovering needs no item; without one, contentChoice gives nothing outside edit mode.
    return in.mouseInsideNotch && in.notchShowOnHover;
}

std::optional<NotchAreas> activeNotchAreas(const QList<ScreenInfo> &screens, std::optional<DisplayID> activeDisplay)
{
    for (const ScreenInfo &screen : screens) {
        if (!screen.auxiliaryTopLeftArea)
            continue;
        if (!activeDisplay || screen.displayID != activeDisplay)
            continue;
        const QRectF left = *screen.auxiliaryTopLeftArea;
        // Mirroring about the centre: on a screen from 0 to 1500 with a left strip from 0 to 650,
        // the right strip starts at 850.
        const double rightX = screen.frame.left() + screen.frame.right() - left.right();
        return NotchAreas{left, QRectF(rightX, left.top(), left.width(), left.height())};
    }
    return std::nullopt;
}

bool isOnNotch(const QPointF &global, const NotchAreas &areas)
{
    return global.x() >= areas.topLeft.right() && global.x() <= areas.topRight.left()
        && global.y() >= areas.topLeft.top() && global.y() <= areas.topLeft.bottom();
}

} // namespace orvane::NotchNowPlaying
