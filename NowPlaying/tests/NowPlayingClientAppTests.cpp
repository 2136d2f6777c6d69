/*
 * Checks how a now-playing client is matched to a desktop application, for its name and icon and
 * for opening it. The fixture points the XDG data variables at a temporary directory before each
 * test body, and the tests write small .desktop files there for the lookup to find. Launches go to
 * an in-memory workspace and log lines to a memory sink, so what was opened and which rule chose
 * it can both be compared.
 */
#include "Loggable/tests/MemoryLogSink.h"
#include "NowPlaying/Views/NowPlayingClientApp.h"

#include "Loggable/FileLogSink.h"
#include "Platform/Workspace/tests/InMemoryWorkspace.h"
#include "TestSupport/EnvironmentScope.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;

namespace {
// Desktop entries in a data home of the test's own.
struct Entries : ::testing::Test {
    QTemporaryDir home;
    test::EnvironmentScope dataHome{"XDG_DATA_HOME"}, dataDirs{"XDG_DATA_DIRS"};
    std::shared_ptr<MemoryLogSink> log = std::make_shared<MemoryLogSink>();

    Entries()
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
        // This directory is never created. Leaving the variable unset would, by the XDG rules,
        // bring in the entries under /usr/share, and an application installed on the machine could
        // then answer a lookup.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(home.path() + "/none"));
        QDir(home.path()).mkpath("applications");
        Logger::setSink(log);
    }
    ~Entries() override { Logger::setSink(nullptr); }

    // The file is closed when `f` goes out of scope, so the entry is complete on disk before the
    // caller looks it up. The returned path is what a launch of this entry is later compared with.
    QString entry(const QString &id, const QString &body)
    {
        const QString path = home.path() + "/applications/" + id + ".desktop";
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(("[Desktop Entry]\nType=Application\n" + body).toUtf8());
        return path;
    }
    std::vector<QString> messages() const
    {
        std::vector<QString> out;
        for (const auto &e : log->entries())
            if (e.category == "NowPlayingClientSubSystem")
                out.push_back(e.message);
        return out;
    }
};
} // namespace

TEST_F(Entries, IconAndNameComeFromTheParentsEntryWhenThereIsAParent)
{
    QImage red(16, 16, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString iconPath = home.path() + "/browser.png";
    red.save(iconPath);
    entry("org.example.Browser", "Name=Example Browser\nIcon=" + iconPath + "\nExec=browser\n");
    entry("org.example.Tab", "Name=A Tab\nExec=tab\n");

    // Both ids have an entry here, so getting "Example Browser" shows that the parent wins and
    // isn't just a fallback for a missing entry.
    const NowPlayingClient tab("org.example.Tab", QString("org.example.Browser"));
    EXPECT_EQ(NowPlayingClientApp::displayName(tab), "Example Browser");
    EXPECT_EQ(NowPlayingClientApp::icon(tab).pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
    EXPECT_EQ(NowPlayingClientApp::displayName(NowPlayingClient("org.example.Tab")), "A Tab");

    const NowPlayingClient unknown("org.example.Missing");
    EXPECT_EQ(NowPlayingClientApp::displayName(unknown), std::nullopt);
    EXPECT_EQ(NowPlayingClientApp::icon(unknown).name(), QIcon::fromTheme("application-x-executable").name());
    // An id holding a path separator gives no name, just like an unknown one.
    EXPECT_EQ(NowPlayingClientApp::displayName(NowPlayingClient("../escape")), std::nullopt);
}

TEST_F(Entries, OpeningTriesTheIdThenTheParentThenThePid)
{
    const QString browser = entry("org.example.Browser", "Name=Example Browser\nExec=browser\n");
    const QString player = entry("org.example.Player", "Name=Player\nExec=player\n");
    InMemoryWorkspace workspace;
    workspace.start("org.example.Running", AppLocation{QString(), "/usr/bin/running"});
    const qint64 runningPid = workspace.runningApplication("org.example.Running")->pid;

    // Each call takes away the match before it: id and parent both have entries and the id wins;
    // the id is gone, so the parent is used; there is no parent, so the pid is used; the last has
    // nothing that matches.
    NowPlayingClientApp::openApplication(NowPlayingClient("org.example.Player", QString("org.example.Browser")), workspace);
    NowPlayingClientApp::openApplication(NowPlayingClient("org.example.Gone", QString("org.example.Browser")), workspace);
    NowPlayingClientApp::openApplication(NowPlayingClient("org.example.Gone", std::nullopt, qint32(runningPid)), workspace);
    NowPlayingClientApp::openApplication(NowPlayingClient("org.example.Gone", QString("org.example.None"), 1), workspace);

    // Four calls, three launches: the first two by desktop file, the pid one by the executable the
    // workspace knows for it. The fourth only leaves "Could not open app" in the log.
    EXPECT_EQ(workspace.launches(), (std::vector<AppLocation>{{player, {}}, {browser, {}}, {{}, "/usr/bin/running"}}));
    EXPECT_EQ(messages(),
              (std::vector<QString>{"Opening app with ID org.example.Player", "Opening app with parent ID org.example.Browser",
                                    QString("Opening app with PID %1").arg(runningPid), "Could not open app"}));
}
