// One frame of the iOS-like HUD painted at device pixel ratio 2, as a HUD
// window on a HiDPI screen paints it: median and 99th percentile over the
// individual frames.
#include "Async/Clock.h"
#include "Async/tests/ManualClock.h"
#include "IOSTheme/IOSHUDView.h"
#include "Platform/Settings/SettingsDomain.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace orvane;

namespace {
using bench::percentile;

// Paints frames of the view at device pixel ratio 2, one per iteration, and
// reports the median and 99th percentile of the single frames.
void paintFrames(benchmark::State &state, IOSHUDView &view)
{
    QImage frame(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(2);
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        frame.fill(Qt::transparent);
        view.render(&frame, QPoint(), QRegion(), QWidget::DrawChildren);
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    benchmark::DoNotOptimize(frame.constBits());
    state.counters["median_us"] = percentile(micros, 0.5);
    state.counters["p99_us"] = percentile(micros, 0.99);
}

struct Scene {
    QTemporaryDir dir;
    ManualClock clock;
    IOSHUDView view{nullptr, clock};

    Scene(BarHUDKind kind, bool animateIn)
    {
        SettingsStore::setDirectory(dir.path());
        if (!animateIn)
            view.setShowAnimation(std::nullopt);
        view.resize(400, 120);
        HUDEnvironment env;
        env.hudKind = kind;
        env.hudValue = 0.5f;
        env.showWindow = true;
        view.setEnvironment(env);
    }
};

void IOSHUDFrame(benchmark::State &state)
{
    Scene scene(BarHUDKind(state.range(0)), false);
    scene.clock.advance(2.0); // every spring at rest: a steady frame
    paintFrames(state, scene.view);
}
BENCHMARK(IOSHUDFrame)->Arg(int(BarHUDKind::volume))->Arg(int(BarHUDKind::brightness))->Unit(benchmark::kMicrosecond);

// A frame early in the default transition in (blur, scale, opacity).
void IOSHUDFrameInTransition(benchmark::State &state)
{
    Scene scene(BarHUDKind::volume, true);
    scene.clock.advance(0.05);
    paintFrames(state, scene.view);
}
BENCHMARK(IOSHUDFrameInTransition)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
