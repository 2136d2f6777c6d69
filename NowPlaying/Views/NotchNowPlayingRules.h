#pragma once

#include "OrvaneCore/HUDModelTypes.h"
#include "Platform/Screens/ScreenProvider.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace orvane {

// What the notch now-playing view decides, as plain functions: which
// content it shows, how wide the row and its text may be, whether it asks
// the notch to open, and whether a click lands on the notch.
namespace NotchNowPlaying {

// The settings window is editing the now-playing or the notch HUD.
bool isEditMode(const std::optional<HUDKind> &editModeKind);

enum class Content {
    row, // artwork, texts, progress and buttons
    placeholder, // "No Audio Playing" below a notch-sized gap
    nothing,
};
Content contentChoice(bool hasItem, bool shouldShow, bool editMode);

// The row's width rules. Without a fixed width the row is at least the
// notch + 60 (160 without a notch) and the text column stays between the
// notch − 14 and the notch + 100 (86 and 200 without a notch); a fixed width
// sets the row's width and lifts the text column's limits.
struct WidthLimits {
    double rowMinimum = 0;
    std::optional<double> rowWidth;
    std::optional<double> textMinimum;
    std::optional<double> textMaximum;
    bool spacerBeforeButtons = false; // pushes the buttons' room to the trailing edge
};
WidthLimits widthLimits(const QSizeF &notchSize, bool hasNotch, std::optional<double> fixedWidth);
// The placeholder's minimum width: the row's minimum.
double placeholderMinimumWidth(const QSizeF &notchSize, bool hasNotch);

inline constexpr double rowHeight = 70;
inline constexpr double rowPadding = 12; // leading, trailing and bottom
inline constexpr double rowSpacing = 12;

// The inputs of the visibility rule.
struct Visibility {
    bool hasItem = false;
    bool visible = false; // the model's
    bool showExpanded = false;
    bool isHovering = false;
    bool isPlaying = false;
    bool editMode = false;
    bool focusFilterAllowed = true;
    bool systemIsLocked = false;
    LockscreenMode showOnLockscreen = LockscreenMode::whenPlayingMedia;
    bool mouseInsideNotch = false;
    bool notchShowOnHover = true;
};
// Whether the view shows its content and asks the notch to open: the
// model's wish (with an item or in edit mode) unless the Focus filter hides
// now playing or the lock screen forbids it; then the lock-screen rule; then
// hovering over the notch.
bool shouldShow(const Visibility &in);

// The strips left and right of a notch, in global coordinates (origin
// bottom left, y up).
struct NotchAreas {
    QRectF topLeft;
    QRectF topRight;
};
// The first screen that has a notch and is the active one (the one the user
// works in); the strip right of the notch mirrors the left one about the
// screen's centre. None when no screen qualifies.
std::optional<NotchAreas> activeNotchAreas(const QList<ScreenInfo> &screens, std::optional<DisplayID> activeDisplay);
// Whether a click at a global location is on the notch: between the two
// strips and within their height, bounds included.
bool isOnNotch(const QPointF &global, const NotchAreas &areas);

} // namespace NotchNowPlaying

} // namespace orvane
