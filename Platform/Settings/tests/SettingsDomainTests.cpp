#include "Loggable/tests/MemoryLogSink.h"
#include "Platform/Settings/Key.h"
#include "Platform/Settings/SettingsDomain.h"

#include "Async/tests/ManualClock.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/TinyFilesystem.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QSaveFile>

#include <gtest/gtest.h>

#include <iostream>
#include <ostream>
#include <thread>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace orvane;

namespace {
void writeRaw(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path); // replaced atomically, as an editor or another app would
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    ASSERT_TRUE(f.commit());
}
QByteArray readRaw(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
QJsonObject readJson(const QString &path)
{
    return QJsonDocument::fromJson(readRaw(path)).object();
}

struct SettingsDomainTest : ::testing::Test {
    test::TempConfigHome home;
    SettingsDomain &domain = SettingsStore::domain("test.domain");
    QString file = home.settingsFile("test.domain");
    std::shared_ptr<MemoryLogSink> log = std::make_shared<MemoryLogSink>();

    SettingsDomainTest() { Logger::setSink(log); }
    ~SettingsDomainTest() override { Logger::setSink(nullptr); }

    QStringList keptAside() const
    {
        return QDir(QFileInfo(file).absolutePath()).entryList({"test.domain.json.unreadable-*"});
    }
    int logLinesAbout(const QString &what) const
    {
        int n = 0;
        for (const auto &e : log->entries())
            n += e.message.contains(file) && e.message.contains(what);
        return n;
    }
};

// What the path is, without following a link: same inode, type, mode, size
// and link target means the thing was not touched.
struct PathIdentity {
    ino_t inode = 0;
    mode_t mode = 0;
    off_t size = 0;
    QString linkTarget;
    bool operator==(const PathIdentity &) const = default;
    friend void PrintTo(const PathIdentity &p, std::ostream *out)
    {
        *out << "inode " << p.inode << ", mode " << std::oct << p.mode << std::dec << ", size " << p.size << ", link "
             << p.linkTarget.toStdString();
    }

    static PathIdentity of(const QString &path)
    {
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            return {};
        return {info.st_ino, info.st_mode, S_ISREG(info.st_mode) ? info.st_size : 0, QFile::symLinkTarget(path)};
    }
};

// Takes from this thread the power root has to open any file whatever its
// mode, so that a mode-000 file fails to open here as it does for a user.
// Capabilities belong to a thread; the domain reads on this one.
class WithoutReadOverride {
public:
    WithoutReadOverride()
    {
        syscall(SYS_capget, &m_header, m_saved);
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        syscall(SYS_capset, &m_header, reduced);
    }
    ~WithoutReadOverride() { syscall(SYS_capset, &m_header, m_saved); }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
};
} // namespace

TEST_F(SettingsDomainTest, RegisteredDefaultsAreReadButNeverWritten)
{
    Key<double> step("step", 0.25, domain);
    Key<bool> flag("flag", true, domain);
    EXPECT_DOUBLE_EQ(step.get(), 0.25);
    flag.set(false);
    const QJsonObject onDisk = readJson(file);
    EXPECT_EQ(onDisk.keys(), QStringList{"flag"});
    EXPECT_FALSE(domain.persistentValue("step").has_value());
    EXPECT_TRUE(domain.value("step").has_value());
}

TEST_F(SettingsDomainTest, AFileThatIsNotJsonReadsDefaultsAndIsKeptAsideOnTheNextWrite)
{
    writeRaw(file, "this is { not json");
    domain.reload();
    Key<double> step("step", 0.25, domain);
    Key<bool> flag("flag", true, domain);
    EXPECT_DOUBLE_EQ(step.get(), 0.25);
    EXPECT_EQ(readRaw(file), "this is { not json"); // reading never rewrites

    flag.set(false);
    EXPECT_EQ(readJson(file), (QJsonObject{{"flag", false}}));
    const QStringList aside = QDir(QFileInfo(file).absolutePath()).entryList({"test.domain.json.unreadable-*"});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readRaw(QFileInfo(file).absolutePath() + "/" + aside[0]), "this is { not json");
}

