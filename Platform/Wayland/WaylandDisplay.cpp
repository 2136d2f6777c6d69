/*
 * Keeps a private connection to the Wayland compositor, follows its outputs and passes the first
 * seat's pointer events to handlers registered by surface. The constructor connects, listens to
 * the registry and makes two round trips; from then on a socket notifier drives readEvents(),
 * whose dispatching runs the C listeners below. Those get their Globals or Entry back from the
 * data pointer and write into it, so both need a fixed address for as long as their proxies live.
 * A broken connection or a missing required global ends in fail(), which keeps the first reason.
 */
#include "Platform/Wayland/WaylandDisplay.h"

#include "wlr-layer-shell-unstable-v1-client.h"
#include "xdg-output-unstable-v1-client.h"

#include <QSocketNotifier>

#include <linux/input-event-codes.h>
#include <wayland-client.h>
#include <wayland-cursor.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orvane {

// The registry and the outputs, with the listeners' state.
struct WaylandDisplay::Globals {
    WaylandDisplay *owner = nullptr;
    wl_registry *registry = nullptr;
    zxdg_output_manager_v1 *xdgOutputs = nullptr;

    // One output with its proxies. Held by unique_ptr because its address is the listeners' data:
    // when the vector grows or erases, the pointers move and the entries stay.
    struct Entry {
        Output output;
        zxdg_output_v1 *xdgOutput = nullptr;
        quint32 version = 0;
        Globals *globals = nullptr;
    };
    std::vector<std::unique_ptr<Entry>> outputs;

    // The first seat's pointer, the surface it is over and what it holds.
    wl_seat *seat = nullptr;
    // The seat's registry name, by which removeOutput() tells the seat from an output.
    quint32 seatName = 0;
    wl_pointer *pointer = nullptr;
    // Null makes deliver() drop the event. Set on enter; cleared after leave, with the pointer, or
    // when the surface's handler is forgotten.
    wl_surface *pointerFocus = nullptr;
    QPointF pointerPosition;
    Qt::MouseButtons buttons;
    // At most one per surface: setPointerHandler() erases before it adds.
    std::vector<std::pair<wl_surface *, PointerHandler>> pointerHandlers;
    // The arrow shown over our surfaces, loaded when the pointer first comes.
    wl_cursor_theme *cursorTheme = nullptr;
    wl_surface *cursorSurface = nullptr;

    void global(quint32 name, const char *interface, quint32 version);
    void addOutput(quint32 name, quint32 version);
    void describe(Entry &entry);
    void removeOutput(quint32 name);
    static void release(Entry &entry);
    void seatCapabilities(uint32_t capabilities);
    void releasePointer();
    void showArrow(uint32_t serial);
    // To the handler of the surface the pointer is over, if any.
    void deliver(PointerEvent event);
};

