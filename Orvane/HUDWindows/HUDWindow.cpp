#include "Orvane/HUDWindows/HUDWindow.h"

#include "Helpers/Drawing.h"
#include "Helpers/Transitions.h"
#include "Platform/PictureFrames/X11PictureFrames.h"
#include "Platform/WindowShape/InputShape.h"
#include "Platform/WindowShape/OnScreenDisplayRole.h"

#include <QBackingStore>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWindow>

#include <algorithm>
#include <iterator>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace orvane {

namespace {
constexpr const char *shapedProperty = "orvaneHUDShape";
}

HUDWindow::HUDWindow(const QRect &screenFrame, CompositingState &compositing)
    : QWidget(nullptr,
              Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint
                  | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
      m_compositing(compositing)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    // A pixel at the screen's corner until a HUD shows.
    m_extent = QRect(0, 0, 1, 1);
    setScreenFrame(screenFrame);
    // Without a compositing manager the HUDs' transitions neither fade nor
    // blur: the X server would show those pixels dark.
    setTranslucencyShows(m_compositing.isActive());
    // Frames that move the HUD whole go to the X server as a picture.
    useX11PictureFrames();
    m_compositingChanges = m_compositing.changes().subscribe([this](bool active) {
        setTranslucencyShows(active);
        updateShape();
    });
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

void HUDWindow::setScreenFrame(const QRect &frame)
{
    const bool changed = frame != m_screenFrame;
    m_screenFrame = frame;
    setGeometry(m_extent.translated(frame.topLeft()));
    if (changed)
        emit resized();
    updateShape();
}

void HUDWindow::place(QWidget *view, const QRect &rect)
{
    auto *window = qobject_cast<HUDWindow *>(view->parentWidget());
    view->setGeometry(window ? rect.translated(-window->offset()) : rect);
}

void HUDWindow::markShaped(HUDView *view)
{
    view->setProperty(shapedProperty, true);
    if (auto *window = qobject_cast<HUDWindow *>(view->window()))
        window->m_shaped.reset();
}

void HUDWindow::shapeChanged(QWidget *view)
{
    if (auto *window = qobject_cast<HUDWindow *>(view->window())) {
        window->forgetShapes(view);
        window->applyShape();
    }
}

HUDWindow::KeptShapes &HUDWindow::keptShapes(const HUDView &view) const
{
    for (KeptShapes &kept : m_keptShapes)
        if (kept.view == &view)
            return kept;
    return m_keptShapes.emplace_back(KeptShapes{const_cast<HUDView *>(&view), {}, {}, {}});
}

namespace {
template <class T, class F>
const T &keptOr(std::optional<T> &slot, F ask)
{
    if (!slot)
        slot = ask();
    return *slot;
}
} // namespace

QRect HUDWindow::drawExtentOf(const HUDView &view) const
{
    return keptOr(keptShapes(view).drawExtent, [&] { return view.drawExtent(); });
}

QRegion HUDWindow::visibleShapeOf(const HUDView &view, bool withShadow) const
{
    return keptOr(keptShapes(view).visible[withShadow], [&] { return view.visibleShape(withShadow); });
}

QRegion HUDWindow::inputShapeOf(const HUDView &view) const
{
    return keptOr(keptShapes(view).input, [&] { return view.inputShape(); });
}

// The shapes of the view changed is, or is in, or holds, go; so do those of
// views that are gone.
void HUDWindow::forgetShapes(const QWidget *changed)
{
    std::erase_if(m_keptShapes, [changed](const KeptShapes &kept) {
        const HUDView *v = kept.view.data();
        return !v || v == changed || v->isAncestorOf(changed) || changed->isAncestorOf(v);
    });
}

std::vector<HUDView *> HUDWindow::shapedViews(bool visibleOnly) const
{
    if (!m_shaped) {
        m_shaped.emplace();
        for (HUDView *v : findChildren<HUDView *>())
            if (v->property(shapedProperty).toBool())
                m_shaped->emplace_back(v);
    }
    std::vector<HUDView *> out;
    for (HUDView *v : *m_shaped)
        if (v && isAncestorOf(v) && (!visibleOnly || v->isVisibleTo(this)))
            out.push_back(v);
    return out;
}

QRegion HUDWindow::shapedUnion(const std::function<QRegion(const HUDView &)> &shape) const
{
    QRegion out;
    for (const HUDView *v : shapedViews(true))
        out += shape(*v).translated(v->mapTo(this, QPoint(0, 0)));
    return out & QRegion(rect());
}

// The window covers what the visible views that draw something may draw,
// within the screen: a view that draws nothing now (the closed virtual notch)
// would stretch it across the screen to a HUD at the other edge. While none
// draws yet, it covers what they all may draw, so that it stands in place
// for their first frame; with none visible it stays as it is. Its views move
// against it, so they keep their places on the screen.
void HUDWindow::fitToViews()
{
    const bool withShadow = m_compositing.isActive();
    const auto extentOf = [this](const std::vector<HUDView *> &views) {
        QRect extent;
        for (const HUDView *v : views)
            extent |= drawExtentOf(*v).translated(v->mapTo(this, QPoint(0, 0)) + offset());
        return extent;
    };
    const std::vector<HUDView *> visible = shapedViews(true);
    std::vector<HUDView *> drawing;
    std::copy_if(visible.begin(), visible.end(), std::back_inserter(drawing),
                 [&](const HUDView *v) { return !visibleShapeOf(*v, withShadow).isEmpty(); });
    QRect extent = extentOf(drawing.empty() ? visible : drawing);
    extent &= QRect(QPoint(0, 0), m_screenFrame.size());
    if (extent.isEmpty() || extent == m_extent)
        return;
    const QPoint shift = m_extent.topLeft() - extent.topLeft();
    m_extent = extent;
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->move(child->pos() + shift);
    setGeometry(extent.translated(m_screenFrame.topLeft()));
}

QRegion HUDWindow::boundingShape() const
{
    const bool withShadow = m_compositing.isActive();
    return shapedUnion([this, withShadow](const HUDView &v) { return visibleShapeOf(v, withShadow); });
}

QRegion HUDWindow::inputShape() const
{
    return shapedUnion([this](const HUDView &v) { return inputShapeOf(v); });
}

void HUDWindow::updateShape()
{
    m_keptShapes.clear();
    applyShape();
}

void HUDWindow::applyShape()
{
    // Moving the views reports back here; the shape follows once they stand.
    if (m_fitting)
        return;
    m_fitting = true;
    fitToViews();
    m_fitting = false;
    const QRegion shape = boundingShape();
    // An empty region would lift the mask altogether; a pixel outside the
    // window leaves nothing of it.
    setMask(shape.isEmpty() ? QRegion(-1, -1, 1, 1) : shape);
    applyInputShape();
}

// Qt shapes only what a window shows; where it takes the pointer is set
// here, on the native window once it exists.
void HUDWindow::applyInputShape()
{
    if (!windowHandle() || !windowHandle()->handle())
        return;
    const QRegion shape = inputShape();
    if (m_appliedInputShape == shape)
        return;
    setInputShape(windowHandle(), shape);
    m_appliedInputShape = shape;
}

bool HUDWindow::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest)
        emit layoutRequested();
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved)
        m_shaped.reset();
    if (event->type() == QEvent::WinIdChange) {
        // A new native window starts as a normal window of Qt's making, taking
        // the pointer everywhere.
        setOnScreenDisplayRole(windowHandle());
        m_appliedInputShape.reset();
        applyInputShape();
        if (windowHandle())
            windowHandle()->installEventFilter(this);
    }
    return QWidget::event(event);
}

