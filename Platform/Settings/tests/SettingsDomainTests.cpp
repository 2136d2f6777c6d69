#include "Platform/Settings/Key.h"
#include "Platform/Settings/SettingsDomain.h"

#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QSaveFile>

#include <gtest/gtest.h>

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
    for (const char *bad : {"", "../x", "a/b", ".hidden", "a..b", "a b"})
        EXPECT_FALSE(SettingsStore::isValidDomainName(bad)) << bad;
}
