#pragma once

// Lunar's report channel as a test's fake Lunar takes it: a listener on
// Lunar's port on the loopback address, in the test binary's network of its
// own (TestSupport/PrivateNetwork.h), so that no other process on the machine
// reaches it.

#include <QDeadlineTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace orvane::test {

// A listening socket on Lunar's port, or -1. An earlier test of the same
// binary may hold the port for a moment: binding is tried again for up to 20
// seconds.
inline int listenOnLunarsPort(int backlog)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(23803);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const QDeadlineTimer deadline(20000);
    while (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        if (errno != EADDRINUSE || deadline.hasExpired()) {
            ::close(listener);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (::listen(listener, backlog) != 0) {
        ::close(listener);
        return -1;
    }
    return listener;
}

} // namespace orvane::test
