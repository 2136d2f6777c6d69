/*
 * Checks how a usage record gets its name, how the installation id is kept on disk, and what an
 * update does to a store. The record name is derived from the id, so the same id leads back to the
 * same record at each launch. Most update tests use a scripted in-memory store that counts saves
 * and can be made to fail; the last one goes through the app delegate to the real local store.
 */
#include "Orvane/AppDelegate.h"
#include "Orvane/Support/UsageRecord.h"
#include "OrvaneCore/Bundle.h"
#include "OrvaneCore/CoreSettings.h"
#include "Platform/RecordStore/LocalRecordStore.h"
#include "TestSupport/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>

using namespace orvane;

namespace {

TEST(UsageRecord, TheNameIsTwentyHashBytesInBase64WithoutSlashOrPlus)
{
    // Fixed pairs pin the derivation: a change to it would give an existing installation a
    // different record name.
    const std::pair<QString, QString> known[] = {
        {"", "47DEQpj8HBSa..TImW.5JCeuQeQ="},
        {"0123456789abcdef0123456789abcdef", "PrG9Q5lH63YpmOVmzMLgmceREYs="},
        {"C02XL0GHJGH5", "LTY.AhWxuho4eloUIhTQ.eXwkUU="},
    };
    for (const auto &[id, name] : known)
        EXPECT_EQ(UsageRecord::recordName(id), name) << id.toStdString();
    // Twenty bytes make six groups of three, or 24 characters, and two bytes over, which become
    // three characters and one "=": 28 in all. The name also becomes a file name in the local
    // store, where a slash would split the path.
    for (int i = 0; i < 200; ++i) {
        const QString name = UsageRecord::recordName(QString::number(i));
        EXPECT_EQ(name.size(), 28);
        EXPECT_FALSE(name.contains('/') || name.contains('+')) << name.toStdString();
        EXPECT_TRUE(name.endsWith('=')) << name.toStdString();
        EXPECT_TRUE(LocalRecordStore::isValidName(name)) << name.toStdString();
    }
}

TEST(UsageRecord, TheInstallationIDIsMadeOncePrivatelyAndKept)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/records";
    const QString id = UsageRecord::installationID(folder);
    EXPECT_EQ(id.size(), 32);
    EXPECT_EQ(UsageRecord::installationID(folder), id);
    struct stat file = {}, folderStat = {};
    ASSERT_EQ(::stat(QFile::encodeName(folder + "/installation-id").constData(), &file), 0);
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &folderStat), 0);
    // The mask drops the file type bits that st_mode also carries, leaving the permissions: owner
    // only, for the file and its folder alike.
    EXPECT_EQ(file.st_mode & 07777, 0600u);
    EXPECT_EQ(folderStat.st_mode & 07777, 0700u);
    EXPECT_NE(UsageRecord::installationID(dir.path() + "/other"), id) << "random, not derived from the machine";
}

// A store whose answers a test chooses, keeping what it was asked.
class ScriptedStore : public RecordStore {
public:
    // The name is noted even when no such record exists, so a test sees the request and not just
    // its effect.
    std::optional<RecordError> deleteRecord(const QString &name) override
    {
        deleted << name;
        records.erase(name);
        return std::nullopt;
    }
    std::variant<Record, RecordError> fetch(const QString &name) override
    {
        // A scripted error wins over any record held under that name.
        if (fetchError)
            return *fetchError;
        if (auto it = records.find(name); it != records.end())
            return it->second;
        return RecordError{RecordError::Code::unknownItem, "none"};
    }
    std::optional<RecordError> save(const Record &record) override
    {
        // Counts each call, including those that replace a record of the same name.
        ++saves;
        records[record.name] = record;
        return std::nullopt;
    }

    std::map<QString, Record> records;
    std::optional<RecordError> fetchError;
    QStringList deleted;
    int saves = 0;
};

class UsageRecordTest : public ::testing::Test {
protected:
    test::TempConfigHome home;
    const QString id = "0123456789abcdef0123456789abcdef";
    // Computed from id, which must stay declared above it because members are initialised in
    // declaration order.
    const QString name = UsageRecord::recordName(id);
};

TEST_F(UsageRecordTest, TheFirstLaunchMakesTheRecordAndTheNextOverwritesItsFields)
{
    ScriptedStore store;
    store.records[id] = Record{"DeviceInfo", id, {}}; // an earlier version's
    // Only the audio key is changed, so the brightness mode checked below shows the default.
    Keys::hideNativeHUDsForAudio().set(ExternalSourceSupport::system());
    UsageRecord::update(store, id);
    EXPECT_EQ(store.deleted, QStringList{id});
    // Must stop the test when the record is missing, since indexing the map further down would
    // quietly insert an empty one.
    ASSERT_EQ(store.records.count(name), 1u);
    EXPECT_EQ(store.records.count(id), 0u) << "the legacy record is gone";
    const Record &record = store.records[name];
    EXPECT_EQ(record.type, "DeviceInfo");
    EXPECT_EQ(record.fields.value("AudioEventMode"), "System");
    EXPECT_EQ(record.fields.value("BrightnessEventMode"), "Orvane");
    EXPECT_EQ(record.fields.value("AppVersion"), Bundle::main().shortVersion().value_or(""));
    EXPECT_FALSE(record.fields.value("Theme").toString().isEmpty());
    EXPECT_TRUE(record.fields.value("MajorOSVersion").isDouble());
    EXPECT_FALSE(record.fields.value("OSVersion").toString().isEmpty());

    // Stale values are planted in the saved record so that the second update has to replace them;
    // the reset also moves the audio mode from "System" back to "Orvane".
    store.records[name].fields.insert("AudioEventMode", "stale");
    store.records[name].fields.insert("BuildNumber", "stale");
    Keys::hideNativeHUDsForAudio().reset();
    UsageRecord::update(store, id);
    EXPECT_EQ(store.saves, 2);
    EXPECT_EQ(store.records[name].fields.value("AudioEventMode"), "Orvane");
    EXPECT_EQ(store.records[name].fields.value("BuildNumber"), QJsonValue(Bundle::main().buildVersion().value_or("")))
        << "set afresh (or removed when the build names none)";
}

TEST_F(UsageRecordTest, NoIDOrAFailedFetchWritesNothing)
{
    ScriptedStore store;
    UsageRecord::update(store, "");
    EXPECT_TRUE(store.deleted.isEmpty());
    // Differs from unknownItem, the answer for a record that doesn't exist yet, after which an
    // update does save. The count is read once at the end and so covers both calls.
    store.fetchError = RecordError{RecordError::Code::other, "the store is broken"};
    UsageRecord::update(store, id);
    EXPECT_EQ(store.saves, 0);
}

TEST_F(UsageRecordTest, TheLaunchKeepsTheRecordInTheLocalStore)
{
    QTemporaryDir dir;
    LocalRecordStore store(dir.path() + "/records");
    AppDelegate::updateDeviceInfoRecord(store, store.folder());
    // The id was made during the launch call and kept in the store's folder, so asking again
    // returns the same one and leads to the same record name.
    const QString recordName = UsageRecord::recordName(UsageRecord::installationID(store.folder()));
    const auto fetched = store.fetch(recordName);
    ASSERT_TRUE(std::holds_alternative<Record>(fetched));
    // The fields are worked out anew for the comparison, so no setting may change between the
    // launch call and this line.
    EXPECT_EQ(std::get<Record>(fetched).fields, UsageRecord::deviceInfoFields());
    EXPECT_TRUE(QFile::exists(store.folder() + "/" + recordName + ".json"));
}

} // namespace
