// The Now Playing section in the settings window: its page and the pages it
// pushes, "On Pause" end to end with the real mpv, and the pictures of the
// pages in docs/screenshots/settings.
#include "Async/tests/ManualClock.h"
#include "Helpers/OffscreenRender.h"
#include "NowPlaying/Model/NowPlayingModel.h"
#include "NowPlaying/Settings/AppListPages.h"
#include "NowPlaying/Settings/NowPlayingRevealWhenSettingsView.h"
#include "NowPlaying/Settings/NowPlayingSettingsView.h"
#include "NowPlaying/Settings/NowPlayingStyleSettingsView.h"
#include "NowPlaying/tests/OneScreenSurroundings.h"
#include "Orvane/Settings/AppSettings.h"
#include "Orvane/Settings/SettingsSplitView.h"
#include "OrvaneCore/PermissionsManager.h"
#include "Platform/Accessibility/tests/FakeAccessibilityTrust.h"
#include "Platform/KeySource/tests/FakeKeySource.h"
#include "Platform/Mpris/MprisPlayerState.h"
#include "Platform/Mpris/tests/TestPlayers.h"
#include "Platform/ScriptablePlayer/MprisSpotifyApplication.h"
#include "Platform/SettingsOpener/tests/FakeSettingsOpener.h"
#include "TestSupport/DBusMock.h"
#include "TestSupport/TestSupport.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvane;

namespace {
// Drives the Now Playing settings through a real SettingsSplitView and checks both what the window
// shows and what its controls store. open() selects the section through a settings key and then
// builds the window, and page() gives the section's root page for following links. The members are
// destroyed in reverse order, so the window goes before the temporary config home its keys are
// stored in. The mpv test goes furthest: a click in the window stores a key, and a NowPlayingModel
// built afterwards must act on it when a player on a private bus pauses.
struct NowPlayingWindowTest : ::testing::Test {
    test::TempConfigHome home;
    SettingsDomain &defaults = SettingsStore::standard();
    std::unique_ptr<SettingsSplitView> window;

    // The key is set before the window is made because the window is expected to start on the
    // stored section. A second call builds the new window before the old one is destroyed.
    void open(SettingsSection section)
    {
        Keys::settingsTabSelection().set(section);
        window = std::make_unique<SettingsSplitView>();
    }
    // Gives null while a pushed page is on top, so links can only be followed from the root page.
    NowPlayingSettingsView *page() const { return qobject_cast<NowPlayingSettingsView *>(window->currentPage()); }
};

// Matches by prefix because a player may add an instance suffix to its bus name. An empty result
// means that no such player has registered yet, or that the list could not be read; callers poll
// until it is filled.
QString mpvName(QDBusConnection bus)
{
    const QStringList names = bus.interface()->registeredServiceNames().value();
    for (const QString &name : names)
        if (name.startsWith(QLatin1String("org.mpris.MediaPlayer2.mpv")))
            return name;
    return QString();
}

// Asks the player itself on each call, blocking for up to 5 seconds. A reply without arguments
// gives an empty string, which a poll for "Playing" takes as not yet.
QString playbackStatus(QDBusConnection bus, const QString &name)
{
    QDBusMessage get
        = QDBusMessage::createMethodCall(name, "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties", "Get");
    get.setArguments({QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("PlaybackStatus")});
    const QDBusMessage reply = bus.call(get, QDBus::Block, 5000);
    // Properties.Get wraps its value in a D-Bus variant, which has to be unwrapped before
    // toString() can read the text.
    return reply.arguments().isEmpty() ? QString() : plainDBusValue(reply.arguments().constFirst()).toString();
}
} // namespace

