/*
 * Checks writeFileAtomically against real files: what it leaves in the target, in the mode bits
 * and in the folder around it. The helpers read those three things back, so a test prepares a
 * file, writes once or more, then compares. The folder listing shows whether a helper file was
 * left behind, after a write that worked as well as after one that failed. The full-disk case
 * needs a small file system of its own and is skipped where none can be had.
 */
#include "Platform/Files/AtomicWrite.h"

#include "TestSupport/TinyFilesystem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace orvane;

namespace {
// The marker text keeps a file that cannot be opened apart from an empty one, which gives an empty
// array.
QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}
bool put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
// Keeps the permission bits with setuid, setgid and sticky, and drops the file type. stat follows
// links, and a path it cannot read gives 0, since info starts zeroed.
mode_t modeOf(const QString &path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}
// Everything in folder but the names given.
QStringList othersIn(const QString &folder, const QStringList &known)
{
    // Hidden and System are needed to see leftovers whose names start with a dot and links that
    // point nowhere.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    for (const auto &k : known)
        names.removeAll(k);
    return names;
}
} // namespace

TEST(AtomicWrite, ReplacesTheFileKeepingItsPermissionsAndFollowsALink)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("settings.json");
    ASSERT_TRUE(put(file, "old"));
    ::chmod(QFile::encodeName(file).constData(), 0640);
    ASSERT_TRUE(writeFileAtomically(file, "new"));
    EXPECT_EQ(contentOf(file), "new");
    EXPECT_EQ(modeOf(file), 0640u);

    // A file that does not exist yet has no mode to keep, so the third argument sets it.
    const QString fresh = dir.filePath("fresh");
    ASSERT_TRUE(writeFileAtomically(fresh, "made", 0600));
    EXPECT_EQ(modeOf(fresh), 0600u);

    // Replacing the link itself would leave the new text at the link's path and the old text in
    // settings.json, so both the link and its target are looked at.
    const QString link = dir.filePath("link.json");
    ASSERT_TRUE(QFile::link(file, link));
    ASSERT_TRUE(writeFileAtomically(link, "through the link"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contentOf(file), "through the link");
    EXPECT_EQ(othersIn(dir.path(), {"settings.json", "fresh", "link.json"}), QStringList());
}

// What QSaveFile gets wrong: on a full disk the old file must stay whole and
// the failure be told.
TEST(AtomicWrite, OnAFullDiskTheOldFileStaysWholeAndTheFailureIsTold)
{
    test::TinyFilesystem disk;
    if (!disk.unavailable().isEmpty())
        GTEST_SKIP() << "needs a real full file system: " << disk.unavailable().toStdString();
    const QString file = disk.path() + "/settings.json";
    const QByteArray old(288, 'o');
    ASSERT_TRUE(put(file, old));
    ASSERT_TRUE(test::TinyFilesystem::fillFolder(disk.path()));

    // The old content is 288 bytes and the new one 300, in different letters, so a partial or
    // mixed write would show in the comparison below.
    const AtomicWriteResult result = writeFileAtomically(file, QByteArray(300, 'n'));
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains("No space left on device")) << result.error.toStdString();
    EXPECT_EQ(contentOf(file), old);
    EXPECT_EQ(othersIn(disk.path(), {"settings.json", "filler"}), QStringList());
}

TEST(AtomicWrite, AFolderThatIsNotThereIsAFailure)
{
    QTemporaryDir dir;
    const AtomicWriteResult result = writeFileAtomically(dir.filePath("missing/file"), "x");
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains("No such file or directory")) << result.error.toStdString();
}
