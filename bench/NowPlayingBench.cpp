// A player's change to the item the app reads: our own MPRIS player on a
// private session bus changes its metadata (one D-Bus call), and the real
// helper process follows it, builds the item and sends its frame; the time
// runs until a client of the helper's socket has read and decoded the item
// with the new title. The items are complete (artwork, its identifier and
// the elapsed time), so no delay of the now-playing stream applies. Each
// iteration is one change; median and 99th percentile are over the changes.
#include "OrvaneHelper/tests/HelperTestSupport.h"
#include "Platform/Mpris/tests/TestPlayers.h"

#include "TestSupport/DBusMock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "bench/BenchSupport.h"
#include "bench/QuietBenchMain.h"

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace orvane;

namespace {
// The cover's side in pixels: a small icon, and a usual album cover.
void ChangeToItemFrame(benchmark::State &state)
{
    test::PrivateBus bus;
    if (!bus.isRunning()) {
        state.SkipWithError("no dbus-daemon");
        return;
    }
    test::HelperProcess helper(bus.address());
    test::TestMprisPlayer player(bus.address(), "bench");
    if (!helper.isRunning() || !player.isRunning()) {
        state.SkipWithError("the helper or the player did not start");
        return;
    }
    QTemporaryDir dir;
    const int side = int(state.range(0));
    const QString cover = dir.filePath("cover.png");
    test::testCover().scaled(side, side).save(cover);
    const QString artUrl = QUrl::fromLocalFile(cover).toString();
    const auto song = [&](int n) {
        return QVariantMap{{"xesam:title", QString("Song %1").arg(n)},
                           {"xesam:artist", QStringList{"Artist"}},
                           {"xesam:album", "Album"},
                           {"mpris:length", qlonglong(200'000'000)},
                           {"mpris:artUrl", artUrl},
                           {"mpris:trackid", QString("/bench/%1").arg(n)}};
    };
    player.setMetadata(song(0));
    player.setPlaybackStatus("Playing");
    test::HelperClient client(helper.socketPath());
    if (!client.waitForItem([](auto &i) { return i.title == "Song 0" && i.artwork && i.artwork->image; })) {
        state.SkipWithError("the first item never came");
        return;
    }

    std::vector<double> samples;
    int n = 0;
    for (auto _ : state) {
        ++n;
        const QString title = QString("Song %1").arg(n);
        const size_t seen = client.items.size();
        QElapsedTimer timer;
        timer.start();
        player.setMetadata(song(n), 1'000'000);
        const bool arrived = bench::waitFor(
            [&] {
                for (size_t i = seen; i < client.items.size(); ++i)
                    if (client.items[i] && client.items[i]->title == title)
                        return true;
                return false;
            },
            5000);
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

BENCHMARK(ChangeToItemFrame)->Arg(64)->Arg(600)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

int main(int argc, char **argv)
{
    return bench::runQuietBenchmarks(argc, argv);
}
