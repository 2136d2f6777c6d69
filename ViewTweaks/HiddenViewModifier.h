#pragma once

#include "ViewTweaks/ViewTweaksGlobal.h"

#include <QAbstractItemView>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace ViewTweaks {

// When a window's toolbar shows while the window is full screen.
enum class FullScreenToolbarBehavior {
    showsWithWindow,
    showsWithMenuBar,
    automatic
};

// When a list shows the handles that reorder its rows.
enum class ListAccessoryVisibility {
    always,
    editing,
    automatic
};

// The toolkit's value for each case. A full-screen window on Linux has no
// menu bar that slides in, so "with the menu bar" keeps the toolbar hidden;
// automatic leaves the toolkit's own choice (none).
VIEWTWEAKS_EXPORT std::optional<bool> toolbarVisibleInFullScreen(FullScreenToolbarBehavior behavior);
// Rows are moved by dragging them inside the list: always, only while the
// list is being edited, or as the view was set up (none).
VIEWTWEAKS_EXPORT std::optional<QAbstractItemView::DragDropMode> reorderDragDropMode(ListAccessoryVisibility visibility,
                                                                                     bool editing);

// Plain-named tweaks of a view that the toolkit has no single call for. Holds
// the view and nothing else; each method changes or wraps it and returns the
// result, which takes the view's place in its parent's layout.
class VIEWTWEAKS_EXPORT HiddenViewModifier {
public:
    explicit HiddenViewModifier(QWidget *content) : m_content(content) {}
    QWidget *content() const { return m_content; }

    // The view with a bar of small controls attached under it, both on one
    // framed ground (the bar under a list that adds and removes rows). The
    // bar is the caller's widget; the result owns both.
    QWidget *accessoryBar(QWidget *bar) const;
    // An item view whose rows can be dragged to a new place as visibility
    // says; other views are returned unchanged.
    QWidget *listReorderControlVisibility(ListAccessoryVisibility visibility, bool editing = false) const;

private:
    QPointer<QWidget> m_content;
};

// The tweaks of a view.
inline HiddenViewModifier hidden(QWidget *view)
{
    return HiddenViewModifier(view);
}

} // namespace ViewTweaks
