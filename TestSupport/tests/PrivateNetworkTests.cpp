// The private network, entered by a child of the test so that the test
// itself stays in the machine's: a listener outside is out of reach from
// inside, and the inside has a working loopback with every port free.
#include "TestSupport/PrivateNetwork.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace orvane;

namespace {

// A listening TCP socket on 127.0.0.1:port (0: any free one), or -1.
int listenOnLoopback(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

quint16 portOf(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    return ntohs(address.sin_port);
}

// 0 on a connection, else the errno.
int dialLoopback(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int result = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

// How the child fared, as its exit status.
enum ChildResult {
    inside = 0,
    notEntered = 10, // no namespace: the test is skipped
    reachedOutside = 11,
    dialNotRefused = 12, // the loopback is down or not there
    portTaken = 13,
    ownListenerUnreachable = 14,
};

// In the child: only system calls, no allocation (the parent has threads).
int childInPrivateNetwork(quint16 outsidePort)
{
    test::enterPrivateNetwork();
    if (!test::inPrivateNetwork())
        return notEntered;
    const int dial = dialLoopback(outsidePort);
    if (dial == 0)
        return reachedOutside;
    if (dial != ECONNREFUSED)
        return dialNotRefused;
    const int listener = listenOnLoopback(outsidePort);
    if (listener < 0)
        return portTaken;
    return dialLoopback(outsidePort) == 0 ? inside : ownListenerUnreachable;
}

} // namespace

TEST(PrivateNetwork, ALoopbackOfItsOwnThatNoListenerOutsideIsOn)
{
    const int outside = listenOnLoopback(0);
    ASSERT_GE(outside, 0);
    const quint16 port = portOf(outside);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(childInPrivateNetwork(port));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == notEntered)
        GTEST_SKIP() << "this user may not make a network namespace (it takes root or CAP_SYS_ADMIN)";
    EXPECT_EQ(WEXITSTATUS(status), inside) << "see ChildResult";

    // Nothing came to the listener outside.
    ::fcntl(outside, F_SETFL, O_NONBLOCK);
    EXPECT_LT(::accept(outside, nullptr, nullptr), 0);
    ::close(outside);
}

TEST(PrivateNetwork, AProcessThatDidNotEnterSaysWhy)
{
    const auto why = test::privateNetworkRefusal();
    ASSERT_TRUE(why.has_value()) << "this binary's main stays in the machine's network";
    EXPECT_EQ(*why, "enterPrivateNetwork() was not called in main()");
}
