// Now playing out of the box on the real app: a fresh config home where only
// the onboarding is done, the app's own helper, and mpv (with mpv-mpris)
// playing on a session bus of the test's own. Without any setting touched
// the app follows mpv through its helper, shows no 3.7.0 notice, and
// `orvane --intent show-now-playing=5s` shows what plays. The test has a
// pulseaudio and a bus of its own; the keys and the screen are the test
// script's X server's.
#include "AppUnderTest.h"

#include "Platform/AudioSystem/tests/PulseTestSupport.h"
#include "Platform/Mpris/tests/TestPlayers.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// A web server on the loopback that serves one folder and counts the
// requests for each path (python3's http.server, which logs each request).
class CountingWebServer {
public:
    explicit CountingWebServer(const QString &folder)
    {
        m_server.start("/usr/bin/python3", {"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", folder});
        if (!m_server.waitForStarted(5000))
            return;
        const QRegularExpression serving("port (\\d+)");
        QDeadlineTimer deadline(10000);
        while (m_port == 0 && !deadline.hasExpired() && m_server.waitForReadyRead(int(deadline.remainingTime())))
            if (const auto match = serving.match(QString::fromUtf8(m_server.readAllStandardOutput())); match.hasMatch())
                m_port = match.captured(1).toInt();
        // From here on only its request log is read.
        m_server.setReadChannel(QProcess::StandardError);
    }
    ~CountingWebServer()
    {
        m_server.kill();
        m_server.waitForFinished(5000);
    }
    int port() const { return m_port; }
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(path); }
    int requests(const QString &path)
    {
        while (m_server.waitForReadyRead(0)) {}
        m_log += QString::fromUtf8(m_server.readAllStandardError());
        return int(m_log.count(QStringLiteral("\"GET /") + path + QStringLiteral(" ")));
    }

private:
    QProcess m_server;
    QString m_log;
    int m_port = 0;
};

class NowPlayingDefaultsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs the X server that scripts/test.sh starts";
        if (!test::PrivatePulseServer::canRun())
            GTEST_SKIP() << "needs pulseaudio (scripts/setup.sh installs it)";
        if (!test::MpvPlayer::isAvailable())
            GTEST_SKIP() << "needs mpv and mpv-mpris (scripts/setup.sh installs them)";
        ASSERT_TRUE(x.ok());
        if (x.compositorRuns())
            GTEST_SKIP() << "a compositing manager runs on this display; the test script's Xvfb has none";
        // A pointer resting on the notch would keep the view up.
        x.movePointerTo(0, 600);
        ASSERT_TRUE(pulse.start()) << "pulseaudio did not start";
        ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    }
    void TearDown() override
    {
        if (HasFailure() && app)
            for (const QString &m : app->messages().mid(std::max<qsizetype>(0, app->messages().size() - 80)))
                std::printf("  log: %s\n", qPrintable(m.left(300)));
    }

    bool onBus(const QString &name) { return bus.connection().interface()->isServiceRegistered(name).value(); }

    // The app on its defaults, with onboarding done, on the test's bus and
    // pulseaudio; up and listening.
    void startApp()
    {
        app = std::make_unique<test::AppUnderTest>(QJsonObject{{"hasLaunchedBefore", true}});
        app->environment.insert("PULSE_SERVER", pulse.address());
        app->environment.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
        // No real session to follow.
        app->environment.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent");
        app->environment.remove("XDG_SESSION_ID");
        ASSERT_TRUE(app->start());
        ASSERT_TRUE(app->waitUntilListening()) << app->output().toStdString();
    }

    // Whether mpv has published its track's tags (it first names the track
    // by its file name).
    bool mpvPublishedItsTags()
    {
        QDBusMessage get = QDBusMessage::createMethodCall("org.mpris.MediaPlayer2.mpv", "/org/mpris/MediaPlayer2",
                                                          "org.freedesktop.DBus.Properties", "Get");
        get.setArguments({QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Metadata")});
        const QDBusMessage reply = bus.connection().call(get, QDBus::Block, 5000);
        if (reply.arguments().isEmpty())
            return false;
        QVariantMap metadata;
        reply.arguments().first().value<QDBusVariant>().variant().value<QDBusArgument>() >> metadata;
        return metadata.contains("xesam:artist");
    }

    // `orvane` run as a user runs it beside the app: its exit code.
    int orvane(const QStringList &arguments, QString *said = nullptr)
    {
        QProcess cli;
        cli.setProcessEnvironment(app->environment);
        cli.setProcessChannelMode(QProcess::MergedChannels);
        cli.start(ORVANE_EXECUTABLE, arguments);
        if (!cli.waitForFinished(15000)) {
            cli.kill();
            cli.waitForFinished(5000);
            return -1;
        }
        if (said)
            *said = QString::fromLocal8Bit(cli.readAll());
        return cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    }

    // The test cover's red and blue in the left third of a picture: the
    // artwork of the track mpv plays.
    static bool showsTheCover(const QImage &img)
    {
        bool red = false, blue = false;
        for (int yy = 0; yy < img.height(); ++yy)
            for (int xx = 0; xx < img.width() / 3; ++xx) {
                const QColor c = img.pixelColor(xx, yy);
                red = red || (c.red() > 150 && c.blue() < 80);
                blue = blue || (c.blue() > 150 && c.red() < 80);
            }
        return red && blue;
    }

    test::X11Observer x;
    test::PrivatePulseServer pulse;
    test::RestartableBus bus;
    std::unique_ptr<test::AppUnderTest> app;
};

} // namespace

