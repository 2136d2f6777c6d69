#pragma once

#include <QKeySequence>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

class QAction;
class QWidget;

namespace orvane {

// A menu item marked as the alternate of the item before it (shown in its
// place while its modifiers are held) carries this property set to true.
inline constexpr const char *alternateMenuItemProperty = "alternate";

// Sets an action's shortcut modifiers. They are kept on their own, so the
// order of setting modifiers and key does not matter. The keypad modifier is
// the mark of an alternate item: it makes the action an alternate and never
// reaches the visible shortcut.
void setKeyEquivalentModifierMask(QAction &action, Qt::KeyboardModifiers modifiers);
// The modifiers last set; before any, those of the action's shortcut.
Qt::KeyboardModifiers keyEquivalentModifierMask(const QAction &action);
// Sets an action's shortcut key, held with the modifier mask; no key
// (Qt::Key(0)) leaves the action without a shortcut and keeps the mask.
void setKeyEquivalent(QAction &action, Qt::Key key);

// The frame a window is resized to, in bottom-left frame coordinates: with
// an origin, there; without one, the window keeps its bottom edge and its
// horizontal centre.
QRectF animatedFrame(const QRectF &current, const QSizeF &size, std::optional<QPointF> origin = std::nullopt);

// Leaves only the close button in the title bar.
void hideMiniaturizeAndZoomButtons(QWidget *window);

// The settings window carries this object name.
inline constexpr const char *settingsWindowIdentifier = "OrvaneSettingsWindow";
bool isSettingsWindow(const QWidget *window);

} // namespace orvane