// The native window hands each pointer event to the front-most widget under
// it, and every view covers the whole window: a HUD in front would take the
// pointer over one behind it (the volume HUD over the notch bar's buttons).
// Before that, views whose input shape misses the point let it through.
bool HUDWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == windowHandle()) {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::Wheel: letPointerThrough(static_cast<QSinglePointEvent *>(event)->position().toPoint()); break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void HUDWindow::letPointerThrough(const QPoint &point)
{
    for (HUDView *v : shapedViews(true))
        if (v->parentWidget() == this)
            v->setAttribute(Qt::WA_TransparentForMouseEvents, !inputShapeOf(*v).contains(point - v->pos()));
}

void HUDWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateShape();
}

// A hidden window keeps no buffer of its size: the next show paints all of
// it anew anyway, into a buffer made at the size it has then. What the show
// took from the heap and gave back goes back to the system too: the app
// idles until the next key, mostly for hours.
void HUDWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (QBackingStore *store = backingStore())
        store->resize(QSize(1, 1));
    // The shadow the HUDs' frames share goes too: the next show makes it again.
    releaseKeptShadow();
#ifdef __GLIBC__
    // Once the views, hidden after the window, have let go of their pictures.
    QMetaObject::invokeMethod(
        this, [] { malloc_trim(0); }, Qt::QueuedConnection);
#endif
}

} // namespace orvane
