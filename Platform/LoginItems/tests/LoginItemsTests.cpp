/*
 * Tests the autostart entry on real files in temporary folders. The first test runs the whole
 * cycle of registering, reading back and unregistering in a folder found through XDG_CONFIG_HOME;
 * the others hand the folder over directly or need none. The rest cover quoting, the Hidden key,
 * refused program paths and folders that cannot be made or written. For failures they check both
 * the text returned and what is left on disk.
 */
#include "Platform/LoginItems/LoginItems.h"

#include "Loggable/tests/MemoryLogSink.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace orvane;

namespace {
QByteArray readAll(const QString &path)
{
    // A file that cannot be opened reads as empty, so the checks on its text fail.
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void write(const QString &path, const QByteArray &text)
{
    QFile f(path);
    // Opening for writing alone empties the file, so each case replaces the one before.
    f.open(QIODevice::WriteOnly);
    f.write(text);
}
} // namespace

TEST(XdgAutostart, RegisteringWritesTheEntryAndUnregisteringRemovesIt)
{
    QTemporaryDir home;
    // Set before the first call that needs the path, since the items object is given no folder of
    // its own.
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    XdgAutostart items(QStringLiteral("com.plovix.Orvane"), QStringLiteral("/opt/Orvane App/bin/orvane"));
    const QString path = home.filePath("autostart/com.plovix.Orvane.desktop");
    EXPECT_EQ(items.filePath(), path);
    EXPECT_EQ(items.status(), LoginItems::Status::notRegistered);

    EXPECT_EQ(items.registerApp(), std::nullopt); // the folder is made too
    EXPECT_EQ(items.status(), LoginItems::Status::enabled);
    const QByteArray text = readAll(path);
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\nType=Application\n"));
    EXPECT_TRUE(text.contains("\nExec=\"/opt/Orvane App/bin/orvane\"\n")) << text.constData();
    // The exact list also shows that writing left no second file behind.
    EXPECT_EQ(QDir(home.filePath("autostart")).entryList(QDir::Files), QStringList{"com.plovix.Orvane.desktop"});

    EXPECT_EQ(items.unregisterApp(), std::nullopt);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(items.status(), LoginItems::Status::notRegistered);
    EXPECT_EQ(items.unregisterApp(), std::nullopt); // nothing to remove is no failure
    qunsetenv("XDG_CONFIG_HOME");
}

TEST(XdgAutostart, ExecIsQuotedAndEscapedForTheDesktopEntryFormat)
{
    // Raw strings, so the right side is just what the file holds. The dollar sign and backquotes
    // have two backslashes before them, one from quoting and one from the doubling after it. A
    // backslash in the path goes through both and becomes four.
    const std::pair<const char *, const char *> cases[] = {
        {"/usr/bin/orvane", R"("/usr/bin/orvane")"},
        {"/home/a b/orvane", R"("/home/a b/orvane")"},
        {"/x/$HOME/`id`/o", R"("/x/\\$HOME/\\`id\\`/o")"},
        {"/x/100%/o", R"("/x/100%%/o")"},
        {R"(/x/"q"/o)", R"("/x/\\"q\\"/o")"},
        {R"(/x\y/o)", R"("/x\\\\y/o")"},
    };
    for (const auto &[program, exec] : cases)
        EXPECT_EQ(XdgAutostart::quotedExec(program), exec) << program;
}

TEST(XdgAutostart, HiddenEntriesCountAsOffAndBadPathsAreRefused)
{
    QTemporaryDir dir;
    XdgAutostart items(QStringLiteral("app"), QStringLiteral("/bin/app"), dir.path());
    const QString path = dir.filePath("app.desktop");
    // Spaces around the equals sign are allowed, but a longer key name or a Hidden in another
    // group does not switch the entry off.
    const std::pair<QByteArray, LoginItems::Status> cases[] = {
        {"[Desktop Entry]\nExec=x\n", LoginItems::Status::enabled},
        {"[Desktop Entry]\nHidden=true\n", LoginItems::Status::notRegistered},
        {"[Desktop Entry]\nHidden = true\n", LoginItems::Status::notRegistered},
        {"[Desktop Entry]\nHidden=false\n", LoginItems::Status::enabled},
        {"[Desktop Entry]\nHiddenX=true\n", LoginItems::Status::enabled},
        {"[Desktop Entry]\n[Other]\nHidden=true\n", LoginItems::Status::enabled},
    };
    for (const auto &[text, status] : cases) {
        write(path, text);
        EXPECT_EQ(items.status(), status) << text.constData();
    }
    // The first is not absolute and the second holds a line break. Both are refused before
    // anything is written, so no file may appear.
    for (const char *program : {"relative/app", "/bin/a\nb"}) {
        XdgAutostart bad(QStringLiteral("bad"), QString::fromUtf8(program), dir.path());
        EXPECT_TRUE(bad.registerApp().has_value()) << program;
        EXPECT_FALSE(QFile::exists(dir.filePath("bad.desktop")));
    }
}

TEST(XdgAutostart, AFolderThatCantBeMadeGivesTheReason)
{
    QTemporaryDir dir;
    // A plain file in the folder's place makes mkpath() fail for root as well, which permissions
    // would not.
    write(dir.filePath("autostart"), "a file where the folder goes");
    XdgAutostart items(QStringLiteral("app"), QStringLiteral("/bin/app"), dir.filePath("autostart"));
    const auto error = items.registerApp();
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->startsWith("Could not write " + dir.filePath("autostart/app.desktop"))) << error->toStdString();
    EXPECT_EQ(items.status(), LoginItems::Status::notRegistered);
}

