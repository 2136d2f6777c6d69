// Media keys end to end: a play/pause key from the key source goes through
// the key manager, the first live model and its active player's handler to
// the real mpv on a private bus, or, when the model does not capture keys,
// stays with the desktop.
#include "NowPlaying/Model/NowPlayingModel.h"
#include "NowPlaying/tests/FakePlayers.h"
#include "NowPlaying/tests/OneScreenSurroundings.h"
#include "Platform/Accessibility/tests/FakeAccessibilityTrust.h"
#include "Platform/KeySource/tests/FakeKeySource.h"
#include "Platform/Mpris/MprisPlayerState.h"
#include "Platform/Mpris/tests/TestPlayers.h"
#include "Platform/ScriptablePlayer/MprisSpotifyApplication.h"
#include "Platform/SettingsOpener/tests/FakeSettingsOpener.h"
#include "TestSupport/DBusMock.h"
#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;

namespace {
constexpr MediaKey playKey = MediaKey::playPause;

// mpv's MPRIS name, once its plugin has taken one.
QString mpvName(QDBusConnection bus)
{
    const QStringList names = bus.interface()->registeredServiceNames().value();
    for (const QString &name : names)
        if (name.startsWith(QLatin1String("org.mpris.MediaPlayer2.mpv")))
            return name;
    return QString();
}

QString playbackStatus(QDBusConnection bus, const QString &name)
{
    QDBusMessage get
        = QDBusMessage::createMethodCall(name, "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties", "Get");
    get.setArguments({QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("PlaybackStatus")});
    const QDBusMessage reply = bus.call(get, QDBus::Block, 5000);
    return reply.arguments().isEmpty() ? QString() : plainDBusValue(reply.arguments().constFirst()).toString();
}
} // namespace

// With capture and the players' scripting on, the model takes the key and its
// active player (Spotify's, here reading mpv's MPRIS player) pauses mpv.
// With the players' scripting off the model takes no media keys: the key
// reaches the desktop and mpv is left alone.
TEST(MediaKeysEndToEnd, PlayPauseWithCaptureOnPausesMpvAndOtherwiseStaysWithTheDesktop)
{
    if (!test::MpvPlayer::isAvailable())
        GTEST_SKIP() << "mpv and mpv-mpris are not installed (scripts/setup.sh installs them)";
    test::PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "no dbus-daemon";
    test::TempConfigHome home;
    QTemporaryDir music;
    const QString track = music.filePath("track.mp3");
    ASSERT_TRUE(test::writeTestTrack(track, {"Keys Title", "Artist", "Album", 6, test::testCover()}));
    test::MpvPlayer mpv(bus.address(), track);
    ASSERT_TRUE(mpv.isRunning());
    QString name;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            name = mpvName(bus.connection());
            return !name.isEmpty() && playbackStatus(bus.connection(), name) == "Playing";
        },
        15000))
        << mpv.output().toStdString();

    Keys::nowPlayingCaptureKeys().set(true);
    Keys::nowPlayingUseScriptingBridge().set(true);
    Keys::nowPlayingScriptingBridgeApp().set(ScriptablePlayerApp::spotify);
    OneScreenSurroundings surroundings;
    FakeAccessibilityTrust trust{true};
    FakeSettingsOpener opener;
    PermissionsManager permissions{trust, opener};
    FakeKeyDesk desk;
    KeyManager keys{permissions, desk.factory()};
    FakePlayer system{PlayerApp::Source::system};
    NowPlayingServices services = surroundings.services();
    services.keys = &keys;
    services.players = [&](bool useScriptablePlayers, ScriptablePlayerApp apps) {
        if (!useScriptablePlayers)
            return std::vector<PlayerApp>{system.app()};
        PlayerSources sources;
        sources.applications = ScriptableApplications{
            {}, [&] { return std::make_shared<MprisSpotifyApplication>(bus.connection(), name); }};
        return players(true, apps, sources);
    };
    NowPlayingModel model(1, false, services);
    ASSERT_TRUE(test::waitUntil([&] { return model.nowPlaying() && model.nowPlaying()->title == "Keys Title"; }, 10000));
    ASSERT_TRUE(test::waitUntil([&] { return desk.isRunning(); }));

    EXPECT_EQ(desk.sendMediaKey(playKey, true), FakeKeyDesk::Outcome::swallowed);
    desk.sendMediaKey(playKey, false);
    EXPECT_TRUE(test::waitUntil([&] { return playbackStatus(bus.connection(), name) == "Paused"; }, 5000));
    EXPECT_TRUE(test::waitUntil([&] { return model.nowPlaying() && !model.nowPlaying()->isPlaying; }, 5000))
        << "the pause comes back as the item";

    Keys::nowPlayingUseScriptingBridge().set(false);
    ASSERT_TRUE(test::waitUntil([&] { return !desk.isRunning(); }));
    EXPECT_EQ(desk.sendMediaKey(playKey, true), FakeKeyDesk::Outcome::reachedDesktop);
    desk.sendMediaKey(playKey, false);
    QCoreApplication::processEvents(); // where a taken key would reach the model
    EXPECT_TRUE(system.handler->commands.isEmpty()) << "nothing went to the now active player";
    EXPECT_EQ(playbackStatus(bus.connection(), name), "Paused");
}
