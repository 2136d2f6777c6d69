// Frames of the now-playing views at device pixel ratio 2: the open notch
// row and the expanded classic panel (glow, controls), each painted afresh,
// against a tick of the progress bar, which repaints the bar over the kept
// picture of the rest. Fake players feed the model; time is the manual
// clock's.
#include "NowPlaying/Views/NowPlayingNotchView.h"
#include "NowPlaying/Views/NowPlayingView.h"
#include "NowPlaying/tests/ViewSurroundings.h"

#include "Helpers/Drawing.h"

#include <QApplication>
#include <QImage>

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <vector>

using namespace orvane;

namespace {
using bench::percentile;

NowPlayingItem playingTrack(qint64 id)
{
    QImage cover(600, 600, QImage::Format_ARGB32);
    cover.fill(QColor(200, 90, 60));
    NowPlayingItem i = NowPlayingItem::make(id, true, MediaImage(cover));
    i.title = QString("Night Drive (Live) [Remastered]");
    i.artist = QString("The Example Band");
    i.elapsedTime = 70;
    i.duration = 200;
    i.timestamp = ViewSurroundings::start();
    i.client = NowPlayingClient("org.example.Player");
    return i;
}

struct Scene : ViewSurroundings {
    Scene()
    {
        Keys::nowPlayingNotchThemeButtons().set(NotchThemeButton(31));
        Keys::nowPlayingShowControls().set(true);
        Keys::nowPlayingUseArtworkAccentColor().set(BlurMode::accentColor);
    }
    void play(std::optional<NowPlayingItem> item)
    {
        spotify.send(std::nullopt);
        spotify.send(std::move(item));
        QCoreApplication::processEvents();
    }
};

// Times one paint of region of the view into a 2× picture per iteration;
// before runs ahead of each, outside the measurement.
void paintFrames(benchmark::State &state, QWidget &view, const QRegion &region, const std::function<void()> &before)
{
    QImage frame(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(2);
    std::vector<double> micros;
    for (auto _ : state) {
        state.PauseTiming();
        before();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        view.render(&frame, region.isEmpty() ? QPoint() : region.boundingRect().topLeft(), region, QWidget::DrawChildren);
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    benchmark::DoNotOptimize(frame.constBits());
    state.counters["median_us"] = percentile(micros, 0.5);
    state.counters["p99_us"] = percentile(micros, 0.99);
}

// Arg 0: a whole frame, painted afresh; 1: a progress tick.
void NotchRowFrame(benchmark::State &state)
{
    Scene scene;
    NowPlayingNotchView view(1, scene.parts());
    HUDEnvironment env;
    env.notchSize = QSizeF(0, 12);
    view.setEnvironment(env);
    view.model();
    scene.play(playingTrack(1));
    view.resize(view.sizeHint());
    const bool tick = state.range(0) == 1;
    const QRegion region = tick ? QRegion(view.rowLayout().progress.toAlignedRect()) : QRegion();
    paintFrames(state, view, region, [&] {
        if (!tick)
            view.setEnvironment(env); // everything measured and drawn again
    });
}
BENCHMARK(NotchRowFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void ClassicExpandedFrame(benchmark::State &state)
{
    Scene scene;
    NowPlayingView view(1, scene.parts());
    view.resize(420, 560);
    view.model();
    scene.play(playingTrack(1));
    view.model().setShowNowPlayingExpanded(true);
    const bool tick = state.range(0) == 1;
    const QRegion region = tick ? QRegion(view.panelLayout().progress.toAlignedRect()) : QRegion();
    HUDEnvironment env;
    paintFrames(state, view, region, [&] {
        if (!tick)
            view.setEnvironment(env);
    });
}
BENCHMARK(ClassicExpandedFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    keepOnePaintThread();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
