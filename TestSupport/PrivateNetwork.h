#pragma once

#include <QString>

#include <optional>

namespace orvane::test {

// Tests that serve or dial a fixed port (Lunar's 23803 on the loopback
// address) run in a network namespace of their own, with only its loopback
// interface, up: no other process on the machine (another Orvane, another
// test run) can reach their listener or answer their dial, and they take the
// port from nobody. The processes a test starts (the app, its helper) inherit
// the namespace. Unix sockets at a path (the X server's, pulseaudio's, the
// session bus of scripts/services.sh) still work in there; abstract ones
// don't.
//
// Call enterPrivateNetwork() first thing in main(), before any thread or
// socket exists: a thread that was already running, and every socket made
// before, stay in the machine's network. Entering takes root (or
// CAP_SYS_ADMIN); without it the process stays where it was, and the tests
// that need the namespace skip themselves with the reason.
void enterPrivateNetwork();

// Whether this process entered a network of its own.
bool inPrivateNetwork();
// Why this process has no network of its own; none once it has one.
std::optional<QString> privateNetworkRefusal();

} // namespace orvane::test

// In a test body: skips it unless the process runs in a network of its own.
#define ORVANE_REQUIRE_PRIVATE_NETWORK()                                                                               \
    do {                                                                                                               \
        if (const auto why = ::orvane::test::privateNetworkRefusal())                                                  \
            GTEST_SKIP() << "needs a network namespace of its own for Lunar's fixed port: " << why->toStdString();     \
    } while (false)
