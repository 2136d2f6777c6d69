#pragma once

#include "ViewTweaks/ViewTweaksGlobal.h"

#include <QUrl>
#include <QWidget>

#include <functional>

namespace ViewTweaks {

// App-level actions callable from anywhere, also outside a view. Opening the
// app's settings or one of its windows by identifier needs the app's own
// window registry and has no meaning in a library: not offered.
namespace AppActions {
// Hands url to the desktop (its default handler); false when nothing
// accepted it.
VIEWTWEAKS_EXPORT bool openURL(const QUrl &url);
// Opens a local file with the desktop's handler for its type; false for a
// URL that is no existing local file, or when nothing accepted it.
VIEWTWEAKS_EXPORT bool openDocument(const QUrl &file);
} // namespace AppActions

// Runs body with the window that hosts view (a view without parent is its
// own window; none without a view).
VIEWTWEAKS_EXPORT void withCurrentWindow(const QWidget *view, const std::function<void(QWidget *window)> &body);

// The floating-panel window style: a tool window that stays above the
// others. Set before the window is shown.
VIEWTWEAKS_EXPORT void setFloatingWindowStyle(QWidget *window);

} // namespace ViewTweaks
