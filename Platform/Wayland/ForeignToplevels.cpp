/*
 * Follows which window is activated by listening to the compositor on a private Wayland
 * connection. The constructor binds the manager and reads the windows already open; from then on a
 * socket notifier drives readEvents(). A window's events pass through the static functions of
 * ForeignToplevelsListeners into its Toplevel's pending fields, and its done event makes applied()
 * copy them over and update m_activated. That pointer refers to an element of m_toplevels, so it
 * must be cleared before the element is erased. Failures end in fail(), which keeps the first
 * reason and stops the notifier.
 */
#include "Platform/Wayland/ForeignToplevels.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client.h"

#include <QSocketNotifier>

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orvane {

namespace {
// Longer app ids than any desktop entry's are cut.
constexpr qsizetype longestAppId = 255;
// Version 3 adds the parent event, which we ignore.
constexpr uint32_t managerVersion = 3;
} // namespace

// One window. Its address is the listener's data pointer, so it must not move while the handle
// lives; m_toplevels holds it by unique_ptr for that reason.
struct ForeignToplevels::Toplevel {
    ForeignToplevels *owner = nullptr;
    zwlr_foreign_toplevel_handle_v1 *handle = nullptr;
    QString appId;
    bool activated = false;
    // As the events since the last done say.
    QString pendingAppId;
    bool pendingActivated = false;
};

struct ForeignToplevelsListeners {
    static void global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
    {
        auto *self = static_cast<ForeignToplevels *>(data);
        // The first manager offered is kept and a second one ignored.
        if (std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) != 0 || self->m_manager)
            return;
        // Binds the lower of the two versions: 2 if the compositor has 2, 3 if it has 5. Asking
        // for more than is offered is a protocol error, and a newer version could send events that
        // handleListener has no entry for.
        self->m_manager = static_cast<zwlr_foreign_toplevel_manager_v1 *>(wl_registry_bind(
            registry, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min(version, managerVersion)));
        zwlr_foreign_toplevel_manager_v1_add_listener(self->m_manager, &manager, self);
    }
    static void globalRemove(void *, wl_registry *, uint32_t) {}
    static constexpr wl_registry_listener registry = {global, globalRemove};

    static void toplevel(void *data, zwlr_foreign_toplevel_manager_v1 *, zwlr_foreign_toplevel_handle_v1 *handle)
    {
        auto *self = static_cast<ForeignToplevels *>(data);
        auto toplevel = std::make_unique<ForeignToplevels::Toplevel>();
        toplevel->owner = self;
        toplevel->handle = handle;
        // The listener is set while the new handle's event is being handled, before the events
        // that describe the window are dispatched.
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &handleListener, toplevel.get());
        self->m_toplevels.push_back(std::move(toplevel));
    }
    static void finished(void *data, zwlr_foreign_toplevel_manager_v1 *manager)
    {
        auto *self = static_cast<ForeignToplevels *>(data);
        zwlr_foreign_toplevel_manager_v1_destroy(manager);
        // Makes isOffered() false, and keeps the destructor from destroying the manager again.
        self->m_manager = nullptr;
        self->fail(QStringLiteral("the compositor stopped telling about its windows"));
    }
    static constexpr zwlr_foreign_toplevel_manager_v1_listener manager = {toplevel, finished};

    static ForeignToplevels::Toplevel &of(void *data) { return *static_cast<ForeignToplevels::Toplevel *>(data); }
    static void title(void *, zwlr_foreign_toplevel_handle_v1 *, const char *) {}
    static void appId(void *data, zwlr_foreign_toplevel_handle_v1 *, const char *id)
    {
        of(data).pendingAppId = QString::fromUtf8(id).left(longestAppId);
    }
    static void outputEnter(void *, zwlr_foreign_toplevel_handle_v1 *, wl_output *) {}
    static void outputLeave(void *, zwlr_foreign_toplevel_handle_v1 *, wl_output *) {}
    static void state(void *data, zwlr_foreign_toplevel_handle_v1 *, wl_array *states)
    {
        // The array lists the states that hold now, so one that is missing is off: an empty array
        // means not activated. Its size is in bytes, so 8 bytes are two states.
        bool activated = false;
        const auto *values = static_cast<const uint32_t *>(states->data);
        for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i)
            activated = activated || values[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
        of(data).pendingActivated = activated;
    }
    // Ends a batch of changes; until it comes, app id and state stay pending, so nobody sees half
    // an update.
    static void done(void *data, zwlr_foreign_toplevel_handle_v1 *)
    {
        ForeignToplevels::Toplevel &toplevel = of(data);
        toplevel.owner->applied(toplevel);
    }
    static void closedEvent(void *data, zwlr_foreign_toplevel_handle_v1 *)
    {
        ForeignToplevels::Toplevel &toplevel = of(data);
        toplevel.owner->closed(toplevel);
    }
    static void parent(void *, zwlr_foreign_toplevel_handle_v1 *, zwlr_foreign_toplevel_handle_v1 *) {}
    static constexpr zwlr_foreign_toplevel_handle_v1_listener handleListener
        = {title, appId, outputEnter, outputLeave, state, done, closedEvent, parent};
};

