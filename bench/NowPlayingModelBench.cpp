// A player's change to the app's model: our own MPRIS player on a private
// session bus changes its metadata, the real helper (started on demand from
// its folder, as the app starts it) follows it and sends the item, and the
// time runs until a now-playing model reading the system player holds the
// item with the new title. Beyond the helper's road (orvane-bench-now-playing)
// this measures the app's side: the link, the decoding off the main thread,
// the hand-over and the model's merge and reveal rules.
//
// The argument is the number of 600×600 covers the songs take in turn: with
// one, each change is of position and title only (the cover is sent again,
// unchanged); with two, every change brings a new cover to load, recompress
// and decode, as a change of album does.
#include "Loggable/tests/MemoryLogSink.h"
#include "MediaBridge/HelperService.h"
#include "NowPlaying/Model/NowPlayingModel.h"
#include "NowPlaying/Sources/SystemPlayer.h"
#include "NowPlaying/tests/OneScreenSurroundings.h"
#include "Platform/Mpris/tests/TestPlayers.h"
#include "Platform/ServiceConnection/ServiceListener.h"
#include "Platform/ServiceConnection/ServiceStarter.h"
#include "TestSupport/DBusMock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

using namespace orvane;

namespace {
// A cover with detail everywhere, as a photograph has, different for each n.
QImage texturedCover(int n)
{
    QImage image(600, 600, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7 + n * 90) % 256, (y * 11 + (x ^ y)) % 256, ((x * y) / 97 + n * 40) % 256));
    return image;
}

void ChangeToModel(benchmark::State &state)
{
    test::PrivateBus bus;
    if (!bus.isRunning()) {
        state.SkipWithError("no dbus-daemon");
        return;
    }
    QTemporaryDir runtime, dir;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    test::TestMprisPlayer player(bus.address(), "bench");
    if (!player.isRunning()) {
        state.SkipWithError("the player did not start");
        return;
    }
    const int coverCount = int(state.range(0));
    QStringList covers;
    for (int c = 0; c < coverCount; ++c) {
        covers << dir.filePath(QString("cover%1.png").arg(c));
        texturedCover(c).save(covers.back());
    }
    const auto song = [&](int n) {
        return QVariantMap{{"xesam:title", QString("Song %1").arg(n)},
                           {"xesam:artist", QStringList{"Artist"}},
                           {"xesam:album", "Album"},
                           {"mpris:length", qlonglong(200'000'000)},
                           {"mpris:artUrl", QUrl::fromLocalFile(covers[n % coverCount]).toString()},
                           {"mpris:trackid", QString("/bench/%1").arg(n)}};
    };
    player.setMetadata(song(0));
    player.setPlaybackStatus("Playing");

    ServiceStarter starter(QStringLiteral(ORVANE_HELPER_FOLDER));
    SystemPlayerOptions options;
    options.socketPath = ServiceListener::socketPath(runtime.path() + "/Orvane", HelperService::socketName);
    options.startHelper = [&] { return starter.start(SystemPlayer::helperExecutable); };
    Keys::nowPlayingUseScriptingBridge().set(false);
    OneScreenSurroundings surroundings;
    NowPlayingServices services = surroundings.services();
    services.players = [&](bool, ScriptablePlayerApp) {
        return std::vector<PlayerApp>{{SystemPlayer::createStream(options), nullptr, PlayerApp::Source::system}};
    };
    NowPlayingModel model(1, false, services);
    const auto holds = [&](const QString &title) { return model.nowPlaying() && model.nowPlaying()->title == title; };
    if (!bench::waitFor([&] { return holds("Song 0"); }, 15000)) {
        state.SkipWithError("the first item never came");
        return;
    }

    std::vector<double> samples;
    int n = 0;
    for (auto _ : state) {
        const QString title = QString("Song %1").arg(++n);
        QElapsedTimer timer;
        timer.start();
        player.setMetadata(song(n), 1'000'000);
        const bool arrived = bench::waitFor([&] { return holds(title); }, 5000);
        const double elapsed = double(timer.nsecsElapsed()) / 1e9;
        if (!arrived) {
            state.SkipWithError("an item never came");
            break;
        }
        state.SetIterationTime(elapsed);
        samples.push_back(elapsed * 1e6);
    }
    bench::reportPresses(state, samples);
}
} // namespace

BENCHMARK(ChangeToModel)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("XDG_STATE_HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    Logger::setSink(std::make_shared<MemoryLogSink>());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