// A settings path that is no regular file we can open (the user's own FIFO, a
// link to a device, a folder, a file without read permission) never blocks the
// read, is never moved or written, and is said once in the log; changes made
// meanwhile hold in memory.
TEST_F(SettingsDomainTest, APathThatIsNoReadableRegularFileIsLeftAsItIsAndChangesStayInMemory)
{
    struct Case {
        const char *what;
        std::function<void()> make;
        const char *logged;
    };
    const QByteArray path = QFile::encodeName(file);
    const std::vector<Case> cases = {
        {"a file that can't be opened",
         [&] {
             writeRaw(file, R"({"step":0.5})");
             ::chmod(path.constData(), 0);
         },
         "cannot be opened"},
        {"a folder", [&] { ::mkdir(path.constData(), 0700); }, "not a regular file"},
        {"a link to /dev/zero", [&] { ::symlink("/dev/zero", path.constData()); }, "not a regular file"},
        {"a FIFO", [&] { ::mkfifo(path.constData(), 0600); }, "not a regular file"},
    };
    const WithoutReadOverride asAUser;
    for (const auto &c : cases) {
        QDir(file).removeRecursively();
        QFile::remove(file);
        c.make();
        log->clear();
        const PathIdentity before = PathIdentity::of(file);
        ASSERT_NE(before, PathIdentity{}) << c.what;

        SettingsDomain atStart("test.domain", file);
        Key<double> step("step", 0.25, atStart);
        EXPECT_DOUBLE_EQ(step.get(), 0.25) << c.what;
        step.set(0.75);
        step.set(0.8);
        atStart.reload();
        EXPECT_DOUBLE_EQ(step.get(), 0.8) << c.what;

        EXPECT_EQ(PathIdentity::of(file), before) << c.what;
        EXPECT_TRUE(keptAside().isEmpty()) << c.what << ": " << keptAside().join(' ').toStdString();
        EXPECT_EQ(logLinesAbout(c.logged), 1) << c.what;
    }
}

// A file larger than any settings domain is refused unread, then kept aside
// whole (as text that does not parse is) once something is written.
TEST_F(SettingsDomainTest, AnOversizedFileReadsDefaultsAndIsKeptAsideWholeAtTheNextWrite)
{
    auto jsonOfSize = [](qint64 size) {
        const QByteArray head = R"({"step":0.5,"padding":")", tail = "\"}";
        return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
    };
    Key<double> step("step", 0.25, domain);
    Key<bool> flag("flag", true, domain);
    writeRaw(file, jsonOfSize(SettingsDomain::maxFileSize));
    domain.reload();
    EXPECT_DOUBLE_EQ(step.get(), 0.5); // at the limit: read

    const QByteArray oversized = jsonOfSize(SettingsDomain::maxFileSize + 1);
    writeRaw(file, oversized);
    domain.reload();
    EXPECT_DOUBLE_EQ(step.get(), 0.25);
    EXPECT_EQ(logLinesAbout("larger than"), 1);
    const PathIdentity before = PathIdentity::of(file);

    flag.set(false);
    EXPECT_EQ(readJson(file), (QJsonObject{{"flag", false}}));
    ASSERT_EQ(keptAside().size(), 1);
    const QString aside = QFileInfo(file).absolutePath() + "/" + keptAside()[0];
    EXPECT_EQ(PathIdentity::of(aside), before);
    EXPECT_EQ(readRaw(aside), oversized);
    EXPECT_EQ(logLinesAbout("kept aside as"), 1);
}

TEST_F(SettingsDomainTest, AValueOfTheWrongTypeReadsTheDefaultAndSurvivesOtherWrites)
{
    writeRaw(file, R"({"step":"lots","other":[1,2],"flag":true})");
    domain.reload();
    Key<double> step("step", 0.25, domain);
    Key<bool> flag("flag", true, domain);
    EXPECT_DOUBLE_EQ(step.get(), 0.25);
    flag.set(false);
    const QJsonObject onDisk = readJson(file);
    EXPECT_EQ(onDisk.value("step"), QJsonValue("lots"));
    EXPECT_EQ(onDisk.value("other"), (QJsonArray{1, 2}));
    EXPECT_EQ(onDisk.value("flag"), QJsonValue(false));
}

TEST_F(SettingsDomainTest, AWriteKeepsWhatAnotherProcessWroteMeanwhile)
{
    Key<int> a("a", 0, domain), b("b", 0, domain);
    a.set(1);
    // Another process writes b; our watcher has not run yet.
    writeRaw(file, R"({"a":1,"b":2})");
    a.set(3);
    EXPECT_EQ(readJson(file), (QJsonObject{{"a", 3}, {"b", 2}}));
    EXPECT_EQ(b.get(), 2);
}

TEST_F(SettingsDomainTest, AFileReplacedOrRemovedWhileRunningIsFollowed)
{
    Key<int> a("a", 5, domain);
    std::vector<int> seen;
    auto sub = a.changes().subscribe([&](const int &v) { seen.push_back(v); });
    a.set(1);
    writeRaw(file, R"({"a":2})");
    ASSERT_TRUE(test::waitUntil([&] { return a.get() == 2; }));
    QFile::remove(file);
    ASSERT_TRUE(test::waitUntil([&] { return a.get() == 5; }));
    writeRaw(file, R"({"a":9})");
    ASSERT_TRUE(test::waitUntil([&] { return a.get() == 9; }));
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 5, 9}));
}