namespace {

constexpr quint32 newestOutput = 4; // the one that names itself

void outputGeometry(void *data, wl_output *, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char *,
                    const char *, int32_t)
{
    static_cast<WaylandDisplay::Globals::Entry *>(data)->output.geometry.moveTo(x, y);
}

void outputMode(void *data, wl_output *, uint32_t flags, int32_t width, int32_t height, int32_t)
{
    // Modes without the current flag are passed over, so the size is that of the mode in use.
    if (flags & WL_OUTPUT_MODE_CURRENT)
        static_cast<WaylandDisplay::Globals::Entry *>(data)->output.geometry.setSize({width, height});
}

void outputDone(void *data, wl_output *)
{
    // The compositor sends done after a batch of properties, so the signal goes out once for the
    // batch and not for each change.
    auto *entry = static_cast<WaylandDisplay::Globals::Entry *>(data);
    Q_EMIT entry->globals->owner->outputsChanged();
}

// Empty, but it must exist: libwayland aborts when an event arrives whose listener slot is null.
// The same goes for the other empty listeners here.
void outputScale(void *, wl_output *, int32_t) {}

void outputName(void *data, wl_output *, const char *name)
{
    static_cast<WaylandDisplay::Globals::Entry *>(data)->output.name = QString::fromUtf8(name);
}

void outputDescription(void *, wl_output *, const char *) {}

// Slots are called by position, so here and in the tables below they stand in the protocol's event
// order.
const wl_output_listener outputListener
    = {outputGeometry, outputMode, outputDone, outputScale, outputName, outputDescription};

void xdgPosition(void *data, zxdg_output_v1 *, int32_t x, int32_t y)
{
    static_cast<WaylandDisplay::Globals::Entry *>(data)->output.geometry.moveTo(x, y);
}

void xdgSize(void *, zxdg_output_v1 *, int32_t, int32_t) {}
void xdgDone(void *, zxdg_output_v1 *) {}

void xdgName(void *data, zxdg_output_v1 *, const char *name)
{
    static_cast<WaylandDisplay::Globals::Entry *>(data)->output.name = QString::fromUtf8(name);
}

void xdgDescription(void *, zxdg_output_v1 *, const char *) {}

const zxdg_output_v1_listener xdgOutputListener = {xdgPosition, xdgSize, xdgDone, xdgName, xdgDescription};

// Kernel button codes as Qt's; NoButton for other codes makes pointerButton() ignore the event.
Qt::MouseButton buttonOf(uint32_t code)
{
    switch (code) {
    case BTN_LEFT: return Qt::LeftButton;
    case BTN_RIGHT: return Qt::RightButton;
    case BTN_MIDDLE: return Qt::MiddleButton;
    case BTN_SIDE: return Qt::BackButton;
    case BTN_EXTRA: return Qt::ForwardButton;
    default: return Qt::NoButton;
    }
}

using Globals = WaylandDisplay::Globals;
using PointerEvent = WaylandDisplay::PointerEvent;

void pointerEnter(void *data, wl_pointer *, uint32_t serial, wl_surface *surface, wl_fixed_t x, wl_fixed_t y)
{
    auto *globals = static_cast<Globals *>(data);
    // A cursor can be set only with the serial of an enter event, so the arrow is set anew on each
    // entry.
    globals->showArrow(serial);
    globals->pointerFocus = surface;
    globals->pointerPosition = QPointF(wl_fixed_to_double(x), wl_fixed_to_double(y));
    // Position and held buttons stay empty here: deliver() fills them from the state, so each
    // listener updates the state before it delivers.
    globals->deliver({PointerEvent::enter, {}, Qt::NoButton, {}, {}});
}

void pointerLeave(void *data, wl_pointer *, uint32_t, wl_surface *)
{
    auto *globals = static_cast<Globals *>(data);
    // Cleared first, so the leave event reports no button held. The focus goes last, since
    // deliver() needs it to find the handler.
    globals->buttons = {};
    globals->deliver({PointerEvent::leave, {}, Qt::NoButton, {}, {}});
    globals->pointerFocus = nullptr;
}

void pointerMotion(void *data, wl_pointer *, uint32_t, wl_fixed_t x, wl_fixed_t y)
{
    auto *globals = static_cast<Globals *>(data);
    globals->pointerPosition = QPointF(wl_fixed_to_double(x), wl_fixed_to_double(y));
    globals->deliver({PointerEvent::motion, {}, Qt::NoButton, {}, {}});
}

void pointerButton(void *data, wl_pointer *, uint32_t, uint32_t, uint32_t code, uint32_t state)
{
    auto *globals = static_cast<Globals *>(data);
    const Qt::MouseButton button = buttonOf(code);
    if (button == Qt::NoButton)
        return;
    const bool pressed = state == WL_POINTER_BUTTON_STATE_PRESSED;
    // Done before delivery, so the event counts the button just pressed and no longer the one just
    // released: with left held, pressing right reports both.
    globals->buttons.setFlag(button, pressed);
    globals->deliver({pressed ? PointerEvent::press : PointerEvent::release, {}, button, {}, {}});
}

// A wheel's notch is 10 units of axis; Qt counts it as 120.
void pointerAxis(void *data, wl_pointer *, uint32_t, uint32_t axis, wl_fixed_t value)
{
    // Wayland counts down and right as positive, Qt up and left, hence the sign: 10 gives -120, a
    // touchpad's 2.5 gives -30.
    const int delta = -qRound(wl_fixed_to_double(value) * 12);
    const QPoint angle = axis == WL_POINTER_AXIS_HORIZONTAL_SCROLL ? QPoint(delta, 0) : QPoint(0, delta);
    static_cast<Globals *>(data)->deliver({PointerEvent::wheel, {}, Qt::NoButton, {}, angle});
}

void pointerFrame(void *, wl_pointer *) {}
void pointerAxisSource(void *, wl_pointer *, uint32_t) {}
void pointerAxisStop(void *, wl_pointer *, uint32_t, uint32_t) {}
void pointerAxisDiscrete(void *, wl_pointer *, uint32_t, int32_t) {}

const wl_pointer_listener pointerListener
    = {pointerEnter, pointerLeave,      pointerMotion,   pointerButton,      pointerAxis,
       pointerFrame, pointerAxisSource, pointerAxisStop, pointerAxisDiscrete};

void seatCapabilities(void *data, wl_seat *, uint32_t capabilities)
{
    static_cast<Globals *>(data)->seatCapabilities(capabilities);
}

void seatName(void *, wl_seat *, const char *) {}

const wl_seat_listener seatListener = {seatCapabilities, seatName};

void registryGlobal(void *data, wl_registry *, uint32_t name, const char *interface, uint32_t version)
{
    static_cast<WaylandDisplay::Globals *>(data)->global(name, interface, version);
}

void registryGlobalRemove(void *data, wl_registry *, uint32_t name)
{
    static_cast<WaylandDisplay::Globals *>(data)->removeOutput(name);
}

const wl_registry_listener registryListener = {registryGlobal, registryGlobalRemove};

} // namespace

