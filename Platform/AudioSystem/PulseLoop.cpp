/*
 * Wraps each event libpulse asks for in a record of its own and forwards the request to the
 * GLib-backed loop, so that deferred work can also be run by hand. Calls go from libpulse through
 * m_api to the inner loop; firings come back through the static callbacks, which hand libpulse the
 * wrapper and m_api again. Deferred and io events are also listed in the PulseLoop, for sendNow()
 * and unreadBytes(). A record leaves its list and is deleted only when the inner loop reports its
 * event destroyed, not when libpulse frees it. The functions at the end create, connect and drop a
 * context on such a loop.
 */
#include "Platform/AudioSystem/PulseLoop.h"

#include <pulse/context.h>
#include <pulse/glib-mainloop.h>
#include <pulse/subscribe.h>

#include <sys/ioctl.h>
#include <sys/socket.h>

#include <linux/sockios.h>

#include <algorithm>

namespace orvane {

// One of libpulse's events: the loop's own behind it, and what libpulse gave
// for it. Lives until the loop below says the inner event is destroyed.
struct PulseLoop::Event {
    PulseLoop *loop = nullptr;
    void *inner = nullptr;
    int fd = -1; // of an io event
    void *userdata = nullptr;
    pa_io_event_cb_t io = nullptr;
    pa_time_event_cb_t time = nullptr;
    pa_defer_event_cb_t defer = nullptr;
    pa_io_event_destroy_cb_t ioDestroy = nullptr;
    pa_time_event_destroy_cb_t timeDestroy = nullptr;
    pa_defer_event_destroy_cb_t deferDestroy = nullptr;
    bool enabled = true; // deferred events start enabled
    bool freed = false;
};

namespace {

using Event = PulseLoop::Event;

// libpulse treats event pointers as opaque handles that belong to the loop, so a pointer to our
// record can pass as one. It must be turned back with ours() and never be given to the inner loop,
// which knows only e->inner.
template <class T>
T *outer(Event *e)
{
    return reinterpret_cast<T *>(e);
}
template <class T>
Event *ours(T *e)
{
    return reinterpret_cast<Event *>(e);
}

// Marks libpulse as running one of its events for as long as it lives.
class Running {
public:
    // A count rather than a flag, so the end of a nested event doesn't clear the mark of the one
    // around it. It refers to the loop's counter, not to the event, which the callback may free.
    explicit Running(int &count) : m_count(count) { ++m_count; }
    ~Running() { --m_count; }
    Running(const Running &) = delete;
    Running &operator=(const Running &) = delete;

private:
    int &m_count;
};

} // namespace

// The interface libpulse calls, and the callbacks the inner loop calls back.
struct PulseLoop::Calls {
    static PulseLoop *loop(pa_mainloop_api *a) { return static_cast<PulseLoop *>(a->userdata); }
    static Event *make(pa_mainloop_api *a, void *userdata)
    {
        auto *e = new Event;
        e->loop = loop(a);
        e->userdata = userdata;
        return e;
    }
    static pa_mainloop_api *inner(Event *e) { return e->loop->m_inner; }

    // ---- io ----
    static pa_io_event *ioNew(pa_mainloop_api *a, int fd, pa_io_event_flags_t events, pa_io_event_cb_t cb, void *userdata)
    {
        Event *e = make(a, userdata);
        e->io = cb;
        e->fd = fd;
        pa_io_event *in = e->loop->m_inner->io_new(e->loop->m_inner, fd, events, &Calls::ioFired, e);
        // The destroy callback isn't registered yet, so nothing else would delete the record.
        if (!in) {
            delete e;
            return nullptr;
        }
        e->inner = in;
        e->loop->m_inner->io_set_destroy(in, &Calls::ioDestroyed);
        e->loop->m_io.push_back(e);
        return outer<pa_io_event>(e);
    }
    static void ioEnable(pa_io_event *pe, pa_io_event_flags_t events)
    {
        Event *e = ours(pe);
        inner(e)->io_enable(static_cast<pa_io_event *>(e->inner), events);
    }
    static void ioFree(pa_io_event *pe)
    {
        Event *e = ours(pe);
        // Marked before the inner call, since the record belongs to the destroy callback from then
        // on. Until that runs it stays in m_io, and the mark keeps unreadBytes() away from its
        // descriptor.
        e->freed = true;
        inner(e)->io_free(static_cast<pa_io_event *>(e->inner));
    }
    static void ioSetDestroy(pa_io_event *pe, pa_io_event_destroy_cb_t cb) { ours(pe)->ioDestroy = cb; }
    static void ioFired(pa_mainloop_api *, pa_io_event *, int fd, pa_io_event_flags_t events, void *userdata)
    {
        Event *e = static_cast<Event *>(userdata);
        Running running(e->loop->m_running);
        // libpulse gets our interface and our handle instead of the inner ones, so whatever it
        // does to the event from its callback passes through these functions too.
        e->io(&e->loop->m_api, outer<pa_io_event>(e), fd, events, e->userdata);
    }
    static void ioDestroyed(pa_mainloop_api *, pa_io_event *, void *userdata)
    {
        Event *e = static_cast<Event *>(userdata);
        auto &list = e->loop->m_io;
        // Taken off the list before libpulse's own destroy callback and the delete, so the list
        // never holds a dead pointer. The delete comes last because that callback is still given
        // the record as its handle.
        list.erase(std::remove(list.begin(), list.end(), e), list.end());
        if (e->ioDestroy)
            e->ioDestroy(&e->loop->m_api, outer<pa_io_event>(e), e->userdata);
        delete e;
    }

