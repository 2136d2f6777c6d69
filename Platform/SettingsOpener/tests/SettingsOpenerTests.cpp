/*
 * Runs the opener against shell scripts that bear the real tools' names in a temporary directory.
 * Passing that directory as the search path keeps PATH out of the lookup, so the results don't
 * depend on the desktop running the tests. Most checks read command() without starting anything;
 * one goes through open() to a real process.
 */
#include "Platform/SettingsOpener/SettingsOpener.h"

#include "Loggable/tests/MemoryLogSink.h"
#include "TestSupport/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;

namespace {
// A stand-in settings tool that writes its arguments to a file.
QString installTool(const QTemporaryDir &dir, const QString &program)
{
    // The script prints one argument per line, so the file shows how many arguments came as well
    // as their text.
    const QString out = dir.filePath(program + ".args");
    QFile f(dir.filePath(program));
    f.open(QIODevice::WriteOnly);
    f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(out).toUtf8());
    f.close();
    // findExecutable passes over files without the execute permission, so the tool would count as
    // absent without this.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return out;
}
} // namespace

TEST(DesktopSettingsOpener, StartsTheDesktopToolAtThePane)
{
    QTemporaryDir dir;
    const QString args = installTool(dir, "gnome-control-center");
    // With both tools present, the GNOME arguments below also show that the first row wins. Login
    // items are left out of the cases because they would go to the other tool.
    installTool(dir, "systemsettings");
    DesktopSettingsOpener opener({dir.path()});
    const std::pair<SettingsPane, QString> cases[] = {
        {SettingsPane::accessibility, "universal-access"},
        {SettingsPane::displays, "display"},
        {SettingsPane::keyboard, "keyboard"},
        {SettingsPane::sound, "sound"},
        {SettingsPane::focus, "notifications"},
    };
    for (const auto &[pane, argument] : cases)
        EXPECT_EQ(opener.command(pane)->arguments, QStringList{argument});

    opener.open(SettingsPane::sound);
    // The tool runs detached, and the shell creates the file empty before printf writes to it.
    // Waiting for a size above zero, not for the file to exist, avoids reading it too early.
    ASSERT_TRUE(test::waitUntil([&] { return QFile(args).size() > 0; }));
    QFile f(args);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), "sound\n");
}

TEST(DesktopSettingsOpener, KdeToolWhenGnomeIsAbsent)
{
    QTemporaryDir dir;
    installTool(dir, "systemsettings");
    DesktopSettingsOpener opener({dir.path()});
    EXPECT_EQ(opener.command(SettingsPane::accessibility)->arguments, QStringList{"kcm_access"});
    EXPECT_EQ(opener.command(SettingsPane::sound)->arguments, QStringList{"kcm_pulseaudio"});
    EXPECT_EQ(opener.command(SettingsPane::loginItems)->arguments, QStringList{"kcm_autostart"});
}

TEST(DesktopSettingsOpener, APaneTheFirstToolLacksFallsToTheNextOrToNone)
{
    QTemporaryDir dir;
    installTool(dir, "gnome-control-center");
    EXPECT_FALSE(DesktopSettingsOpener({dir.path()}).command(SettingsPane::loginItems));
    EXPECT_FALSE(DesktopSettingsOpener({dir.path()}).canOpen(SettingsPane::loginItems));
    EXPECT_TRUE(DesktopSettingsOpener({dir.path()}).canOpen(SettingsPane::sound));
    // The same directory now gains the second tool, and the answer for login items turns from none
    // to kcm_autostart.
    installTool(dir, "systemsettings");
    EXPECT_TRUE(DesktopSettingsOpener({dir.path()}).canOpen(SettingsPane::loginItems));
    EXPECT_EQ(DesktopSettingsOpener({dir.path()}).command(SettingsPane::loginItems)->arguments,
              QStringList{"kcm_autostart"});
}

TEST(DesktopSettingsOpener, WithoutAToolItOnlyLogs)
{
    QTemporaryDir dir;
    auto sink = std::make_shared<MemoryLogSink>();
    Logger::setSink(sink);
    DesktopSettingsOpener opener({dir.path()});
    EXPECT_FALSE(opener.command(SettingsPane::accessibility));
    opener.open(SettingsPane::accessibility);
    // One entry in all: command() finds nothing silently, and only open() logs.
    ASSERT_EQ(sink->entries().size(), 1u);
    EXPECT_EQ(sink->entries()[0].message, "No settings tool to open the accessibility settings");
    EXPECT_EQ(sink->entries()[0].category, "SettingsOpenerSubSystem");
    Logger::setSink(nullptr);
}
