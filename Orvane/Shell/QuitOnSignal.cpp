/*
 * Turns a termination signal into an ordinary event-loop quit: the handler writes a byte into one
 * end of a socket pair, and a notifier on the other end calls quit() from the loop.
 */
#include "Orvane/Shell/QuitOnSignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace orvane {

namespace {
int g_pipe[2] = {-1, -1};

void onSignal(int)
{
    // Only write() is called here, because it is async-signal-safe and Qt calls are not.
    const char c = 1;
    [[maybe_unused]] auto n = ::write(g_pipe[1], &c, 1);
}
} // namespace

void quitOnTerminationSignals(QCoreApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char c;
        [[maybe_unused]] auto n = ::read(g_pipe[0], &c, 1);
        QCoreApplication::quit();
    });
    // The handlers go in last, so that onSignal() never runs before g_pipe is open.
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
}

} // namespace orvane
