// The notch now-playing view on the real road: mpv playing a generated
// track with cover art on a private bus, the real helper started on demand
// from its folder, the system player's stream and its MPRIS commands.
#include "MediaBridge/HelperService.h"
#include "NowPlaying/Sources/SystemPlayer.h"
#include "NowPlaying/Views/NowPlayingNotchButtonsView.h"
#include "NowPlaying/Views/NowPlayingNotchView.h"
#include "NowPlaying/tests/OneScreenSurroundings.h"
#include "Platform/Mpris/MprisPlayers.h"
#include "Platform/Mpris/tests/TestPlayers.h"
#include "Platform/ServiceConnection/ServiceListener.h"
#include "Platform/ServiceConnection/ServiceStarter.h"
#include "TestSupport/DBusMock.h"
#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;

// Follows one track around the whole loop: mpv plays it on the private bus, the helper's stream
// brings title and cover to the model, the view opens, and a click travels back to mpv as a
// command. Time is real here, so each step polls with waitUntil and a limit in milliseconds
// instead of moving a manual clock.
TEST(NotchViewEndToEnd, MpvWithCoverArtOpensTheRowWithTitleAndArtworkAndPlayPausePausesMpv)
{
    if (!test::MpvPlayer::isAvailable())
        GTEST_SKIP() << "mpv and mpv-mpris are not installed (scripts/setup.sh installs them)";
    test::PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "no dbus-daemon";
    test::TempConfigHome home;
    QTemporaryDir runtime, music;
    // The XDG base directory specification wants a runtime directory that its owner alone can
    // enter, so it gets read, write and execute for the owner and nothing for others.
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldBus = qgetenv("DBUS_SESSION_BUS_ADDRESS"), oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    // A failed ASSERT returns from the test at once, so the old environment is put back by scope
    // exit. Being declared after the bus and the folders, the guard runs before either of them is
    // destroyed.
    auto restoreEnvironment = qScopeGuard([&] {
        qputenv("DBUS_SESSION_BUS_ADDRESS", oldBus);
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
    });
    const QString track = music.filePath("one.mp3");
    ASSERT_TRUE(test::writeTestTrack(track, {"Cover Title", "Artist", "Album", 20, test::testCover()}));

    ServiceStarter starter(QStringLiteral(ORVANE_HELPER_FOLDER));
    SystemPlayerOptions options;
    // Built from the same folder that XDG_RUNTIME_DIR now names, so that the stream here and the
    // helper process meet at one socket.
    options.socketPath = ServiceListener::socketPath(runtime.path() + "/Orvane", HelperService::socketName);
    // Holds the starter by reference. The starter is declared first and so outlives the options
    // and the view that may call this.
    options.startHelper = [&] { return starter.start(SystemPlayer::helperExecutable); };
    options.backoff = {std::chrono::milliseconds(50), std::chrono::milliseconds(400), 100};
    MprisPlayers remote(bus.connection());

    Keys::nowPlayingUseScriptingBridge().set(false);
    Keys::nowPlayingShowOnChange().set(MediaChangeBehavior::always);
    Keys::nowPlayingHideDelay().set(1.0);
    OneScreenSurroundings surroundings;
    NowPlayingServices services = surroundings.services();
    // The sources point at options and remote, which live on this stack. Both are declared before
    // the view and therefore destroyed after it.
    services.players = [&](bool useScriptablePlayers, ScriptablePlayerApp apps) {
        PlayerSources sources;
        sources.systemStream = [&] { return SystemPlayer::createStream(options); };
        sources.systemPlayers = &remote;
        return players(useScriptablePlayers, apps, sources);
    };
    NowPlayingViewParts parts;
    parts.model = nowPlayingModels(services);
    NowPlayingNotchView view(1, parts);
    HUDEnvironment env;
    env.notchSize = QSizeF(0, 12);
    view.setEnvironment(env);

    // Started once the view and its model exist, so the track reaches them while they are already
    // listening.
    test::MpvPlayer mpv(bus.address(), track);
    ASSERT_TRUE(mpv.isRunning());
    const auto title = [&] { return view.model().nowPlaying() ? view.model().nowPlaying()->title.value_or("") : ""; };
    ASSERT_TRUE(test::waitUntil([&] { return title() == "Cover Title" && view.windowVisibility().visible; }, 15000))
        << mpv.output().toStdString();
    EXPECT_EQ(view.rowLayout().content, NotchNowPlaying::Content::row);
    // Waited for separately from the title, since the cover may come in a later update of the same
    // track.
    ASSERT_TRUE(test::waitUntil(
        [&] { return view.model().nowPlaying() && ArtworkRules::hasImage(*view.model().nowPlaying()); }, 10000))
        << "the cover arrives";
    EXPECT_TRUE(view.model().isPlaying());
    EXPECT_TRUE(test::waitUntil([&] { return !view.windowVisibility().visible; }, 5000))
        << "closes after the hide delay";

    // The play/pause button, clicked where the row puts it.
    view.model().setVisible(true);
    view.resize(view.contentSize());
    auto *buttons = view.findChild<NowPlayingNotchButtonsView *>();
    ASSERT_TRUE(buttons);
    // With play/pause as the sole button in the row, the centre of the buttons view lies on it.
    const QPointF at(buttons->width() / 2.0, buttons->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, buttons->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, buttons->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(buttons, &press);
    QCoreApplication::sendEvent(buttons, &release);
    EXPECT_TRUE(test::waitUntil([&] { return !view.model().isPlaying(); }, 10000)) << "mpv paused";
}