// Runs for the globals present at the start and for those that come later. Of the kinds held once,
// the first is kept and further ones are ignored; outputs are all added.
void WaylandDisplay::Globals::global(quint32 name, const char *interface, quint32 version)
{
    // Binding above the offered version is a protocol error, and above the newest handled one
    // brings events the listeners lack; hence the lower of both: 6 offered with 4 handled binds 4.
    const auto bind = [&](const wl_interface &type, quint32 newest) {
        return wl_registry_bind(registry, name, &type, std::min(version, newest));
    };
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !owner->m_compositor)
        owner->m_compositor = static_cast<wl_compositor *>(bind(wl_compositor_interface, 4));
    else if (std::strcmp(interface, wl_shm_interface.name) == 0 && !owner->m_shm)
        owner->m_shm = static_cast<wl_shm *>(bind(wl_shm_interface, 1));
    else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0 && !owner->m_layerShell)
        owner->m_layerShell = static_cast<zwlr_layer_shell_v1 *>(bind(zwlr_layer_shell_v1_interface, 1));
    else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 && !xdgOutputs) {
        // The manager may be announced after some outputs. Those are caught up here, later ones in
        // addOutput().
        xdgOutputs = static_cast<zxdg_output_manager_v1 *>(bind(zxdg_output_manager_v1_interface, 2));
        for (auto &entry : outputs)
            describe(*entry);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0)
        addOutput(name, version);
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat) {
        // Version 5 would add the wheel's frames, which nothing here needs.
        seat = static_cast<wl_seat *>(bind(wl_seat_interface, 4));
        seatName = name;
        wl_seat_add_listener(seat, &seatListener, this);
    }
}

// Capabilities are sent again when they change, so a pointer is made only when there is none yet.
void WaylandDisplay::Globals::seatCapabilities(uint32_t capabilities)
{
    const bool hasPointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    if (hasPointer && !pointer) {
        pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(pointer, &pointerListener, this);
    } else if (!hasPointer && pointer) {
        releasePointer();
    }
}

void WaylandDisplay::Globals::releasePointer()
{
    if (!pointer)
        return;
    // The release request also tells the compositor, but older versions lack it; there only the
    // client's proxy can be destroyed.
    if (wl_pointer_get_version(pointer) >= WL_POINTER_RELEASE_SINCE_VERSION)
        wl_pointer_release(pointer);
    else
        wl_pointer_destroy(pointer);
    // The handlers stay registered, so a pointer that comes back serves the same surfaces.
    pointer = nullptr;
    pointerFocus = nullptr;
    buttons = {};
}

// The pointer over a surface shows what the surface sets, nothing until it
// does: the arrow of the desktop's cursor theme (XCURSOR_THEME and
// XCURSOR_SIZE, as other Wayland clients read them), else the library's own.
void WaylandDisplay::Globals::showArrow(uint32_t serial)
{
    // Loaded once and kept. After a failed load the theme is still null, so the next enter tries
    // again.
    if (!cursorTheme) {
        const QByteArray theme = qgetenv("XCURSOR_THEME");
        const int size = qEnvironmentVariableIntValue("XCURSOR_SIZE");
        // A null name asks for the library's default theme. A size outside 1 to 256 becomes 24: an
        // unset variable reads as 0 and gives 24, and so does 512.
        cursorTheme = wl_cursor_theme_load(theme.isEmpty() ? nullptr : theme.constData(),
                                           size > 0 && size <= 256 ? size : 24, owner->m_shm);
        if (!cursorTheme)
            return;
        cursorSurface = wl_compositor_create_surface(owner->m_compositor);
    }
    // Themes differ in what they call the arrow, so the older X name is the second try.
    wl_cursor *arrow = wl_cursor_theme_get_cursor(cursorTheme, "default");
    if (!arrow)
        arrow = wl_cursor_theme_get_cursor(cursorTheme, "left_ptr");
    if (!arrow || arrow->image_count == 0)
        return;
    wl_cursor_image *image = arrow->images[0];
    wl_pointer_set_cursor(pointer, serial, cursorSurface, int32_t(image->hotspot_x), int32_t(image->hotspot_y));
    // The buffer belongs to the cursor theme: it is not destroyed here, and the theme has to
    // outlive its use.
    wl_surface_attach(cursorSurface, wl_cursor_image_get_buffer(image), 0, 0);
    wl_surface_damage(cursorSurface, 0, 0, int32_t(image->width), int32_t(image->height));
    wl_surface_commit(cursorSurface);
}