    // ---- time ----
    static pa_time_event *timeNew(pa_mainloop_api *a, const struct timeval *tv, pa_time_event_cb_t cb, void *userdata)
    {
        // Time events follow the same path as io events but are kept in no list, as nothing here
        // needs to walk them.
        Event *e = make(a, userdata);
        e->time = cb;
        pa_time_event *in = e->loop->m_inner->time_new(e->loop->m_inner, tv, &Calls::timeFired, e);
        if (!in) {
            delete e;
            return nullptr;
        }
        e->inner = in;
        e->loop->m_inner->time_set_destroy(in, &Calls::timeDestroyed);
        return outer<pa_time_event>(e);
    }
    static void timeRestart(pa_time_event *pe, const struct timeval *tv)
    {
        Event *e = ours(pe);
        inner(e)->time_restart(static_cast<pa_time_event *>(e->inner), tv);
    }
    static void timeFree(pa_time_event *pe)
    {
        Event *e = ours(pe);
        e->freed = true;
        inner(e)->time_free(static_cast<pa_time_event *>(e->inner));
    }
    static void timeSetDestroy(pa_time_event *pe, pa_time_event_destroy_cb_t cb) { ours(pe)->timeDestroy = cb; }
    static void timeFired(pa_mainloop_api *, pa_time_event *, const struct timeval *tv, void *userdata)
    {
        Event *e = static_cast<Event *>(userdata);
        Running running(e->loop->m_running);
        e->time(&e->loop->m_api, outer<pa_time_event>(e), tv, e->userdata);
    }
    static void timeDestroyed(pa_mainloop_api *, pa_time_event *, void *userdata)
    {
        Event *e = static_cast<Event *>(userdata);
        if (e->timeDestroy)
            e->timeDestroy(&e->loop->m_api, outer<pa_time_event>(e), e->userdata);
        delete e;
    }

    // ---- deferred ----
    static pa_defer_event *deferNew(pa_mainloop_api *a, pa_defer_event_cb_t cb, void *userdata)
    {
        Event *e = make(a, userdata);
        e->defer = cb;
        pa_defer_event *in = e->loop->m_inner->defer_new(e->loop->m_inner, &Calls::deferFired, e);
        if (!in) {
            delete e;
            return nullptr;
        }
        e->inner = in;
        e->loop->m_inner->defer_set_destroy(in, &Calls::deferDestroyed);
        e->loop->m_deferred.push_back(e);
        return outer<pa_defer_event>(e);
    }
    static void deferEnable(pa_defer_event *pe, int enable)
    {
        Event *e = ours(pe);
        // The loop interface has no way to ask whether an event is enabled, so the state is
        // mirrored here for sendNow().
        e->enabled = enable;
        inner(e)->defer_enable(static_cast<pa_defer_event *>(e->inner), enable);
    }
    static void deferFree(pa_defer_event *pe)
    {
        Event *e = ours(pe);
        e->freed = true;
        e->enabled = false;
        inner(e)->defer_free(static_cast<pa_defer_event *>(e->inner));
    }
    static void deferSetDestroy(pa_defer_event *pe, pa_defer_event_destroy_cb_t cb) { ours(pe)->deferDestroy = cb; }
    static void deferFired(pa_mainloop_api *, pa_defer_event *, void *userdata) { run(static_cast<Event *>(userdata)); }
    // Shared by the inner loop's dispatch and sendNow(), so both raise the running count and a
    // sendNow() called from within does nothing.
    static void run(Event *e)
    {
        Running running(e->loop->m_running);
        e->defer(&e->loop->m_api, outer<pa_defer_event>(e), e->userdata);
    }
    static void deferDestroyed(pa_mainloop_api *, pa_defer_event *, void *userdata)
    {
        Event *e = static_cast<Event *>(userdata);
        auto &list = e->loop->m_deferred;
        list.erase(std::remove(list.begin(), list.end(), e), list.end());
        if (e->deferDestroy)
            e->deferDestroy(&e->loop->m_api, outer<pa_defer_event>(e), e->userdata);
        delete e;
    }

