#include "Orvane/HUDWindows/LayerShellHost.h"

#include "Orvane/HUDWindows/HUDWindow.h"
#include "Platform/Wayland/WaylandDisplay.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>
#include <QWindow>

namespace orvane {

namespace {
double pixelRatioOf(const QString &output)
{
    for (const QScreen *screen : QGuiApplication::screens())
        if (screen->name() == output)
            return screen->devicePixelRatio();
    return 1;
}
} // namespace

LayerShellHost::LayerShellHost(HUDWindow &window, WaylandDisplay &display, QString output)
    : QObject(&window),
      m_window(&window),
      m_display(display),
      m_surface(display, QStringLiteral("orvane-hud")),
      m_output(std::move(output))
{
    // Qt keeps the window's widgets shown and asks for their repaints, and
    // puts nothing of it on the screen itself.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.installEventFilter(this);
    m_surface.setPointerHandler([this](const WaylandDisplay::PointerEvent &event) { deliverPointer(event); });
    connect(&m_surface, &LayerSurface::presented, this, [this] {
        if (m_firstFrame) {
            m_firstFrame = false;
            logger().notice(QStringLiteral("First frame on %1").arg(m_output));
        }
        if (m_dirty)
            present();
    });
}

bool LayerShellHost::wanted()
{
    return QGuiApplication::platformName() == QLatin1String("wayland");
}

WaylandDisplay &LayerShellHost::sessionDisplay()
{
    static WaylandDisplay *display = new WaylandDisplay(QString(), qApp);
    return *display;
}

void LayerShellHost::setOutput(const QString &output)
{
    if (output == m_output)
        return;
    m_output = output;
    repaintSoon();
}

bool LayerShellHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Show:
            m_firstFrame = true;
            repaintSoon();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        // A view asked for a repaint (or the window's shape changed).
        case QEvent::UpdateRequest: repaintSoon(); break;
        case QEvent::Hide:
            m_dirty = false;
            m_firstFrame = false;
            m_surface.hide();
            break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Once the event loop is back: the views that asked have their new state by
// then, and repaints asked together make one picture.
void LayerShellHost::repaintSoon()
{
    m_dirty = true;
    if (m_scheduled || !m_surface.isReadyForFrame())
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_scheduled = false;
            if (m_dirty && m_surface.isReadyForFrame())
                present();
        },
        Qt::QueuedConnection);
}

void LayerShellHost::present()
{
    m_dirty = false;
    // A compositor without the layer shell was logged once, when it was reached.
    if (!m_window || !m_window->isVisible() || m_window->size().isEmpty() || !m_display.isUsable())
        return;
    HUDWindow &window = *m_window;
    const double ratio = pixelRatioOf(m_output);
    QImage picture(window.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        // Only what the views draw: the window's own background stays clear.
        QPainter painter(&picture);
        painter.setClipRegion(window.boundingShape());
        window.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    LayerSurface::Placement placement;
    placement.output = m_output;
    placement.anchor = Qt::TopEdge | Qt::LeftEdge;
    placement.margins = QMargins(window.offset().x(), window.offset().y(), 0, 0);
    placement.inputRegion = window.inputShape();
    placement.besidePanels = false;
    m_surface.show(picture, placement);
}

// As the window's own pointer events would come from Qt: to its native
// window, which hands them to the widget under the pointer (or the one that
// took the press) after HUDWindow's filter has let them through where a
// view takes none.
void LayerShellHost::deliverPointer(const WaylandDisplay::PointerEvent &event)
{
    if (!m_window || !m_window->isVisible())
        return;
    QWindow *native = m_window->windowHandle();
    if (!native)
        return;
    const QPointF local = event.position;
    const QPointF global = local + m_window->geometry().topLeft();
    using Kind = WaylandDisplay::PointerEvent::Kind;
    switch (event.kind) {
    case Kind::enter: {
        QEnterEvent enter(local, local, global);
        QCoreApplication::sendEvent(native, &enter);
        QMouseEvent move(QEvent::MouseMove, local, local, global, Qt::NoButton, event.buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(native, &move);
        break;
    }
    case Kind::motion: {
        QMouseEvent move(QEvent::MouseMove, local, local, global, Qt::NoButton, event.buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(native, &move);
        break;
    }
    case Kind::press:
    case Kind::release: {
        QMouseEvent button(event.kind == Kind::press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, local,
                           local, global, event.button, event.buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(native, &button);
        break;
    }
    case Kind::wheel: {
        QWheelEvent wheel(local, global, QPoint(), event.angleDelta, event.buttons, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QCoreApplication::sendEvent(native, &wheel);
        break;
    }
    case Kind::leave: {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(native, &leave);
        break;
    }
    }
}

} // namespace orvane