ForeignToplevels::ForeignToplevels(const QString &socket, QObject *parent) : QObject(parent)
{
    // With a null name libwayland picks the socket from the environment itself.
    m_display = wl_display_connect(socket.isEmpty() ? nullptr : socket.toLocal8Bit().constData());
    if (!m_display) {
        fail(QStringLiteral("cannot connect to the Wayland compositor (%1): %2")
                 .arg(socket.isEmpty() ? qEnvironmentVariable("WAYLAND_DISPLAY") : socket,
                      QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &ForeignToplevelsListeners::registry, this);
    // The globals, then the toplevels that are open now.
    if (wl_display_roundtrip(m_display) < 0 || wl_display_roundtrip(m_display) < 0) {
        fail(QStringLiteral("lost the Wayland connection"));
        return;
    }
    if (!m_manager) {
        fail(QStringLiteral("the compositor does not tell which window is in front (it lacks "
                            "zwlr_foreign_toplevel_manager_v1)"));
        return;
    }
    m_notifier = new QSocketNotifier(wl_display_get_fd(m_display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ForeignToplevels::readEvents);
}

ForeignToplevels::~ForeignToplevels()
{
    // The notifier goes first because it watches the connection's descriptor, which the disconnect
    // closes. The proxies must also be destroyed while the display still exists.
    delete m_notifier;
    for (const auto &toplevel : m_toplevels)
        zwlr_foreign_toplevel_handle_v1_destroy(toplevel->handle);
    if (m_manager)
        zwlr_foreign_toplevel_manager_v1_destroy(m_manager);
    if (m_registry)
        wl_registry_destroy(m_registry);
    if (m_display) {
        // Sends the queued destroy requests, which disconnecting alone would not do.
        wl_display_flush(m_display);
        wl_display_disconnect(m_display);
    }
}

// Blocks until the compositor has answered. Events are dispatched meanwhile, so activatedChanged
// may be emitted from inside this call. If the connection is lost, the last known state is
// returned.
std::optional<QString> ForeignToplevels::activatedAppId()
{
    // What the compositor has sent but we have not read yet counts.
    if (m_manager && wl_display_roundtrip(m_display) < 0)
        fail(QStringLiteral("lost the Wayland connection"));
    return currentlyActivated();
}

std::optional<QString> ForeignToplevels::currentlyActivated() const
{
    if (m_activated)
        return m_activated->appId;
    return std::nullopt;
}

void ForeignToplevels::applied(Toplevel &toplevel)
{
    // Taken before the copy below, which may change the app id of the very toplevel that is
    // activated.
    const std::optional<QString> before = currentlyActivated();
    toplevel.appId = toplevel.pendingAppId;
    toplevel.activated = toplevel.pendingActivated;
    // The two windows of a switch report in either order. If B turns active before A turns
    // inactive, A's later done finds m_activated at B and leaves it there; the other way round,
    // none is reported in between.
    if (toplevel.activated)
        m_activated = &toplevel;
    else if (m_activated == &toplevel)
        m_activated = nullptr;
    // Compares app ids, not windows: a direct switch between two windows of one app emits nothing.
    // An empty app id still differs from none.
    if (currentlyActivated() != before)
        Q_EMIT activatedChanged(currentlyActivated());
}

void ForeignToplevels::closed(Toplevel &toplevel)
{
    const std::optional<QString> before = currentlyActivated();
    if (m_activated == &toplevel)
        m_activated = nullptr;
    zwlr_foreign_toplevel_handle_v1_destroy(toplevel.handle);
    // The toplevel reference is dangling after this, so the lines below must not use it.
    std::erase_if(m_toplevels, [&](const auto &each) { return each.get() == &toplevel; });
    if (currentlyActivated() != before)
        Q_EMIT activatedChanged(currentlyActivated());
}

void ForeignToplevels::readEvents()
{
    // Reading may be prepared only while no events are queued, so those are dispatched first. A
    // successful prepare must be followed by a read, which wl_display_read_events does.
    while (wl_display_prepare_read(m_display) != 0)
        wl_display_dispatch_pending(m_display);
    if (wl_display_read_events(m_display) < 0 || wl_display_dispatch_pending(m_display) < 0)
        fail(QStringLiteral("lost the Wayland connection: %1")
                 .arg(QString::fromLocal8Bit(std::strerror(wl_display_get_error(m_display)))));
}

// Works at any stage, also in the constructor before there is a notifier. A broken socket stays
// readable and would wake the event loop without end, hence the notifier is disabled even when a
// reason is already kept.
void ForeignToplevels::fail(const QString &why)
{
    if (m_notifier)
        m_notifier->setEnabled(false);
    if (!m_problem.isEmpty())
        return;
    m_problem = why;
    logger().notice(QStringLiteral("The frontmost app is not known: %1").arg(why));
}

} // namespace orvane