    static void quit(pa_mainloop_api *a, int retval) { loop(a)->m_inner->quit(loop(a)->m_inner, retval); }
};

// Passing nullptr picks GLib's default main context. m_inner is taken from m_glib, so m_glib has
// to stay declared before it.
PulseLoop::PulseLoop() : m_glib(pa_glib_mainloop_new(nullptr)), m_inner(pa_glib_mainloop_get_api(m_glib))
{
    // The callbacks are static and find their PulseLoop through this pointer.
    m_api.userdata = this;
    m_api.io_new = &Calls::ioNew;
    m_api.io_enable = &Calls::ioEnable;
    m_api.io_free = &Calls::ioFree;
    m_api.io_set_destroy = &Calls::ioSetDestroy;
    m_api.time_new = &Calls::timeNew;
    m_api.time_restart = &Calls::timeRestart;
    m_api.time_free = &Calls::timeFree;
    m_api.time_set_destroy = &Calls::timeSetDestroy;
    m_api.defer_new = &Calls::deferNew;
    m_api.defer_enable = &Calls::deferEnable;
    m_api.defer_free = &Calls::deferFree;
    m_api.defer_set_destroy = &Calls::deferSetDestroy;
    m_api.quit = &Calls::quit;
    // Made directly in the inner loop, so it isn't in m_deferred and sendNow() never runs it
    // itself. It switches itself off once dispatched; a new deferred event starts enabled, hence
    // the call that follows.
    m_keepSource = m_inner->defer_new(
        m_inner, [](pa_mainloop_api *a, pa_defer_event *e, void *) { a->defer_enable(e, 0); }, nullptr);
    m_inner->defer_enable(m_keepSource, 0);
}

// Contexts made on this loop must be dropped before, as they go on calling through m_api. The
// event lists outlive the body, so the destroy callbacks can still erase from them.
PulseLoop::~PulseLoop()
{
    // Destroys every event that is left, through the callbacks above.
    pa_glib_mainloop_free(m_glib);
}

void PulseLoop::sendNow()
{
    if (m_running)
        return;
    // An event may free itself or others, or make new ones, as it runs; those
    // made now wait for the loop.
    const std::vector<Event *> pending = m_deferred;
    bool ran = false;
    // The search comes first because a record missing from the list may already be deleted and
    // must not be read. If A and B are pending and A frees B, B is either gone from the list or
    // marked freed, and is skipped both ways.
    for (Event *e : pending)
        if (std::find(m_deferred.begin(), m_deferred.end(), e) != m_deferred.end() && e->enabled && !e->freed) {
            Calls::run(e);
            ran = true;
        }
    if (ran && m_keepSource)
        m_inner->defer_enable(m_keepSource, 1);
}

int PulseLoop::unreadBytes() const
{
    int total = 0;
    for (const Event *e : m_io) {
        int queued = 0;
        // A descriptor that can't answer, such as a pipe, adds nothing: sockets holding 120 and 30
        // bytes next to a pipe give 150.
        if (!e->freed && e->fd >= 0 && ioctl(e->fd, SIOCOUTQ, &queued) == 0 && queued > 0)
            total += queued;
    }
    return total;
}

pa_context *newAppContext(PulseLoop &loop)
{
    pa_proplist *props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Orvane");
    pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "com.plovix.Orvane");
    pa_context *context = pa_context_new_with_proplist(loop.api(), "Orvane", props);
    // The context keeps its own copy of the properties, so the list is freed here whether or not a
    // context was made.
    pa_proplist_free(props);
    return context;
}

bool connectContext(pa_context *context, const QString &server)
{
    const QByteArray address = server.toUtf8();
    // A result of zero or more means only that connecting has begun; success or failure arrives
    // later through the context's state callback.
    return pa_context_connect(context, server.isEmpty() ? nullptr : address.constData(), PA_CONTEXT_NOAUTOSPAWN, nullptr)
        >= 0;
}

void dropContext(pa_context *context)
{
    if (!context)
        return;
    // The callbacks go first, because disconnecting changes the context's state and would
    // otherwise call back into an owner that is letting go.
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_set_subscribe_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
}

} // namespace orvane
