// libpulse's loop on GLib's, with the early sending of key presses.
#include "Platform/AudioSystem/PulseLoop.h"

#include <glib.h>

#include <gtest/gtest.h>

using namespace orvane;

namespace {
// A GLib source ready once, dispatched in the same loop turn as libpulse's
// and before it: a key press whose volume write is sent at once.
struct EarlySender {
    GSource source;
    PulseLoop *loop;
    bool armed;
};

GSourceFuncs earlySenderFuncs = {[](GSource *s, gint *timeout) -> gboolean {
                                     *timeout = -1;
                                     return reinterpret_cast<EarlySender *>(s)->armed;
                                 },
                                 [](GSource *s) -> gboolean { return reinterpret_cast<EarlySender *>(s)->armed; },
                                 [](GSource *s, GSourceFunc, gpointer) -> gboolean {
                                     auto *sender = reinterpret_cast<EarlySender *>(s);
                                     sender->armed = false;
                                     sender->loop->sendNow();
                                     return G_SOURCE_CONTINUE;
                                 },
                                 nullptr,
                                 nullptr,
                                 nullptr};

void countAndRest(pa_mainloop_api *api, pa_defer_event *e, void *userdata)
{
    ++*static_cast<int *>(userdata);
    api->defer_enable(e, 0);
}
} // namespace

// The early send does the deferred work GLib had found ready at the start of
// the turn; libpulse's source must still be there for the work that follows
// (it was removed, and the audio server was never heard again).
TEST(PulseLoop, WorkSentEarlyInALoopTurnLeavesLibpulseRunning)
{
    auto *sender = reinterpret_cast<EarlySender *>(g_source_new(&earlySenderFuncs, sizeof(EarlySender)));
    sender->armed = false;
    g_source_attach(&sender->source, nullptr); // before libpulse's: dispatched first
    {
        PulseLoop loop;
        sender->loop = &loop;
        pa_mainloop_api *api = loop.api();
        int runs = 0;
        pa_defer_event *work = api->defer_new(api, &countAndRest, &runs);

        sender->armed = true;
        g_main_context_iteration(nullptr, FALSE);
        EXPECT_EQ(runs, 1) << "sent early, once";

        api->defer_enable(work, 1);
        for (int turn = 0; turn < 5 && runs < 2; ++turn)
            g_main_context_iteration(nullptr, FALSE);
        EXPECT_EQ(runs, 2) << "the loop runs libpulse's next work";
        api->defer_free(work);
    }
    g_source_destroy(&sender->source);
    g_source_unref(&sender->source);
}
