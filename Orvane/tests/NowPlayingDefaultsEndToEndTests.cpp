// Now playing out of the box on the real app: a fresh config home where only
// the onboarding is done, the app's own helper, and mpv (with mpv-mpris)
// playing on a session bus of the test's own. Without any setting touched
// the app follows mpv through its helper, shows no 3.7.0 notice, and
// `orvane --intent show-now-playing=5s` shows what plays. The test has a
// pulseaudio and a bus of its own; the keys and the screen are the test
// script's X server's.
#include "AppUnderTest.h"

#include "Platform/AudioSystem/tests/PulseTestSupport.h"
#include "Platform/MediaRemote/tests/TestPlayers.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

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
    app = std::make_unique<test::AppUnderTest>(QJsonObject{{"hasLaunchedBefore", true}});
    app->environment.insert("PULSE_SERVER", pulse.address());
    app->environment.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
    // No real session to follow.
    app->environment.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent");
    app->environment.remove("XDG_SESSION_ID");
    ASSERT_TRUE(app->start());
    ASSERT_TRUE(app->waitUntilListening()) << app->output().toStdString();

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