// The folder is read-only for the writer: as root (who writes anywhere) the
// writer is "nobody" in a child process.
TEST(XdgAutostart, AReadOnlyFolderGivesTheReasonAndLeavesNoFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("app.desktop");
    XdgAutostart items(QStringLiteral("app"), QStringLiteral("/bin/app"), dir.path());
    // An entry that is there already: it must stay, and removing it fails.
    ASSERT_EQ(items.registerApp(), std::nullopt);
    // Making, renaming or removing a file needs write permission on its folder, so this stops both
    // calls. Others keep read and search permission, so that the child under another user can
    // still read the entry.
    QFile::setPermissions(dir.path(),
                          QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                              | QFile::ExeOther);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // Gives one bool instead of using EXPECT, because a failure noted in the child process would
    // not reach the parent's results.
    auto refused = [&] {
        const auto written = items.registerApp();
        const auto removed = items.unregisterApp();
        return written && written->startsWith("Could not write " + path) && removed
            && removed->startsWith("Could not remove " + path) && items.status() == LoginItems::Status::enabled;
    };
    if (::geteuid() != 0) {
        auto sink = std::make_shared<MemoryLogSink>();
        Logger::setSink(sink);
        EXPECT_TRUE(refused());
        // One error from the failed write and one from the failed removal.
        ASSERT_EQ(sink->entries().size(), 2u);
        EXPECT_EQ(sink->entries()[0].category, "LoginItemsSubSystem");
        Logger::setSink(nullptr);
    } else {
        // Giving up root cannot be taken back, so it happens in a child and the test program keeps
        // its rights.
        const pid_t child = ::fork();
        // If setuid() fails the child exits with 1, so the test cannot pass while still root.
        // _exit() skips the exit handlers copied from the parent.
        if (child == 0)
            ::_exit(::setuid(65534) == 0 && refused() ? 0 : 1);
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The exit code means something only after a normal exit, so a crashed child fails here
        // too.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the read-only folder was written";
    }
    // Hidden files are listed as well, so a temporary file whose name starts with a dot would
    // show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"app.desktop"})
        << "no temporary left";
    // The owner needs write permission again for QTemporaryDir to remove the folder's contents.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
