/*
 * Runs the store against real files in a temporary folder that is removed after each test. The
 * tests cover a full round trip, names and file contents that must be refused, and a folder with
 * too wide a mode. save and deleteRecord return an optional error, so EXPECT_FALSE on them means
 * success and EXPECT_TRUE means a refusal.
 */
#include "Platform/RecordStore/LocalRecordStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace orvane;

namespace {

TEST(LocalRecordStore, SavesFetchesAndDeletesByName)
{
    QTemporaryDir dir;
    LocalRecordStore store(dir.path() + "/records");
    // The records folder does not exist yet; that too must read as a missing record rather than as
    // a failure.
    const auto missing = store.fetch("abc=");
    ASSERT_TRUE(std::holds_alternative<RecordError>(missing));
    EXPECT_EQ(std::get<RecordError>(missing).code, RecordError::Code::unknownItem);
    EXPECT_EQ(store.deleteRecord("abc=")->code, RecordError::Code::unknownItem);

    const Record record{"DeviceInfo", "abc=", QJsonObject{{"Theme", "ios"}, {"MajorOSVersion", 12}}};
    EXPECT_FALSE(store.save(record));
    EXPECT_EQ(std::get<Record>(store.fetch("abc=")), record);
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(store.folder() + "/abc=.json").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_FALSE(store.deleteRecord("abc="));
    EXPECT_EQ(std::get<RecordError>(store.fetch("abc=")).code, RecordError::Code::unknownItem);
}

TEST(LocalRecordStore, NamesThatAreNotPlainFileNamesAndBrokenFilesAreRefused)
{
    QTemporaryDir dir;
    LocalRecordStore store(dir.path() + "/records");
    for (const QString &name :
         QStringList{"", "../escape", "a/b", "a\\b", "two words", "name\n", QString(200, QChar(u'a'))}) {
        EXPECT_FALSE(LocalRecordStore::isValidName(name)) << name.toStdString();
        EXPECT_EQ(store.save(Record{"DeviceInfo", name, {}})->code, RecordError::Code::other);
    }
    // Had "../escape" been joined to the records folder, the file would have landed here, one
    // level up.
    EXPECT_FALSE(QFile::exists(dir.path() + "/escape.json"));

    QDir().mkpath(store.folder());
    QFile broken(store.folder() + "/broken.json");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Valid JSON, but an array instead of an object, so it gets past the parser and must fail the
    // record check.
    broken.write("[1, 2]");
    broken.close();
    EXPECT_EQ(std::get<RecordError>(store.fetch("broken")).code, RecordError::Code::other);
}

TEST(LocalRecordStore, AFolderOpenToOthersIsNotWrittenInto)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/records";
    QDir().mkpath(folder);
    // Gives mode 0707; the bits for others are enough for the save to be refused.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                              | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    LocalRecordStore store(folder);
    EXPECT_TRUE(store.save(Record{"DeviceInfo", "abc=", {}}));
    // An error alone would not prove that nothing was written before it.
    EXPECT_FALSE(QFile::exists(folder + "/abc=.json"));
}

} // namespace