void WaylandDisplay::Globals::deliver(PointerEvent event)
{
    if (!pointerFocus)
        return;
    event.position = pointerPosition;
    event.buttons = buttons;
    for (const auto &[surface, handler] : pointerHandlers)
        if (surface == pointerFocus) {
            // A copy: the handler may change the list.
            const PointerHandler call = handler;
            // The loop must end after the call, since a handler that changed the list may have
            // invalidated its iterators.
            call(event);
            return;
        }
}

void WaylandDisplay::Globals::addOutput(quint32 name, quint32 version)
{
    auto entry = std::make_unique<Entry>();
    entry->globals = this;
    // Kept because describe() and release() choose their requests by the bound version.
    entry->version = std::min(version, newestOutput);
    entry->output.globalName = name;
    entry->output.output
        = static_cast<wl_output *>(wl_registry_bind(registry, name, &wl_output_interface, entry->version));
    // The listener gets the entry's address before the vector owns it; moving the unique_ptr
    // leaves that address valid.
    wl_output_add_listener(entry->output.output, &outputListener, entry.get());
    describe(*entry);
    outputs.push_back(std::move(entry));
}

// An older wl_output does not say its name: xdg-output does (from its version 2).
void WaylandDisplay::Globals::describe(Entry &entry)
{
    // Skipped when the output names itself, the manager is not there yet or the output was already
    // asked. An output of version 3 that precedes the manager returns here first and is described
    // once the manager comes.
    if (entry.version >= WL_OUTPUT_NAME_SINCE_VERSION || !xdgOutputs || entry.xdgOutput)
        return;
    entry.xdgOutput = zxdg_output_manager_v1_get_xdg_output(xdgOutputs, entry.output.output);
    zxdg_output_v1_add_listener(entry.xdgOutput, &xdgOutputListener, &entry);
}

// The xdg-output was made from the wl_output, so it goes first.
void WaylandDisplay::Globals::release(Entry &entry)
{
    if (entry.xdgOutput)
        zxdg_output_v1_destroy(entry.xdgOutput);
    if (entry.version >= WL_OUTPUT_RELEASE_SINCE_VERSION)
        wl_output_release(entry.output.output);
    else
        wl_output_destroy(entry.output.output);
}

void WaylandDisplay::Globals::removeOutput(quint32 name)
{
    // Seat and outputs share the registry's numbering, so the seat is ruled out first. With seat
    // null again, global() takes the next one announced.
    if (seat && name == seatName) {
        releasePointer();
        wl_seat_destroy(seat);
        seat = nullptr;
        return;
    }
    const auto gone = std::find_if(outputs.begin(), outputs.end(),
                                   [name](const auto &entry) { return entry->output.globalName == name; });
    if (gone == outputs.end())
        return;
    // The proxies go before the entry whose address their listeners hold. The signal follows the
    // erase, so slots that ask for outputNames() no longer find the output.
    release(**gone);
    outputs.erase(gone);
    Q_EMIT owner->outputsChanged();
}