// A file cut short while running (a shell's `>` or an editor writing in
// place leaves it so for a moment) is a write under way: the values read
// last hold, and a change made meanwhile keeps them beside it.
TEST_F(SettingsDomainTest, AFileCutShortWhileRunningKeepsTheValuesReadLast)
{
    Key<double> step("step", 0.25, domain);
    Key<bool> flag("flag", true, domain);
    const QByteArray full = QJsonDocument(QJsonObject{{"step", 0.5}, {"other", "kept"}}).toJson();
    for (const QByteArray &cut : {QByteArray(), full.left(full.size() / 2)}) {
        SCOPED_TRACE(cut.size());
        writeRaw(file, full);
        domain.reload();
        ASSERT_DOUBLE_EQ(step.get(), 0.5);
        writeRaw(file, cut);
        domain.reload();
        EXPECT_DOUBLE_EQ(step.get(), 0.5);
        EXPECT_EQ(readRaw(file), cut); // reading never rewrites
    }
    flag.set(false);
    EXPECT_EQ(readJson(file), (QJsonObject{{"step", 0.5}, {"other", "kept"}, {"flag", false}}));
    ASSERT_EQ(keptAside().size(), 1);
    EXPECT_EQ(readRaw(QFileInfo(file).absolutePath() + "/" + keptAside()[0]), full.left(full.size() / 2));
}

// A write that fails on a real machine (a full disk, a folder the user made
// read-only) leaves the file as it was, byte for byte, and nothing beside it;
// the change holds in memory for the run, through re-reads of the file, and
// is written once the folder takes it again. Each failure is logged once.
TEST_F(SettingsDomainTest, AChangeThatCannotBeWrittenHoldsInMemoryAndLeavesTheFileAsItWas)
{
    struct Case {
        const char *what;
        std::function<QString(test::TinyFilesystem &)> folder; // where the file lives; empty: skip
        std::function<void(const QString &)> spoil, mend;
        const char *logged;
    };
    const std::vector<Case> cases = {
        {"a full disk", [](test::TinyFilesystem &disk) { return disk.unavailable().isEmpty() ? disk.path() : QString(); },
         [](const QString &folder) { ASSERT_TRUE(test::TinyFilesystem::fillFolder(folder)); },
         [](const QString &folder) { QFile::remove(folder + "/filler"); }, "No space left on device"},
        {"a read-only folder", [this](test::TinyFilesystem &) { return home.path() + "/read-only"; },
         [](const QString &folder) { QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner); },
         [](const QString &folder) {
             QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
         },
         "Permission denied"},
    };
    const WithoutReadOverride asAUser;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        test::TinyFilesystem disk;
        const QString folder = c.folder(disk);
        if (folder.isEmpty()) {
            std::cout << "[ SKIPPED  ] " << c.what << ": " << disk.unavailable().toStdString() << std::endl;
            continue;
        }
        const QString path = folder + "/test.domain.json";
        const QByteArray before = R"({"theme": "notch", "volumeHudEnabled": true})";
        writeRaw(path, before);
        SettingsDomain domain("test.domain", path);
        Key<bool> audio("volumeHudEnabled", true, domain);
        Key<QString> theme("theme", "ios", domain);
        c.spoil(folder);
        log->clear();

        audio.set(false);
        theme.set("classic");
        domain.reload(); // as the file watcher would
        EXPECT_FALSE(audio.get());
        EXPECT_EQ(theme.get(), "classic");
        EXPECT_EQ(readRaw(path), before);
        EXPECT_EQ(QDir(folder).entryList({".test.domain.json.*"}, QDir::Files | QDir::Hidden), QStringList());
        int logged = 0;
        for (const auto &e : log->entries())
            logged += e.message.contains("Cannot write settings file") && e.message.contains(c.logged);
        EXPECT_EQ(logged, 1);
        EXPECT_TRUE(domain.hasUnwrittenChanges());

        c.mend(folder);
        Key<double>("step", 0.25, domain).set(0.5);
        EXPECT_EQ(readJson(path), (QJsonObject{{"theme", "classic"}, {"volumeHudEnabled", false}, {"step", 0.5}}));
        EXPECT_FALSE(domain.hasUnwrittenChanges());
    }
}

// No change makes a file that any reader would refuse as too large: it is
// refused whole, said in the log, and the value before it stays.
TEST_F(SettingsDomainTest, AChangeThatWouldMakeTheFileTooLargeIsRefused)
{
    Key<QString> mode("mode", "Orvane", domain);
    mode.set("System");
    const QByteArray before = readRaw(file);
    EXPECT_FALSE(domain.setValue("mode", QString(5'000'000, u'x')));
    EXPECT_EQ(mode.get(), "System");
    EXPECT_EQ(readRaw(file), before);
    EXPECT_EQ(logLinesAbout("would be larger than"), 1);

    const QString large(int(SettingsDomain::maxFileSize / 2), u'y');
    EXPECT_TRUE(domain.setValue("mode", large)); // what fits is still stored
    EXPECT_EQ(readJson(file).value("mode").toString(), large);
}

