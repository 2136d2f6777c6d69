#pragma once

#include <QString>

#include <pulse/mainloop-api.h>

#include <vector>

struct pa_context;
struct pa_glib_mainloop;

namespace orvane {

// libpulse's main loop on the main thread's GLib loop, seen through a loop
// interface of our own that passes every call on to pa_glib_mainloop. libpulse
// queues a request and sends it only when the loop comes round again, which
// after a key press is after the HUD has been mapped and painted; sendNow()
// runs libpulse's pending deferred work (the sending) at once instead and
// returns without waiting for the server: giving the processor up until the
// server had read the write made no difference under a build's load and cost
// every press processor time. libpulse is not reentrant: while one of its
// events runs, sendNow() does nothing, and the loop sends on its return
// anyway.
//
// GLib removes a source whose dispatch finds nothing to do, and
// pa_glib_mainloop's dispatch does just that when the deferred work it was
// ready for at the start of a loop turn was meanwhile done by sendNow() (a
// key press handled earlier in the same turn): libpulse would never run
// again. So after sendNow() ran anything, a deferred event of our own that
// does nothing stays enabled until the loop has run it.
class PulseLoop {
public:
    PulseLoop();
    ~PulseLoop();
    PulseLoop(const PulseLoop &) = delete;
    PulseLoop &operator=(const PulseLoop &) = delete;

    // For pa_context_new.
    pa_mainloop_api *api() { return &m_api; }
    void sendNow();
    // Bytes sent to the server and not yet read by it, over every socket
    // libpulse watches through this loop.
    int unreadBytes() const;

    // libpulse's events as we hand them out; not for other callers.
    struct Event;
    struct Calls;

private:
    pa_glib_mainloop *m_glib;
    pa_mainloop_api *m_inner;
    pa_mainloop_api m_api;
    int m_running = 0; // libpulse's events running now
    std::vector<Event *> m_deferred;
    std::vector<Event *> m_io;
    pa_defer_event *m_keepSource = nullptr; // in the inner loop; enabled while it is owed a dispatch
};

// A context on the loop that names the app to the server; nullptr when
// libpulse can't make one.
pa_context *newAppContext(PulseLoop &loop);
// Starts connecting a context to a server (an address as libpulse takes it,
// "unix:/path"; empty leaves the choice to libpulse: PULSE_SERVER, then the
// session's), never starting one. False when refused at once.
bool connectContext(pa_context *context, const QString &server);
// Lets a context go (nullptr is fine): no more callbacks, disconnected and
// unreferenced.
void dropContext(pa_context *context);

} // namespace orvane
