/*
 * Asks the desktop to open URLs and local files, and reaches or restyles the window around a view.
 */
#include "ViewTweaks/AppActions.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace ViewTweaks {

bool AppActions::openURL(const QUrl &url)
{
    return url.isValid() && QDesktopServices::openUrl(url);
}

bool AppActions::openDocument(const QUrl &file)
{
    // A folder fails isFile(), so it is refused before the desktop is asked.
    if (!file.isLocalFile() || !QFileInfo(file.toLocalFile()).isFile())
        return false;
    return QDesktopServices::openUrl(file);
}

void withCurrentWindow(const QWidget *view, const std::function<void(QWidget *window)> &body)
{
    body(view ? view->window() : nullptr);
}

void setFloatingWindowStyle(QWidget *window)
{
    // The OR keeps the flags already set; changing flags hides a window that is already shown.
    window->setWindowFlags(window->windowFlags() | Qt::Tool | Qt::WindowStaysOnTopHint);
}

} // namespace ViewTweaks
