/*
 * Reads the desktop's screens from Qt and reports them in bottom-left coordinates, leaving the
 * flip and the ids to ScreenGeometry. The constructor records an id and a geometry for each screen
 * and connects Qt's signals; the handlers then keep both tables current and send changes through
 * m_changes. Queries read geometry from Qt afresh and take ids from the table. Finding the main
 * screen may also ask the X server over Qt's own connection, which blocks until it answers.
 */
#include "Platform/Screens/QtScreenProvider.h"

#include "Platform/Xcb/Xcb.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace orvane {

QtScreenProvider::QtScreenProvider()
{
    // Without a QGuiApplication nothing is watched, and no changes are ever sent.
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    // Screens present at the start are recorded without an add change.
    for (QScreen *s : QGuiApplication::screens())
        watch(s);
    connect(app, &QGuiApplication::screenAdded, this, [this](QScreen *s) {
        // Recording comes first: the id sent next is read from the table, which gives 0 for an
        // unknown screen.
        watch(s);
        m_changes.send({m_ids.value(s), DisplayChange::add});
    });
    connect(app, &QGuiApplication::screenRemoved, this, [this](QScreen *s) {
        // The id comes from the table, not from the departing screen. Taking it also drops the
        // pointer, which must not stay behind as a key.
        const DisplayID id = m_ids.take(s);
        m_geometry.remove(s);
        m_changes.send({id, DisplayChange::remove});
    });
    connect(app, &QGuiApplication::primaryScreenChanged, this, [this](QScreen *s) {
        // The primary screen is null once no screen is left.
        if (s)
            m_changes.send({m_ids.value(s), DisplayChange::setMain});
    });
}

DisplayID QtScreenProvider::displayID(const QScreen *s)
{
    return ScreenGeometry::displayID(s->name(), s->manufacturer(), s->model(), s->serialNumber());
}

void QtScreenProvider::watch(QScreen *s)
{
    m_ids.insert(s, displayID(s));
    m_geometry.insert(s, s->geometry());
    connect(s, &QScreen::geometryChanged, this, [this, s](const QRect &g) {
        // The signal carries only the new geometry, so the old one comes from the table and is
        // replaced after the comparison. A 1920x1080 screen going from x 0 to x 1920 gives moved
        // alone; a new size as well gives moved and setMode, 2 + 8 = 10.
        const quint32 flags = ScreenGeometry::flagsForGeometryChange(m_geometry.value(s), g);
        m_geometry.insert(s, g);
        if (flags)
            m_changes.send({m_ids.value(s), flags});
    });
    connect(s, &QScreen::availableGeometryChanged, this, [this, s] {
        m_changes.send({m_ids.value(s), DisplayChange::desktopShapeChanged});
    });
}

ScreenInfo QtScreenProvider::info(const QScreen *s) const
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    const QRectF p = primary ? QRectF(primary->geometry()) : QRectF();
    ScreenInfo i;
    // A screen that isn't watched gets its id computed from its present details.
    i.displayID = m_ids.value(s, displayID(s));
    i.frame = ScreenGeometry::toBottomLeft(s->geometry(), p);
    i.visibleFrame = ScreenGeometry::toBottomLeft(s->availableGeometry(), p);
    i.builtIn = ScreenGeometry::isBuiltinConnector(s->name());
    i.name = s->name();
    return i;
}

QList<ScreenInfo> QtScreenProvider::screens() const
{
    QList<ScreenInfo> out;
    for (const QScreen *s : QGuiApplication::screens())
        out << info(s);
    return out;
}

// Asked once per connection: the answer never changes, and a key press is
// waiting for it.
uint32_t QtScreenProvider::activeWindowAtom(xcb_connection_t *c) const
{
    if (c != m_atomConnection) {
        // The length leaves out the terminating zero. The 0 before it asks for the atom to be
        // created if it doesn't exist, so XCB_ATOM_NONE here means the request failed; that result
        // is kept for the connection too.
        static const char name[] = "_NET_ACTIVE_WINDOW";
        const auto reply = Xcb::reply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr));
        m_activeWindowAtom = reply ? reply->atom : uint32_t(XCB_ATOM_NONE);
        m_atomConnection = c;
    }
    return m_activeWindowAtom;
}

// The screen holding the centre of the desktop's active window.
QScreen *QtScreenProvider::activeWindowScreen() const
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return nullptr;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t atom = activeWindowAtom(c);
    if (atom == XCB_ATOM_NONE)
        return nullptr;
    // One 32-bit unit is requested, room for a single window id.
    const auto prop
        = Xcb::reply(xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom, XCB_ATOM_WINDOW, 0, 1), nullptr));
    xcb_window_t active = XCB_WINDOW_NONE;
    // This length is in bytes, and is 0 when the property isn't set.
    if (prop && xcb_get_property_value_length(prop.get()) >= 4)
        active = *static_cast<xcb_window_t *>(xcb_get_property_value(prop.get()));
    if (active == XCB_WINDOW_NONE)
        return nullptr;
    // The window may have closed since the property was read; there is then no reply, and
    // mainScreen falls back to the primary screen.
    const auto geo = Xcb::reply(xcb_get_geometry_reply(c, xcb_get_geometry(c, active), nullptr));
    if (!geo)
        return nullptr;
    // A window's own x and y are relative to its parent, often the window manager's frame, so its
    // corner is translated to the root window.
    const auto tr
        = Xcb::reply(xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, active, root, 0, 0), nullptr));
    if (!tr)
        return nullptr;
    // In X pixels: a window of 800x600 at (1000, 200) has its centre at (1400, 500), which a ratio
    // of 2 turns into (700, 250).
    const QPoint centre(tr->dst_x + geo->width / 2, tr->dst_y + geo->height / 2);
    // Qt's screen geometry is in device-independent pixels.
    return QGuiApplication::screenAt(centre / qApp->devicePixelRatio());
}

std::optional<ScreenInfo> QtScreenProvider::mainScreen() const
{
    // One screen is the main one whatever window is active; the X server is
    // not asked.
    if (const auto screens = QGuiApplication::screens(); screens.size() == 1)
        return info(screens.first());
    const QScreen *s = nullptr;
    // A focused window of this application settles it without a round trip to the X server.
    if (QWindow *w = QGuiApplication::focusWindow())
        s = w->screen();
    if (!s)
        s = activeWindowScreen();
    if (!s)
        s = QGuiApplication::primaryScreen();
    if (!s)
        return std::nullopt;
    return info(s);
}

QPointF QtScreenProvider::mouseLocation() const
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    return ScreenGeometry::pointToBottomLeft(QCursor::pos(), primary ? QRectF(primary->geometry()) : QRectF());
}

QRectF QtScreenProvider::desktopRect(const QRectF &frame) const
{
    // Unlike the base rule, this respects a primary screen below the desktop's top edge. With the
    // primary at y 200 and 1080 high, a 50 high frame at y 0 lands at 1280 - 50 = 1230, not 1030.
    const QScreen *primary = QGuiApplication::primaryScreen();
    return ScreenGeometry::fromBottomLeft(frame, primary ? QRectF(primary->geometry()) : QRectF());
}

bool QtScreenProvider::isBuiltin(DisplayID display) const
{
    // The keys are live screens, since removal drops them; an unknown id gives false.
    for (auto it = m_ids.cbegin(); it != m_ids.cend(); ++it)
        if (it.value() == display)
            return ScreenGeometry::isBuiltinConnector(it.key()->name());
    return false;
}

} // namespace orvane