// Writers that run at the same moment, each re-reading, merging and
// replacing the file, keep every key: the lock beside the file makes them
// take turns.
TEST_F(SettingsDomainTest, TwentyWritersAtOnceKeepEveryKey)
{
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const QString folder = home.path() + "/writers-" + QString::number(round);
        std::vector<std::unique_ptr<QProcess>> writers;
        for (int i = 0; i < 20; ++i) {
            writers.push_back(std::make_unique<QProcess>());
            writers.back()->start(SETTINGS_WRITER, {folder, "test.domain", "key" + QString::number(i), QString::number(i)});
        }
        for (auto &w : writers) {
            ASSERT_TRUE(w->waitForFinished(20000));
            ASSERT_EQ(w->exitCode(), 0) << w->readAllStandardError().toStdString();
        }
        const QJsonObject written = readJson(folder + "/test.domain.json");
        QStringList missing;
        for (int i = 0; i < 20; ++i)
            if (written.value("key" + QString::number(i)) != QJsonValue(i))
                missing << "key" + QString::number(i);
        EXPECT_TRUE(missing.isEmpty()) << missing.join(' ').toStdString();
    }
}

// In the background a flood of changes is one write of the latest values,
// at most one per interval, on the writer thread; the values read at once.
// At quit whatever waits is written there and then.
TEST_F(SettingsDomainTest, InTheBackgroundChangesAreReadAtOnceAndWrittenAtMostOncePerInterval)
{
    ManualClockScope time;
    SettingsStore::writeInBackground(std::chrono::milliseconds(100));
    struct Foreground {
        ~Foreground() { SettingsStore::writeOnCallingThread(); }
    } restore;
    Key<int> count("count", 0, domain);
    auto written = [this] { return readJson(file).value("count"); };

    count.set(1);
    EXPECT_EQ(count.get(), 1);
    EXPECT_FALSE(QFile::exists(file));
    time.clock.runDue();
    ASSERT_TRUE(test::waitUntil([&] { return written() == QJsonValue(1); }));

    for (int i = 2; i <= 500; ++i)
        count.set(i);
    EXPECT_EQ(count.get(), 500);
    time.clock.advance(std::chrono::milliseconds(99));
    test::drainEvents();
    EXPECT_EQ(written(), QJsonValue(1));
    EXPECT_TRUE(domain.hasUnwrittenChanges());
    time.clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(test::waitUntil([&] { return written() == QJsonValue(500); }));
    ASSERT_TRUE(test::waitUntil([&] { return !domain.hasUnwrittenChanges(); }));

    count.set(501);
    SettingsStore::flushAll();
    EXPECT_EQ(written(), QJsonValue(501));
    EXPECT_FALSE(domain.hasUnwrittenChanges());
}

TEST_F(SettingsDomainTest, AValueWrittenByAnotherProcessReachesThisProcesssChangeStream)
{
    Key<QString> theme("theme", "ios", domain);
    std::vector<QString> seen;
    auto sub = theme.values().subscribe([&](const QString &v) { seen.push_back(v); });
    QProcess writer;
    writer.start(SETTINGS_WRITER, {QFileInfo(file).absolutePath(), "test.domain", "theme", R"("notch")"});
    ASSERT_TRUE(writer.waitForFinished(10000));
    ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (std::vector<QString>{"ios", "notch"}));
}

TEST_F(SettingsDomainTest, OtherDomainsLiveInTheirOwnFiles)
{
    Key<bool> mine("hideOSD", false, domain);
    Key<bool> lunar("hideOSD", false, SettingsStore::domain("fyi.lunar.Lunar"));
    lunar.set(true);
    EXPECT_FALSE(mine.get());
    EXPECT_EQ(readJson(home.settingsFile("fyi.lunar.Lunar")), (QJsonObject{{"hideOSD", true}}));
}

TEST(SettingsStore, DomainNamesMustBeSafeFileNames)
{
    for (const char *ok : {"com.plovix.Orvane", "fyi.lunar.Lunar", "NSGlobalDomain", "a_b-c"})
        EXPECT_TRUE(SettingsStore::isValidDomainName(ok)) << ok;
    for (const char *bad : {"", "../x", "a/b", ".hidden", "a..b", "a b", "name\n"})
        EXPECT_FALSE(SettingsStore::isValidDomainName(bad)) << bad;
}
