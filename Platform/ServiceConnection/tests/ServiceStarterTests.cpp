/*
 * Checks that ServiceStarter runs a service from its own folder only, runs it once at a time and
 * ends it when destroyed. The services are small shell scripts that append a line to a marker
 * file, so the tests read there which copy ran and how often. Scripts of the same name lie in the
 * working folder and first on PATH, and each writes a different word. The fixture changes the
 * process's folder, environment and log sink, and puts the folder, PATH and sink back after each
 * test.
 */
#include "Loggable/tests/MemoryLogSink.h"
#include "Platform/ServiceConnection/ServiceStarter.h"

#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace orvane;

namespace {
// A service that says where it was started from and in which folder, then
// waits to be stopped.
bool writeService(const QString &folder, const QString &name, const QString &says)
{
    QFile f(folder + "/" + name);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // exec replaces the shell with sleep under the same process id, so killing the id that
    // runningPid() gives leaves no child behind.
    f.write(QStringLiteral("#!/bin/sh\necho \"%1 $(pwd)\" >> \"$ORVANE_TEST_MARKER\"\nexec sleep 60\n").arg(says).toUtf8());
    f.close();
    return f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A file that can't be opened gives an empty list, so a test can poll the marker before any
// service has written it.
QStringList lines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

bool processRuns(qint64 pid)
{
    // Signal 0 delivers nothing and only asks whether the process exists. One that has ended but
    // was not yet waited for still counts.
    return ::kill(pid_t(pid), 0) == 0;
}

struct ServiceStarterTest : ::testing::Test {
    QTemporaryDir install, workingFolder, pathFolder, scratch;
    QString marker = scratch.filePath("marker");
    QString oldFolder = QDir::currentPath();
    QByteArray oldPath = qgetenv("PATH");
    std::shared_ptr<MemoryLogSink> logs = std::make_shared<MemoryLogSink>();

    void SetUp() override
    {
        Logger::setSink(logs);
        qputenv("ORVANE_TEST_MARKER", marker.toUtf8());
        // Decoys of the same name where a lookup by PATH or the working
        // folder would find them.
        ASSERT_TRUE(writeService(workingFolder.path(), "fake-service", "working-folder"));
        ASSERT_TRUE(writeService(pathFolder.path(), "fake-service", "path"));
        QDir::setCurrent(workingFolder.path());
        // The old PATH stays behind the decoy's folder, because the scripts themselves need it to
        // find sleep.
        qputenv("PATH", pathFolder.path().toUtf8() + ":" + oldPath);
    }
    void TearDown() override
    {
        QDir::setCurrent(oldFolder);
        qputenv("PATH", oldPath);
        Logger::setSink(nullptr);
    }
};
} // namespace

TEST_F(ServiceStarterTest, StartsTheServiceOfItsOwnFolderOnceAndStopsItWhenItGoes)
{
    ASSERT_TRUE(writeService(install.path(), "fake-service", "install-folder"));
    auto starter = std::make_unique<ServiceStarter>(install.path());
    ASSERT_TRUE(starter->start("fake-service"));
    const auto pid = starter->runningPid("fake-service");
    ASSERT_TRUE(pid);
    // start() returns before the script has written its line.
    ASSERT_TRUE(test::waitUntil([&] { return !lines(marker).isEmpty(); }));
    EXPECT_EQ(lines(marker), QStringList{"install-folder /"}) << "from its folder, in the root folder";
    EXPECT_TRUE(logs->contains(QStringLiteral("Started fake-service (pid %1)").arg(*pid)));

    // Asked again while it runs: no second one.
    EXPECT_TRUE(starter->start("fake-service"));
    EXPECT_EQ(starter->runningPid("fake-service"), pid);
    // The condition is never true, so this just lets 200 ms pass, time for a second copy to leave
    // its line.
    test::waitUntil([] { return false; }, 200);
    EXPECT_EQ(lines(marker).size(), 1);

    // Once it has ended, asking starts it again.
    ::kill(pid_t(*pid), SIGKILL);
    // The starter learns of the end through the event loop, so the id may stay for a moment after
    // the kill.
    ASSERT_TRUE(test::waitUntil([&] { return !starter->runningPid("fake-service"); }));
    ASSERT_TRUE(starter->start("fake-service"));
    const auto second = starter->runningPid("fake-service");
    ASSERT_TRUE(second);
    EXPECT_NE(second, pid);

    starter.reset();
    // Checked without waiting: the destructor returns only once the service has ended.
    EXPECT_FALSE(processRuns(*second)) << "the app's services end with it";
}

TEST_F(ServiceStarterTest, RefusesWhatIsNoExecutableOfItsFolder)
{
    ASSERT_TRUE(writeService(install.path(), "fake-service", "install-folder"));
    QFile plain(install.filePath("not-executable"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    QDir(install.path()).mkdir("a-folder");
    ServiceStarter starter(install.path());
    for (const QString &name :
         {QString("../fake-service"), QString("sub/fake-service"), QString(""), QString("-fake-service"),
          QString("not-executable"), QString("a-folder"), QString("missing")})
        EXPECT_FALSE(starter.start(name)) << name.toStdString();
    // Not found in the folder: the decoys on PATH and in the working folder stay untouched.
    ServiceStarter elsewhere(scratch.path());
    EXPECT_FALSE(elsewhere.start("fake-service"));
    // Gives a decoy started by mistake the time to write to the marker.
    test::waitUntil([] { return false; }, 200);
    EXPECT_TRUE(lines(marker).isEmpty());
    EXPECT_TRUE(logs->contains(
        QStringLiteral("Cannot start fake-service: %1/fake-service is no executable file").arg(scratch.path())));
}
