#include "Platform/SingleInstance/SingleInstance.h"

#include "Async/tests/ManualClock.h"
#include "Loggable/tests/MemoryLogSink.h"
#include "TestSupport/EnvironmentScope.h"
#include "TestSupport/RawClient.h"
#include "TestSupport/Stranger.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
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
    test::waitUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                    timeoutMs + 2000);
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

constexpr uid_t nobody = 65534;

} // namespace

TEST(SingleInstance, TheFirstClaimHoldsThePlaceUntilItEnds)
{
    RuntimeFolder runtime;
    auto first = std::make_unique<SingleInstance>(runtime.folder());
    EXPECT_EQ(first->claim(), SingleInstance::Claim::primary);
    SingleInstance second(runtime.folder());
    EXPECT_EQ(second.claim(), SingleInstance::Claim::secondary);

    struct stat st {};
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

// `orvane --quit`: the request to quit reaches only the quit handler, and is
// answered like a reopen.
TEST(SingleInstance, ALaterLaunchAsksTheRunningOneToQuit)
{
    RuntimeFolder runtime;
    SingleInstance running(runtime.folder());
    ASSERT_EQ(running.claim(), SingleInstance::Claim::primary);
    int reopened = 0, quit = 0;
    ASSERT_TRUE(running.listen([&] { ++reopened; }, [&] { ++quit; }));

    SingleInstance later(runtime.folder());
    ASSERT_EQ(later.claim(), SingleInstance::Claim::secondary);
    auto answer = std::async(std::launch::async, [&later] { return later.sendQuit(5000); });
    test::waitUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 7000);
    EXPECT_TRUE(answer.get());
    EXPECT_TRUE(test::waitUntil([&] { return quit == 1; }));
    EXPECT_EQ(reopened, 0);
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

// A later launch sends its line at once: connections that say nothing (or
// never finish the line) are closed after the timeout, and past the most held
// at once the oldest goes, so a later launch is still answered.
TEST(SingleInstance, SilentConnectionsAreCappedAndClosedAfterTheTimeout)
{
    auto log = std::make_shared<MemoryLogSink>();
    Logger::setSink(log);
    ManualClock clock;
    RuntimeFolder runtime;
    SingleInstance running(runtime.folder(), clock);
    ASSERT_EQ(running.claim(), SingleInstance::Claim::primary);
    int reopened = 0;
    ASSERT_TRUE(running.listen([&] { ++reopened; }));

    constexpr int silent = 40;
    std::vector<std::unique_ptr<test::RawClient>> clients;
    for (int i = 0; i < silent; ++i) {
        clients.push_back(std::make_unique<test::RawClient>(running.socketPath()));
        ASSERT_TRUE(clients.back()->isConnected());
    }
    clients.back()->send("reop"); // half a request is no request
    const auto closed = [&] {
        std::vector<bool> out;
        for (auto &c : clients)
            out.push_back(c->peerClosed());
        return out;
    };
    const auto closedCount = [&] {
        const auto now = closed();
        return int(std::count(now.begin(), now.end(), true));
    };
    const int beyond = silent - SingleInstance::maxConnections;
    ASSERT_TRUE(test::waitUntil([&] { return closedCount() == beyond; }));
    test::drainEvents();
    const auto first = closed();
    for (int i = 0; i < silent; ++i)
        EXPECT_EQ(first[size_t(i)], i < beyond) << "the oldest go first: " << i;
    EXPECT_TRUE(log->contains("16 connections wait for a request, the most held at once: closing the oldest"));

    // A later launch gets in past them, and is answered.
    SingleInstance later(runtime.folder());
    EXPECT_TRUE(reopenFromAnotherThread(later));
    EXPECT_TRUE(test::waitUntil([&] { return reopened == 1; }));
    EXPECT_TRUE(clients[size_t(beyond)]->peerClosed()) << "it took the place of the oldest";

    clock.advance(seconds(4.9));
    test::drainEvents();
    EXPECT_FALSE(clients.back()->peerClosed());
    clock.advance(seconds(0.1));
    EXPECT_TRUE(test::waitUntil([&] { return closedCount() == silent; }));
    EXPECT_TRUE(log->contains("A connection sent no request within 5 s; closing it"));
    Logger::setSink(nullptr);

    // And the next one as well.
    EXPECT_TRUE(reopenFromAnotherThread(later));
    EXPECT_TRUE(test::waitUntil([&] { return reopened == 2; }));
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

TEST(SingleInstance, ASocketPathTooLongToReachIsLogged)
{
    auto log = std::make_shared<MemoryLogSink>();
    Logger::setSink(log);
    RuntimeFolder runtime;
    SingleInstance later(runtime.dir.path() + "/" + QString(120, 'o'));
    EXPECT_FALSE(later.sendReopen(200));
    Logger::setSink(nullptr);
    ASSERT_EQ(log->entries().size(), 1u);
    EXPECT_EQ(log->entries()[0].level, LogLevel::Error);
    EXPECT_EQ(log->entries()[0].message,
              "Cannot reach the running app: " + later.socketPath() + " is too long for a socket");
}

TEST(SingleInstance, AFolderOthersCanReachIsNotUsed)
{
    RuntimeFolder runtime;
    const QByteArray path = QFile::encodeName(runtime.folder());
    ASSERT_EQ(::mkdir(path.constData(), 0755), 0);
    ::chmod(path.constData(), 0755);
    SingleInstance open(runtime.folder());
    EXPECT_EQ(open.claim(), SingleInstance::Claim::refused);

    // A link to a private folder is not the folder itself.
    RuntimeFolder other;
    ASSERT_TRUE(SingleInstance::ensurePrivateFolder(other.folder()));
    const QString link = runtime.dir.path() + "/link";
    ASSERT_EQ(::symlink(QFile::encodeName(other.folder()).constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_FALSE(SingleInstance::ensurePrivateFolder(link));
}

// A place that is not ours alone refuses the claim, and says why: running
// without the check would make a second app that can't take the keys.
TEST(SingleInstance, APlaceNotOursAloneRefusesTheClaimWithTheReason)
{
    struct Row {
        const char *name;
        std::function<void(const SingleInstance &, const QString &folder)> prepare;
        const char *reason;
        bool needsRoot = false;
    };
    const auto mkdirMode = [](const QString &path, mode_t mode) {
        ASSERT_EQ(::mkdir(QFile::encodeName(path).constData(), mode), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    };
    const Row rows[] = {
        {"folder open to the group", [&](auto &, const QString &f) { mkdirMode(f, 0750); }, "its mode is 0750, not 0700"},
        {"folder open to all", [&](auto &, const QString &f) { mkdirMode(f, 0777); }, "its mode is 0777, not 0700"},
        {"folder is a file",
         [](auto &, const QString &f) {
             QFile file(f);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         "it is not a folder"},
        {"folder is a link to a private folder",
         [](auto &, const QString &f) {
             const QString target = f + "-target";
             ASSERT_TRUE(SingleInstance::ensurePrivateFolder(target));
             ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(f).constData()), 0);
         },
         "it is a symbolic link"},
        {"folder of another user",
         [&](auto &, const QString &f) {
             mkdirMode(f, 0700);
             ASSERT_EQ(::chown(QFile::encodeName(f).constData(), nobody, nobody), 0);
         },
         "it belongs to user 65534", true},
        {"lock is a link",
         [](const SingleInstance &s, const QString &f) {
             ASSERT_TRUE(SingleInstance::ensurePrivateFolder(f));
             ASSERT_EQ(::symlink("/dev/null", QFile::encodeName(s.lockPath()).constData()), 0);
         },
         "instance.lock is a symbolic link"},
        {"lock is a folder",
         [&](const SingleInstance &s, const QString &f) {
             ASSERT_TRUE(SingleInstance::ensurePrivateFolder(f));
             mkdirMode(s.lockPath(), 0700);
         },
         "instance.lock cannot be opened"},
        {"lock is a FIFO",
         [](const SingleInstance &s, const QString &f) {
             ASSERT_TRUE(SingleInstance::ensurePrivateFolder(f));
             ASSERT_EQ(::mkfifo(QFile::encodeName(s.lockPath()).constData(), 0600), 0);
         },
         "instance.lock is not a regular file"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.needsRoot && ::geteuid() != 0)
            continue; // giving a folder away needs root
        RuntimeFolder runtime;
        SingleInstance instance(runtime.folder());
        row.prepare(instance, runtime.folder());
        EXPECT_EQ(instance.claim(), SingleInstance::Claim::refused);
        EXPECT_TRUE(instance.refusal().contains(row.reason)) << instance.refusal().toStdString();
        EXPECT_FALSE(instance.listen([] {}));
    }
}

// A run that ended without cleaning up may have left anything at the socket
// path; once we hold the lock it is replaced, and a later launch is answered
// at once instead of waiting out its timeout.
TEST(SingleInstance, WhateverIsLeftAtTheSocketPathIsReplaced)
{
    struct Row {
        const char *name;
        std::function<void(const QString &socket)> leave;
    };
    const Row rows[] = {
        {"a stale socket", [](const QString &p) { ::close(listeningSocket(p)); }},
        {"a folder with things in it",
         [](const QString &p) {
             ASSERT_TRUE(QDir().mkpath(p + "/inner"));
             QFile f(p + "/inner/file");
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         }},
        {"a regular file",
         [](const QString &p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         }},
        {"a FIFO", [](const QString &p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        RuntimeFolder runtime;
        SingleInstance running(runtime.folder());
        ASSERT_EQ(running.claim(), SingleInstance::Claim::primary);
        row.leave(running.socketPath());
        int reopened = 0;
        ASSERT_TRUE(running.listen([&] { ++reopened; })) << running.refusal().toStdString();
        SingleInstance later(runtime.folder());
        ASSERT_EQ(later.claim(), SingleInstance::Claim::secondary);
        EXPECT_TRUE(reopenFromAnotherThread(later, 1000));
        EXPECT_TRUE(test::waitUntil([&] { return reopened == 1; }));
    }

    // A link there is removed, not what it points to.
    QTemporaryDir elsewhere;
    QFile kept(elsewhere.path() + "/kept");
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();
    RuntimeFolder runtime;
    SingleInstance running(runtime.folder());
    ASSERT_EQ(running.claim(), SingleInstance::Claim::primary);
    ASSERT_EQ(
        ::symlink(QFile::encodeName(elsewhere.path()).constData(), QFile::encodeName(running.socketPath()).constData()), 0);
    ASSERT_TRUE(running.listen([] {}));
    EXPECT_TRUE(QFile::exists(elsewhere.path() + "/kept"));
}

TEST(SingleInstance, SomethingOfAnotherUserAtTheSocketPathIsLeftAndSaid)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file away needs root";
    RuntimeFolder runtime;
    SingleInstance running(runtime.folder());
    ASSERT_EQ(running.claim(), SingleInstance::Claim::primary);
    {
        QFile f(running.socketPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::chown(QFile::encodeName(running.socketPath()).constData(), nobody, nobody), 0);
    EXPECT_FALSE(running.listen([] {}));
    EXPECT_TRUE(running.refusal().contains("belongs to user 65534")) << running.refusal().toStdString();
    EXPECT_TRUE(QFile::exists(running.socketPath()));
}

// Without a runtime folder, the place is a folder of our own in the cache
// home, made private, never one in the shared temporary folder.
TEST(SingleInstance, WithoutARuntimeFolderThePlaceIsPrivateInTheCacheHome)
{
    QTemporaryDir home;
    test::EnvironmentScope runtimeScope("XDG_RUNTIME_DIR"), cacheScope("XDG_CACHE_HOME");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path() + "/cache"));
    const QString folder = SingleInstance::defaultFolder();
    EXPECT_EQ(folder, home.path() + "/cache/Orvane/runtime");

    SingleInstance running(folder);
    ASSERT_EQ(running.claim(), SingleInstance::Claim::primary);
    ASSERT_TRUE(running.listen([] {}));
    for (const QString &made : {home.path() + "/cache", home.path() + "/cache/Orvane", folder}) {
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(made).constData(), &st), 0) << made.toStdString();
        EXPECT_EQ(st.st_mode & 0777, 0700u) << made.toStdString();
        EXPECT_EQ(st.st_uid, ::geteuid());
    }
    SingleInstance later(folder);
    EXPECT_EQ(later.claim(), SingleInstance::Claim::secondary);
    EXPECT_TRUE(reopenFromAnotherThread(later, 1000));

    // A relative runtime folder is no runtime folder either.
    qputenv("XDG_RUNTIME_DIR", "relative/run");
    EXPECT_EQ(SingleInstance::defaultFolder(), folder);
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
        EXPECT_EQ(test::connectAsStranger(runtime.folder() + "/instance.sock", "reopen\n"), test::StrangerOutcome::closedWithoutAWord)
            << "the stranger got an answer";
        EXPECT_EQ(reopened, 0);
    }

    // We ask a stranger's socket: nothing is sent to it.
    {
        QTemporaryDir dir;
        ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
        SingleInstance asker(dir.path());
        test::StrangerListener stranger(asker.socketPath());
        ASSERT_TRUE(stranger.isListening());
        EXPECT_FALSE(asker.sendReopen(1500));
        EXPECT_EQ(stranger.outcome(), test::StrangerOutcome::closedWithoutAWord);
    }

    // Our own kind passes.
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(SingleInstance::peerIsSameUser(pair[0]));
    ::close(pair[0]);
    ::close(pair[1]);
}
