#include "Loggable/tests/MemoryLogSink.h"
#include "Platform/Settings/Key.h"
#include "Platform/Settings/SettingsDomain.h"

#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QSaveFile>

#include <gtest/gtest.h>

#include <ostream>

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