TEST_F(NowPlayingWindowTest, TheSectionShowsItsPageAndItsLinksPushTheirPages)
{
    open(SettingsSection::nowPlaying);
    ASSERT_TRUE(page());
    EXPECT_EQ(window->windowTitle(), "Now Playing");
    struct Link {
        Router destination;
        const char *page;
        const char *subtitle;
    };
    Keys::nowPlayingUseScriptingBridge().set(false); // "Allowed Apps" shows for the system-wide source
    test::drainEvents();
    for (const Link &l : {Link{Router::nowPlayingRevealWhen, "NowPlayingRevealWhenSettingsView", "Reveal When"},
                          Link{Router::nowPlayingAllowedApps, "NowPlayingBlacklistView", "Allowed Apps"},
                          Link{Router::nowPlayingArtwork, "NowPlayingArtworkSettingsView", "Artwork"}}) {
        // page() is valid in every round only because the previous round went back to depth 1.
        page()->link(l.destination)->click();
        ASSERT_EQ(window->depth(), 2);
        EXPECT_EQ(window->currentPage()->objectName(), l.page);
        // The title keeps the section's name at depth 2; the pushed page's own name goes into the
        // subtitle label.
        EXPECT_EQ(window->windowTitle(), "Now Playing");
        EXPECT_EQ(window->findChild<QLabel *>("subtitle")->text(), l.subtitle);
        EXPECT_EQ(window->currentPage()->contentsMargins().top(), 1);
        window->back();
        ASSERT_EQ(window->depth(), 1);
    }
}

// Turning "On Pause" on in the settings window writes the key, and a pause
// of the real mpv then reveals the now-playing HUD.
TEST_F(NowPlayingWindowTest, OnPauseWrittenInTheWindowRevealsTheHUDWhenMpvPauses)
{
    if (!test::MpvPlayer::isAvailable())
        GTEST_SKIP() << "mpv and mpv-mpris are not installed (scripts/setup.sh installs them)";
    // mpv is started with this bus's address and looked up on the same bus, so players of the
    // desktop session cannot be mistaken for it.
    test::PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "no dbus-daemon";
    Keys::nowPlayingShowOnChange().set(MediaChangeBehavior::disabled); // only the pause may reveal
    // mpv stands in for Spotify, the specific app (not the default source).
    Keys::nowPlayingUseScriptingBridge().set(true);
    Keys::nowPlayingScriptingBridgeApp().set(ScriptablePlayerApp::spotify);

    open(SettingsSection::nowPlaying);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    page()->link(Router::nowPlayingRevealWhen)->click();
    auto *reveal = qobject_cast<NowPlayingRevealWhenSettingsView *>(window->currentPage());
    ASSERT_TRUE(reveal);
    QCheckBox *onPause = reveal->toggle("nowPlayingShowOnPause");
    ASSERT_TRUE(onPause);
    ASSERT_TRUE(test::waitUntil([&] { return onPause->isVisible(); }));
    // A check box reacts only on its indicator and label, so the click lands 8 pixels from the
    // left edge; the middle of a stretched box could miss both.
    QTest::mouseClick(onPause, Qt::LeftButton, {}, QPoint(8, onPause->height() / 2));
    // Read by its raw name from the store, which shows that the click was saved and did not just
    // change the widget.
    EXPECT_EQ(defaults.persistentValue("nowPlayingShowOnPause"), QJsonValue(true));
    EXPECT_TRUE(onPause->isChecked());

    // Declared before mpv, so the folder with the track is removed only after the player is gone.
    QTemporaryDir music;
    const QString track = music.filePath("track.mp3");
    ASSERT_TRUE(test::writeTestTrack(track, {"Pause Title", "Artist", "Album", 30, test::testCover()}));
    test::MpvPlayer mpv(bus.address(), track);
    ASSERT_TRUE(mpv.isRunning());
    QString name;
    // Registering the name and starting playback are separate steps, so both are awaited. The name
    // found here is used again for the model's source and for the pause.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            name = mpvName(bus.connection());
            return !name.isEmpty() && playbackStatus(bus.connection(), name) == "Playing";
        },
        15000))
        << mpv.output().toStdString();

    // The model below works with these objects through references and pointers, so they are
    // declared first and outlive it.
    OneScreenSurroundings surroundings;
    FakeAccessibilityTrust trust{true};
    FakeSettingsOpener opener;
    PermissionsManager permissions{trust, opener};
    FakeKeyDesk desk;
    KeyManager keys{permissions, desk.factory()};
    NowPlayingServices services = surroundings.services();
    services.keys = &keys;
    // Replaces only where the applications come from: the first entry stays empty and the second
    // connects to the mpv found above. The choice between sources still goes through players()
    // with the stored settings.
    services.players = [&](bool useScriptablePlayers, ScriptablePlayerApp apps) {
        PlayerSources sources;
        sources.applications = ScriptableApplications{
            {}, [&] { return std::make_shared<MprisSpotifyApplication>(bus.connection(), name); }};
        return players(useScriptablePlayers, apps, sources);
    };
    NowPlayingModel model(1, false, services);
    // The model must have seen playback first; otherwise the pause would be its first reading and
    // not a change from playing to paused.
    ASSERT_TRUE(test::waitUntil([&] { return model.nowPlaying() && model.nowPlaying()->isPlaying; }, 10000));
    EXPECT_FALSE(model.visible()) << "playing alone reveals nothing here";

    // Sent straight to the player, as another program would do it, so the model can learn of the
    // pause only from the bus.
    QDBusMessage pause
        = QDBusMessage::createMethodCall(name, "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player", "Pause");
    bus.connection().call(pause, QDBus::Block, 5000);
    EXPECT_TRUE(test::waitUntil([&] { return model.visible(); }, 5000)) << "the pause reveals the HUD";
    EXPECT_FALSE(model.isPlaying());
}

