#include "Platform/Workspace/DesktopEntry.h"
#include "Platform/Workspace/Workspace.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {
struct ExecCase {
    const char *entry;
    std::optional<QStringList> args;
};
} // namespace

TEST(DesktopEntry, ExecBecomesAnArgumentVector)
{
    const ExecCase cases[] = {
        {"[Desktop Entry]\nName=Viewer\nExec=/usr/bin/viewer --new-window\n",
         QStringList{"/usr/bin/viewer", "--new-window"}},
        // Quotes hold spaces; inside them \" \` \$ and \\ stand for themselves.
        {"[Desktop Entry]\nExec=\"/opt/My App/run\" \"a \\\\\"b\\\\\"\" \"\\\\$HOME\"\n",
         QStringList{"/opt/My App/run", "a \"b\"", "$HOME"}},
        // A shell would expand these; we pass them on as text.
        {"[Desktop Entry]\nExec=tool ;rm -rf $HOME `x`\n", QStringList{"tool", ";rm", "-rf", "$HOME", "`x`"}},
        // File and URL codes drop out; %% is a percent; %c is the Name; %k the entry.
        {"[Desktop Entry]\nName=Viewer\nExec=viewer %U --size=50%% --title=%c --from %k %i %f\n",
         QStringList{"viewer", "--size=50%", "--title=Viewer", "--from", "/apps/x.desktop"}},
        // String escapes come first.
        {"[Desktop Entry]\nExec=viewer\\sone two\\\\three\n", QStringList{"viewer", "one", "two\\three"}},
        {"[Desktop Entry]\nExec = viewer  \n", QStringList{"viewer"}},
        // Only the main group counts.
        {"[Desktop Action New]\nExec=other\n[Desktop Entry]\nExec=main\n", QStringList{"main"}},
        {"[Desktop Action New]\nExec=other\n", std::nullopt},
        {"[Desktop Entry]\nExec=viewer %z\n", std::nullopt},
        {"[Desktop Entry]\nExec=viewer \"open\n", std::nullopt},
        {"[Desktop Entry]\nExec=%f\n", std::nullopt},
        {"[Desktop Entry]\nExec=\n", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(DesktopEntry::execArguments(QString::fromUtf8(c.entry), "/apps/x.desktop"), c.args);
    }
}

TEST(DesktopEntry, OnlySafeBundleIdentifiersBecomeFileNames)
{
    EXPECT_TRUE(isValidBundleIdentifier("pro.betterdisplay.BetterDisplay"));
    EXPECT_TRUE(isValidBundleIdentifier("fyi.lunar.Lunar"));
    for (const char *bad : {"", "../evil", "a/b", ".hidden", "-opt", "name with space", ":1.42", "fyi.lunar.Lunar\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(isValidBundleIdentifier(bad));
        EXPECT_TRUE(DesktopEntry::locate(bad).isEmpty());
    }
}