TEST_F(NowPlayingDefaultsEndToEnd, AFreshInstallFollowsMpvAndTheIntentShowsWhatPlays)
{
    QTemporaryDir music;
    const QString track = music.filePath("track.mp3");
    ASSERT_TRUE(test::writeTestTrack(track, {"Out Of The Box", "The Defaults", "Album", 60, test::testCover()}));
    test::MpvPlayer mpv(bus.address(), track);
    ASSERT_TRUE(mpv.isRunning());
    ASSERT_TRUE(test::waitUntil([&] { return onBus("org.mpris.MediaPlayer2.mpv") && mpvPublishedItsTags(); }, 10000))
        << mpv.output().toStdString();

    // A fresh config home: the onboarding finished (the only key it writes),
    // nothing else; no version stored, as on a first install.
    ASSERT_NO_FATAL_FAILURE(startApp());

    // The helper starts and mpv's item reaches the app, through the
    // system-wide source's app list.
    ASSERT_TRUE(app->waitForLogged(QRegularExpression("^Started OrvaneHelper \\(pid \\d+\\)"), 1, 15000))
        << "the app starts its helper";
    ASSERT_TRUE(app->waitForLogged(QRegularExpression("^Connected to .*OrvaneHelper"), 1, 15000));
    ASSERT_TRUE(app->waitForLogged(QRegularExpression("^mpv is Allowed$"), 1, 15000)) << "mpv's item reaches the app";
    EXPECT_EQ(app->count(QRegularExpression("^Migrating to v")), 0) << "a fresh install: no migration, no 3.7.0 notice";

    // The intent, once the app offers it and no view is up from the item's
    // arrival.
    ASSERT_TRUE(app->waitFor([&] { return onBus("com.plovix.Orvane"); }, 10000)) << "the app offers its intents";
    ASSERT_TRUE(app->waitFor([&] { return x.visibleHUD().isEmpty(); }, 10000)) << "nothing shows before the intent";
    QString said;
    ASSERT_EQ(orvane({"--intent", "show-now-playing=5s"}, &said), 0) << said.toStdString();
    EXPECT_TRUE(app->waitForLogged(QRegularExpression("^Now playing is shown for 5 s"), 1, 5000));

    // The notch bar at the top centre with the track's cover.
    const int screenWidth = x.screen()->width_in_pixels;
    const QRect topBand(0, 0, screenWidth, 200);
    QRect bar;
    ASSERT_TRUE(app->waitFor(
        [&] {
            bar = (x.visibleHUD() & topBand).boundingRect();
            return bar.top() == 0 && bar.width() > 200 && bar.height() > 60
                && std::abs(bar.center().x() - screenWidth / 2) <= 2;
        },
        5000))
        << "a now-playing view shows; last seen " << bar.width() << "x" << bar.height() << "+" << bar.x() << "+"
        << bar.y();
    const auto [shot, settled] = x.stillPicture(bar, showsTheCover, 5000);
    EXPECT_TRUE(settled && showsTheCover(shot)) << "mpv's cover in the view";

    // It goes when its 5 s are up.
    QElapsedTimer up;
    up.start();
    EXPECT_TRUE(app->waitFor([&] { return x.visibleHUD().isEmpty(); }, 15000)) << "the view goes";
    EXPECT_LE(up.elapsed(), 10000);

    // No setting was touched: the source is still the default one.
    QFile settings(app->settingsFile());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_FALSE(QJsonDocument::fromJson(settings.readAll()).object().contains("nowPlayingUseScriptingBridge"));
    EXPECT_TRUE(mpv.isRunning());
}

