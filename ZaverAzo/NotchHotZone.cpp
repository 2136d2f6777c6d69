/*
 * Keeps invisible X11 windows at the top centre of the screens and turns pointer events on them
 * into app events. Changes of the two settings or of the displays lead to update(), which computes
 * the zones and lets setZones() replace the windows. nativeEventFilter() then matches incoming
 * events against those window ids: entering posts a notification, and a left press goes into a
 * channel shared by the whole process, which notchZoneClicks() hands out.
 */
#include "ZaverAzo/NotchHotZone.h"

#include "OrvaneCore/Display.h"
#include "Platform/NotificationCenter/NotificationCenter.h"
#include "Platform/Screens/ScreenProvider.h"
#include "ZaverAzo/NotchEnvironment.h"
#include "ZaverAzo/NotchSettings.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>

namespace orvane {

namespace {
// Null without a GUI application or when Qt does not run on X11; callers must check.
xcb_connection_t *connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

Channel<QPointF> &clickChannel()
{
    static Channel<QPointF> channel;
    return channel;
}
} // namespace

QRect notchHotZone(const QRect &screen)
{
    const QSize size = nominalNotchSize;
    // Integer division rounds the left edge down: on a screen 1920 wide at x 0, (1920 - 185) / 2
    // gives 867.
    return QRect(screen.x() + (screen.width() - size.width()) / 2, screen.y(), size.width(), size.height());
}

QList<QRect> notchHotZones(const QList<QRect> &screens, bool showOnHover, bool showOnClick)
{
    QList<QRect> zones;
    if (showOnHover || showOnClick)
        for (const QRect &screen : screens)
            zones.append(notchHotZone(screen));
    return zones;
}

Stream<QPointF> notchZoneClicks()
{
    return clickChannel().stream();
}

NotchHotZones::NotchHotZones(const Key<bool> &showOnClick, QObject *parent) : QObject(parent)
{
    // The event dispatcher must exist by now, so create this object after the application; without
    // one no filter is installed and the zones report nothing.
    if (auto *dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->installNativeEventFilter(this);
    m_subscriptions.push_back(Keys::notchShowOnHover().values().subscribe([this](bool on) {
        m_showOnHover = on;
        update();
    }));
    m_subscriptions.push_back(showOnClick.values().subscribe([this](bool on) {
        m_showOnClick = on;
        update();
    }));
    m_subscriptions.push_back(Display::reconfigurations().subscribe([this](const DisplayReconfiguration &change) {
        // The report at the start of a reconfiguration is skipped; a later one updates the zones.
        if (!(change.flags & DisplayChange::beginConfiguration))
            update();
    }));
}

NotchHotZones::~NotchHotZones()
{
    // The filter goes first, then the empty list destroys the windows that are left.
    if (auto *dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->removeNativeEventFilter(this);
    setZones({});
}

void NotchHotZones::update()
{
    const ScreenProvider &provider = ScreenProvider::current();
    QList<QRect> screens;
    for (const ScreenInfo &screen : provider.screens())
        screens.append(provider.desktopRect(screen.frame).toRect());
    setZones(notchHotZones(screens, m_showOnHover, m_showOnClick));
}

void NotchHotZones::setZones(const QList<QRect> &zones)
{
    // The window count matters as well: zones stored while there was no connection have no
    // windows, so the same list must still get through to create them.
    if (zones == m_zones && m_windows.size() == size_t(zones.size()))
        return;
    m_zones = zones;
    xcb_connection_t *c = connection();
    if (!c)
        return;
    // Windows are not moved or reused; a changed list replaces the whole set.
    for (quint32 window : m_windows)
        xcb_destroy_window(c, window);
    m_windows.clear();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    for (const QRect &zone : zones) {
        const xcb_window_t window = xcb_generate_id(c);
        // Input only: it draws nothing and never covers what is beneath.
        const uint32_t values[] = {1, XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_BUTTON_PRESS};
        // The values must follow the order of the mask bits: override-redirect, then the event
        // mask. Override-redirect keeps the window manager from placing or decorating the window.
        xcb_create_window(c, 0, window, root, qint16(zone.x()), qint16(zone.y()), quint16(zone.width()),
                          quint16(zone.height()), 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                          XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(c, window);
        m_windows.push_back(window);
    }
    // xcb buffers requests, so without the flush the changes could wait unsent.
    xcb_flush(c);
    logger().notice(QStringLiteral("Notch zones: %1").arg(zones.size()));
}

bool NotchHotZones::isZone(quint32 window) const
{
    return std::find(m_windows.begin(), m_windows.end(), window) != m_windows.end();
}

bool NotchHotZones::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<xcb_generic_event_t *>(message);
    // The top bit marks events sent by another client; masking it off leaves the plain event type.
    switch (event->response_type & ~0x80) {
    case XCB_ENTER_NOTIFY:
        if (isZone(reinterpret_cast<const xcb_enter_notify_event_t *>(event)->event)) {
            logger().notice(QStringLiteral("Pointer entered the notch zone"));
            NotificationCenter::defaultCenter().post(NotchNotification::mouseInside);
        }
        // False lets Qt go on handling the event, as in the other branches.
        return false;
    case XCB_BUTTON_PRESS: {
        // The press only tells window and button; the position sent is where the provider finds
        // the pointer now, not the coordinates in the event.
        const auto *press = reinterpret_cast<const xcb_button_press_event_t *>(event);
        // The zone was the pointer's way in: the click counts like any other.
        if (press->detail == XCB_BUTTON_INDEX_1 && isZone(press->event))
            clickChannel().send(ScreenProvider::current().mouseLocation());
        return false;
    }
    default: return false;
    }
}

} // namespace orvane
