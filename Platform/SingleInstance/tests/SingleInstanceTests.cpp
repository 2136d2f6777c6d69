#include "Platform/SingleInstance/SingleInstance.h"
#include "TestSupport/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace orvane;

namespace {

// A runtime folder of the test's own, as the session would give one.
struct RuntimeFolder {
    QTemporaryDir dir;
    QString folder() const { return dir.path() + "/Orvane"; }
};

// Asks from another thread (the request blocks) while this one serves.
bool reopenFromAnotherThread(const SingleInstance &asker, int timeoutMs = 5000)
{
    auto answer = std::async(std::launch::async, [&asker, timeoutMs] { return asker.sendReopen(timeoutMs); });
    test::waitUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, timeoutMs + 2000);
    return answer.get();
}

sockaddr_un addressOf(const QString &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    std::memcpy(address.sun_path, p.constData(), qMin<qsizetype>(p.size(), sizeof address.sun_path - 1));
    return address;
}

int listeningSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(path);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int connectedSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(path);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

constexpr uid_t nobody = 65534;

} // namespace

TEST(SingleInstance, TheFirstClaimHoldsThePlaceUntilItEnds)
{
    RuntimeFolder runtime;
    auto first = std::make_unique<SingleInstance>(runtime.folder());
    EXPECT_EQ(first->claim(), SingleInstance::Claim::primary);
    SingleInstance second(runtime.folder());
    EXPECT_EQ(second.claim(), SingleInstance::Claim::secondary);

    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(runtime.folder()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    first.reset();
    SingleInstance third(runtime.folder());
    EXPECT_EQ(third.claim(), SingleInstance::Claim::primary);
}

TEST(SingleInstance, ALaterLaunchAsksTheRunningOneToReopen)
{
    RuntimeFolder runtime;
    SingleInstance running(runtime.folder());
    ASSERT_EQ(running.claim(), SingleInstance::Claim::primary);
    int reopened = 0;
    ASSERT_TRUE(running.listen([&] { ++reopened; }));

    SingleInstance later(runtime.folder());
    ASSERT_EQ(later.claim(), SingleInstance::Claim::secondary);
    EXPECT_TRUE(reopenFromAnotherThread(later));
    EXPECT_TRUE(test::waitUntil([&] { return reopened == 1; }));
    EXPECT_TRUE(reopenFromAnotherThread(later));
    EXPECT_TRUE(test::waitUntil([&] { return reopened == 2; }));
}

// A crashed run leaves its socket and lock file; neither stands in the way.
TEST(SingleInstance, WhatACrashedRunLeftBehindDoesNotBlockStartUp)
{
    RuntimeFolder runtime;
    ASSERT_TRUE(SingleInstance::ensurePrivateFolder(runtime.folder()));
    SingleInstance probe(runtime.folder());
    const int stale = listeningSocket(probe.socketPath());
    ASSERT_GE(stale, 0);
    ::close(stale); // the file stays, nobody listens
    QFile lock(probe.lockPath());
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();

    SingleInstance running(runtime.folder());
    ASSERT_EQ(running.claim(), SingleInstance::Claim::primary);
    int reopened = 0;
    ASSERT_TRUE(running.listen([&] { ++reopened; }));
    SingleInstance later(runtime.folder());
    EXPECT_TRUE(reopenFromAnotherThread(later));
    EXPECT_TRUE(test::waitUntil([&] { return reopened == 1; }));
}

// Nobody listens (the running app hung before listening, or the socket was
// removed): the request gives up after its timeout.
TEST(SingleInstance, NoAnswerWithinTheTimeoutIsAFailure)
{
    RuntimeFolder runtime;
    SingleInstance holder(runtime.folder());
    ASSERT_EQ(holder.claim(), SingleInstance::Claim::primary);
    SingleInstance later(runtime.folder());
    EXPECT_FALSE(later.sendReopen(200));
}

TEST(SingleInstance, AFolderOthersCanReachIsNotUsed)
{
    RuntimeFolder runtime;
    const QByteArray path = QFile::encodeName(runtime.folder());
    ASSERT_EQ(::mkdir(path.constData(), 0755), 0);
    ::chmod(path.constData(), 0755);
    SingleInstance open(runtime.folder());
    EXPECT_EQ(open.claim(), SingleInstance::Claim::unavailable);

    // A link to a private folder is not the folder itself.
    RuntimeFolder other;
    ASSERT_TRUE(SingleInstance::ensurePrivateFolder(other.folder()));
    const QString link = runtime.dir.path() + "/link";
    ASSERT_EQ(::symlink(QFile::encodeName(other.folder()).constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_FALSE(SingleInstance::ensurePrivateFolder(link));
}

// Both ends check who is on the other side. The private folder already keeps
// strangers out; here it is opened up on purpose, and a child that turned
// into another user (possible as root) plays the stranger.
TEST(SingleInstance, APeerOfAnotherUserIsRefusedOnBothSides)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";

    // The stranger asks us to reopen, without checking who we are.
    {
        RuntimeFolder runtime;
        ::chmod(QFile::encodeName(runtime.dir.path()).constData(), 0777);
        SingleInstance running(runtime.folder());
        ASSERT_EQ(running.claim(), SingleInstance::Claim::primary);
        int reopened = 0;
        ASSERT_TRUE(running.listen([&] { ++reopened; }));
        ::chmod(QFile::encodeName(runtime.folder()).constData(), 0777);
        ::chmod(QFile::encodeName(running.socketPath()).constData(), 0777);
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setuid(nobody) != 0)
                ::_exit(2);
            const int fd = connectedSocket(runtime.folder() + "/instance.sock");
            if (fd < 0)
                ::_exit(3);
            if (::write(fd, "reopen\n", 7) != 7)
                ::_exit(4);
            char answer[8];
            ::_exit(::read(fd, answer, sizeof answer) > 0 ? 1 : 0); // 0: closed without an answer
        }
        int status = -1;
        test::waitUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 5000);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the stranger got an answer";
        EXPECT_EQ(reopened, 0);
    }

    // We ask a stranger's socket: nothing is sent to it.
    {
        QTemporaryDir dir;
        ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
        SingleInstance asker(dir.path());
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setuid(nobody) != 0)
                ::_exit(2);
            const int fd = listeningSocket(asker.socketPath());
            char received = fd >= 0 ? 'L' : 'E';
            [[maybe_unused]] auto n = ::write(report[1], &received, 1);
            if (fd < 0)
                ::_exit(3);
            const int peer = ::accept(fd, nullptr, nullptr);
            char buffer[16];
            received = ::read(peer, buffer, sizeof buffer) > 0 ? 'R' : 'N'; // N: closed without a word
            n = ::write(report[1], &received, 1);
            ::_exit(0);
        }
        char state = 0;
        ASSERT_EQ(::read(report[0], &state, 1), 1);
        ASSERT_EQ(state, 'L');
        EXPECT_FALSE(asker.sendReopen(1500));
        ASSERT_EQ(::read(report[0], &state, 1), 1);
        EXPECT_EQ(state, 'N');
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(report[0]);
        ::close(report[1]);
    }

    // Our own kind passes.
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(SingleInstance::peerIsSameUser(pair[0]));
    ::close(pair[0]);
    ::close(pair[1]);
}
