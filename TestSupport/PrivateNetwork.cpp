/*
 * Moves the process into a fresh network namespace and brings up its loopback interface. The
 * outcome stays in two variables: a null g_failedStep means success, otherwise it names the step
 * that failed, with its errno in g_error. privateNetworkRefusal() turns the pair into the reason a
 * test is skipped.
 */
#include "TestSupport/PrivateNetwork.h"

#include <cerrno>
#include <cstring>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvane::test {

namespace {

// Set once, in main() before any thread runs; read-only after.
const char *g_failedStep = "enterPrivateNetwork() was not called in main()";
int g_error = 0;

// The loopback interface of a new namespace is down; up, it has 127.0.0.1
// and ::1.
bool bringLoopbackUp()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    // SIOCSIFFLAGS replaces the whole flag word, so the current flags are read first and IFF_UP is
    // added to them.
    bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    if (up) {
        request.ifr_flags = short(request.ifr_flags | IFF_UP);
        up = ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    }
    // close() may overwrite errno, which the caller still reads after a failed ioctl.
    const int error = errno;
    ::close(fd);
    errno = error;
    return up;
}

} // namespace

void enterPrivateNetwork()
{
    if (::unshare(CLONE_NEWNET) != 0) {
        g_error = errno;
        g_failedStep = "unshare(CLONE_NEWNET)";
        return;
    }
    // The process has already left the machine's network here, so a failure leaves it without a
    // working loopback.
    if (!bringLoopbackUp()) {
        g_error = errno;
        g_failedStep = "bringing up the loopback interface";
        return;
    }
    g_failedStep = nullptr;
}

bool inPrivateNetwork()
{
    return !g_failedStep;
}

std::optional<QString> privateNetworkRefusal()
{
    if (inPrivateNetwork())
        return std::nullopt;
    QString why = QString::fromLatin1(g_failedStep);
    // Still 0 when entering was never tried; the initial text then stands alone.
    if (g_error)
        why += QStringLiteral(" failed: ") + QString::fromLocal8Bit(std::strerror(g_error));
    if (g_error == EPERM)
        why += QStringLiteral(" (it takes root or CAP_SYS_ADMIN; CI runs as root)");
    return why;
}

} // namespace orvane::test