// A player names its cover by an http address: the helper fetches it and
// sends it with the item; the app takes it from there and asks the server
// nothing itself.
TEST_F(NowPlayingDefaultsEndToEnd, EachCoverIsFetchedOnce)
{
    QTemporaryDir site;
    ASSERT_TRUE(test::testCover().save(site.filePath("cover.png")));
    CountingWebServer web(site.path());
    ASSERT_GT(web.port(), 0) << "python3's http.server did not start";
    test::TestMprisPlayer player(bus.address(), "covered", "covered");
    ASSERT_TRUE(player.isRunning());
    ASSERT_TRUE(player.setMetadata({{"xesam:title", "Fetched Once"},
                                    {"xesam:artist", QStringList{"The Server"}},
                                    {"mpris:length", qlonglong(60'000'000)},
                                    {"mpris:artUrl", web.url("cover.png")},
                                    {"mpris:trackid", "/org/orvane/track/1"}}));
    ASSERT_TRUE(player.setPlaybackStatus("Playing"));

    ASSERT_NO_FATAL_FAILURE(startApp());
    ASSERT_TRUE(app->waitForLogged(QRegularExpression(" is Allowed$"), 1, 15000)) << "the item reaches the app";
    ASSERT_TRUE(app->waitFor([&] { return web.requests("cover.png") >= 1; }, 15000)) << "the cover is fetched";
    EXPECT_FALSE(app->waitFor([&] { return web.requests("cover.png") > 1; }, 3000))
        << web.requests("cover.png") << " requests for one cover";
}

// A player with a 34 MiB title (any program on the session bus can be one):
// the helper sends the item cut to size and keeps its link; a normal player
// after it shows as usual.
TEST_F(NowPlayingDefaultsEndToEnd, AHugeTitleKeepsTheHelpersLinkAndTheNextPlayerShows)
{
    test::TestMprisPlayer huge(bus.address(), "huge", "huge");
    ASSERT_TRUE(huge.isRunning());
    ASSERT_TRUE(huge.setMetadata({{"xesam:title", QString(34 * 1024 * 1024, QLatin1Char('x'))},
                                  {"mpris:length", qlonglong(60'000'000)},
                                  {"mpris:trackid", "/org/orvane/track/huge"}}));
    ASSERT_TRUE(huge.setPlaybackStatus("Playing"));

    ASSERT_NO_FATAL_FAILURE(startApp());
    const QRegularExpression connected("^Connected to .*OrvaneHelper");
    ASSERT_TRUE(app->waitForLogged(connected, 1, 15000)) << "the app connects to its helper";
    ASSERT_TRUE(app->waitForLogged(QRegularExpression("^huge is Allowed$"), 1, 20000))
        << "the cut item reaches the app";

    huge.stop();
    test::TestMprisPlayer normal(bus.address(), "normal", "normal");
    ASSERT_TRUE(normal.isRunning());
    ASSERT_TRUE(normal.setMetadata({{"xesam:title", "Normal"},
                                    {"mpris:length", qlonglong(60'000'000)},
                                    {"mpris:trackid", "/org/orvane/track/normal"}}));
    ASSERT_TRUE(normal.setPlaybackStatus("Playing"));
    ASSERT_TRUE(app->waitForLogged(QRegularExpression("^normal is Allowed$"), 1, 15000)) << "the next player's item";
    ASSERT_TRUE(app->waitFor([&] { return onBus("com.plovix.Orvane"); }, 10000));
    // The intent shows what plays once the new track's own showing is over
    // (while a view is up, it hides it as a click would).
    ASSERT_TRUE(app->waitFor([&] { return x.visibleHUD().isEmpty(); }, 10000)) << "the new track's view goes";
    QString said;
    ASSERT_EQ(orvane({"--intent", "show-now-playing=3s"}, &said), 0) << said.toStdString();
    EXPECT_TRUE(app->waitForLogged(QRegularExpression("^Now playing is shown for 3 s"), 1, 5000));
    EXPECT_EQ(app->count(connected), 1) << "the helper's link was never dropped";
}