// The pictures in docs/screenshots/settings: ORVANE_SCREENSHOT_DIR chooses
// where they go (the build's test output otherwise).
TEST_F(NowPlayingWindowTest, ScreenshotsOfTheNowPlayingPages)
{
    QString dir = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = QDir::temp().filePath("orvane-settings-screenshots");
    // The style's own palette keeps the desktop's colours out of the pictures.
    QApplication::setPalette(QApplication::style()->standardPalette());
    // The live previews are pictured at rest.
    ManualClockScope previews;
    Keys::nowPlayingBlacklist().set(
        {NowPlayingClient("org.videolan.VLC", QStringLiteral("org.videolan.VLC")), NowPlayingClient("firefox")});
    // The first drain handles the events of showing and resizing, the manual clock then jumps 2
    // seconds without real waiting, and the second drain applies what that caused. A failed save
    // is reported but does not stop the remaining pictures.
    auto shoot = [&](QWidget &w, const QSize &size, const char *file) {
        w.resize(size);
        w.show();
        test::drainEvents();
        previews.clock.advance(seconds(2));
        test::drainEvents();
        EXPECT_TRUE(savePNG(w, size, 1.0, QDir(dir).filePath(file), w.palette().color(QPalette::Window)));
    };
    open(SettingsSection::nowPlaying);
    shoot(*window, QSize(720, 780), "now-playing.png"); // the default source: system-wide
    Keys::nowPlayingUseScriptingBridge().set(true); // the players, the Music app not available here
    test::drainEvents();
    shoot(*window, QSize(720, 780), "now-playing-specific-apps.png");
    struct Pushed {
        Router destination;
        const char *file;
    };
    // Back to the system-wide source, since the Allowed Apps page belongs to it.
    Keys::nowPlayingUseScriptingBridge().set(false);
    test::drainEvents();
    for (const Pushed &p : {Pushed{Router::nowPlayingRevealWhen, "now-playing-reveal-when.png"},
                            Pushed{Router::nowPlayingAllowedApps, "now-playing-allowed-apps.png"},
                            Pushed{Router::nowPlayingArtwork, "now-playing-artwork.png"}}) {
        window->push(p.destination);
        shoot(*window, QSize(720, 720), p.file);
        window->back();
    }
    // The style views are pictured on their own, without the settings window around them.
    window.reset();
    NowPlayingStyleSettingsView notch(true, true);
    shoot(notch, QSize(520, 440), "now-playing-style-notch.png");
    // Set after the first style picture and before the second view is built, so each view starts
    // from the theme it is meant to show.
    Keys::nowPlayingTheme().set(ThemeDisplayBehavior<NowPlayingTheme>::all(NowPlayingTheme::classic));
    Keys::nowPlayingShowControls().set(true);
    NowPlayingStyleSettingsView classic(true, true);
    shoot(classic, QSize(520, 860), "now-playing-style-classic.png");
}