WaylandDisplay::WaylandDisplay(const QString &socket, QObject *parent)
    : QObject(parent), m_globals(std::make_unique<Globals>())
{
    m_globals->owner = this;
    // The temporary bytes live to the end of the full expression, so through the call. Null lets
    // the library choose the session's socket.
    m_display = wl_display_connect(socket.isEmpty() ? nullptr : socket.toLocal8Bit().constData());
    if (!m_display) {
        fail(QStringLiteral("cannot connect to the Wayland compositor (%1): %2")
                 .arg(socket.isEmpty() ? qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0")) : socket,
                      QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    m_globals->registry = wl_display_get_registry(m_display);
    // Handling the first trip's events binds the globals; what those binds bring back, such as
    // output properties and seat capabilities, is handled by the second.
    wl_registry_add_listener(m_globals->registry, &registryListener, m_globals.get());
    // The globals, then what the outputs say of themselves.
    if (!roundtrip() || !roundtrip())
        return;
    if (!m_compositor || !m_shm) {
        fail(QStringLiteral("the Wayland compositor offers no wl_compositor or wl_shm"));
        return;
    }
    if (!m_layerShell) {
        fail(QStringLiteral("the Wayland compositor offers no layer shell (zwlr_layer_shell_v1), so Orvane cannot "
                            "show its HUDs there"));
        return;
    }
    // Made only once everything required is there, so after an early return there is no notifier,
    // and fail() has to check for one.
    m_notifier = new QSocketNotifier(wl_display_get_fd(m_display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &WaylandDisplay::readEvents);
}

WaylandDisplay::~WaylandDisplay()
{
    if (!m_display)
        return;
    // Proxies are destroyed before the connection they belong to. A constructor that returned
    // early may have left some of them null, hence the checks.
    for (auto &entry : m_globals->outputs)
        Globals::release(*entry);
    m_globals->releasePointer();
    // Before the theme, which owns the buffer this surface shows.
    if (m_globals->cursorSurface)
        wl_surface_destroy(m_globals->cursorSurface);
    if (m_globals->cursorTheme)
        wl_cursor_theme_destroy(m_globals->cursorTheme);
    if (m_globals->seat)
        wl_seat_destroy(m_globals->seat);
    if (m_globals->xdgOutputs)
        zxdg_output_manager_v1_destroy(m_globals->xdgOutputs);
    if (m_layerShell)
        zwlr_layer_shell_v1_destroy(m_layerShell);
    if (m_shm)
        wl_shm_destroy(m_shm);
    if (m_compositor)
        wl_compositor_destroy(m_compositor);
    if (m_globals->registry)
        wl_registry_destroy(m_globals->registry);
    // Disconnecting does not send what is still queued, so the release requests are flushed first.
    wl_display_flush(m_display);
    wl_display_disconnect(m_display);
}

QStringList WaylandDisplay::outputNames() const
{
    QStringList names;
    for (const auto &entry : m_globals->outputs)
        names << entry->output.name;
    return names;
}

// Should two outputs share a name, the one announced first is returned. The pointer is valid until
// that output goes, so look it up again after outputsChanged().
wl_output *WaylandDisplay::output(const QString &name) const
{
    for (const auto &entry : m_globals->outputs)
        if (entry->output.name == name)
            return entry->output.output;
    return nullptr;
}

void WaylandDisplay::setPointerHandler(wl_surface *surface, PointerHandler handler)
{
    auto &handlers = m_globals->pointerHandlers;
    // Replacing a handler keeps the focus, so the new one gets the next event without a fresh
    // enter. Forgetting it clears the focus, so no event is matched to a surface about to be
    // destroyed.
    std::erase_if(handlers, [surface](const auto &entry) { return entry.first == surface; });
    if (handler)
        handlers.emplace_back(surface, std::move(handler));
    else if (m_globals->pointerFocus == surface)
        m_globals->pointerFocus = nullptr;
}

void WaylandDisplay::flush()
{
    // EAGAIN means the socket is full, not broken: the rest stays queued for a later flush.
    if (m_display && wl_display_flush(m_display) < 0 && errno != EAGAIN)
        fail(QStringLiteral("lost the Wayland connection: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
}

bool WaylandDisplay::roundtrip()
{
    if (!m_display)
        return false;
    if (wl_display_roundtrip(m_display) >= 0)
        return true;
    fail(QStringLiteral("lost the Wayland connection: %1")
             .arg(QString::fromLocal8Bit(std::strerror(wl_display_get_error(m_display)))));
    return false;
}

// The fd is readable: read what came, and handle it and anything queued.
void WaylandDisplay::readEvents()
{
    // Preparing to read is refused while events are still queued, so these are dispatched until it
    // succeeds.
    while (wl_display_prepare_read(m_display) != 0)
        wl_display_dispatch_pending(m_display);
    // Reading only queues the events; dispatching them calls the listeners.
    if (wl_display_read_events(m_display) < 0 || wl_display_dispatch_pending(m_display) < 0) {
        fail(QStringLiteral("lost the Wayland connection: %1")
                 .arg(QString::fromLocal8Bit(std::strerror(wl_display_get_error(m_display)))));
        return;
    }
    // Listeners and handlers may have made requests, which would otherwise wait for the next
    // flush.
    flush();
}

void WaylandDisplay::fail(const QString &why)
{
    // A broken socket can stay readable, and the notifier would then fire again and again.
    if (m_notifier)
        m_notifier->setEnabled(false);
    // A later failure changes neither the stored reason nor the log.
    if (!m_problem.isEmpty())
        return;
    m_problem = why;
    logger().error(why);
}

} // namespace orvane
