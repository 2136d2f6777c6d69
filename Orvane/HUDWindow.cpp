/*
 * Masks a frameless top-level window to the marked widgets inside it. markShaped only sets a
 * property; contentShape gathers the marked widgets each time updateShape runs, which is at
 * construction, on a resize and on shapeChanged. RootView fills the window with a
 * WindowManagerView and passes it the environment with the current edit mode written in.
 */
#include "Orvane/HUDWindow.h"

#include "Orvane/AppDelegate.h"
#include "Orvane/WindowManagerView.h"

#include <QResizeEvent>

namespace orvane {

namespace {
constexpr const char *shapedProperty = "orvaneHUDShape";
}

HUDWindow::HUDWindow(const QRect &geometry)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint
                           | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setGeometry(geometry);
    // There are no children yet, so the window starts out masked to nothing.
    updateShape();
}

void HUDWindow::orderFront()
{
    logger().notice(QStringLiteral("Ordering Front %1").arg(objectName()));
    orderFrontRegardless();
}

void HUDWindow::orderOut()
{
    logger().notice(QStringLiteral("Ordering out %1").arg(objectName()));
    hide();
}

void HUDWindow::orderFrontRegardless()
{
    show();
    raise();
}

void HUDWindow::markShaped(QWidget *widget)
{
    widget->setProperty(shapedProperty, true);
}

void HUDWindow::shapeChanged(QWidget *widget)
{
    if (auto *window = qobject_cast<HUDWindow *>(widget->window()))
        window->updateShape();
}

QRegion HUDWindow::contentShape() const
{
    QRegion shape;
    for (const QWidget *w : findChildren<QWidget *>()) {
        // isVisibleTo ignores whether the window itself is shown, so the shape can be worked out
        // before the first show.
        if (!w->property(shapedProperty).toBool() || !w->isVisibleTo(this))
            continue;
        // A widget without a mask counts with its whole rectangle: one of 100x20 at (30, 40) adds
        // x 30 to 129 and y 40 to 59.
        const QRegion own = w->mask().isEmpty() ? QRegion(w->rect()) : w->mask();
        shape += own.translated(w->mapTo(this, QPoint(0, 0)));
    }
    return shape & QRegion(rect());
}

void HUDWindow::updateShape()
{
    const QRegion shape = contentShape();
    // An empty region would lift the mask altogether; a pixel outside the
    // window leaves nothing of it.
    setMask(shape.isEmpty() ? QRegion(-1, -1, 1, 1) : shape);
}

void HUDWindow::resizeEvent(QResizeEvent *event)
{
    // The children take the new size before updateShape, which reads their geometry.
    for (auto *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->setGeometry(rect());
    QWidget::resizeEvent(event);
    updateShape();
}

// ---- RootView ----

HUDWindow::RootView::RootView(AppDelegate &appDelegate, HUDWindow *window, HUDView *content)
    : HUDView(window), m_appDelegate(appDelegate), m_windowManager(new WindowManagerView(window, content, this))
{
    if (window)
        setGeometry(window->rect());
    m_editMode = m_appDelegate.editMode.changes().subscribe([this](const std::optional<HUDKind> &) { push(); });
}

void HUDWindow::RootView::setEnvironment(const HUDEnvironment &environment)
{
    m_environment = environment;
    push();
}

void HUDWindow::RootView::push()
{
    // The edit mode goes into a copy, read afresh on each push, so m_environment stays as it was
    // handed in.
    HUDEnvironment env = m_environment;
    env.editModeKind = m_appDelegate.editMode.get();
    m_windowManager->setEnvironment(env);
}

void HUDWindow::RootView::resizeEvent(QResizeEvent *event)
{
    m_windowManager->setGeometry(rect());
    HUDView::resizeEvent(event);
}

} // namespace orvane
