// One frame of a HUD painted at device pixel ratio 2, as a HUD window on a
// HiDPI screen paints it: median and 99th percentile over the individual
// frames. The four themes side by side, then the iOS-like one in more states.
#include "Async/Clock.h"
#include "Async/tests/ManualClock.h"
#include "CircularTheme/CircularTheme.h"
#include "ClassicTheme/ClassicTheme.h"
#include "Helpers/Drawing.h"
#include "IOSTheme/IOSHUDView.h"
#include "NotchTheme/NotchTheme.h"
#include "Platform/Settings/SettingsDomain.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace orvane;

namespace {
using bench::percentile;

// Paints frames of the view at device pixel ratio 2, one per iteration, and
// reports the median, 99th percentile and slowest of the single frames.
// before runs ahead of each frame, outside the measurement.
void paintFrames(benchmark::State &state, QWidget &view, const std::function<void()> &before = {})
{
    QImage frame(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(2);
    std::vector<double> micros;
    for (auto _ : state) {
        if (before) {
            state.PauseTiming();
            before();
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        frame.fill(Qt::transparent);
        view.render(&frame, QPoint(), QRegion(), QWidget::DrawChildren);
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    benchmark::DoNotOptimize(frame.constBits());
    state.counters["median_us"] = percentile(micros, 0.5);
    state.counters["p99_us"] = percentile(micros, 0.99);
    state.counters["max_us"] = micros.empty() ? 0.0 : *std::max_element(micros.begin(), micros.end());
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

// A steady frame of each theme's volume HUD at 0.5 at the bottom of its area.
void ThemeFrame(benchmark::State &state)
{
    QTemporaryDir dir;
    SettingsStore::setDirectory(dir.path());
    ManualClock clock;
    std::unique_ptr<ThemeWidget> view;
    switch (state.range(0)) {
    case 0: view = std::make_unique<ClassicTheme>(nullptr, clock); break;
    case 1: view = std::make_unique<IOSHUDView>(nullptr, clock); break;
    case 2: view = std::make_unique<CircularTheme>(nullptr, clock); break;
    default: view = std::make_unique<NotchTheme>(nullptr, clock); break;
    }
    static const char *const names[] = {"classic", "ios", "circular", "notch"};
    state.SetLabel(names[std::clamp<int64_t>(state.range(0), 0, 3)]);
    view->resize(400, 120);
    HUDEnvironment env;
    env.hudValue = 0.5f;
    env.showWindow = true;
    view->setEnvironment(env);
    clock.advance(2.0);
    paintFrames(state, *view);
}
BENCHMARK(ThemeFrame)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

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

// Every frame of the show and hide transitions (the default grows in and
// shrinks out, blurred and fading) at 120 Hz, by turns: a show's first
// frame, with the blur it makes, included.
void IOSHUDShowAndHideFrames(benchmark::State &state)
{
    Scene scene(BarHUDKind::volume, true);
    const double frame = 1.0 / 120;
    const int framesPerTransition = int(std::ceil(Animation::windowSpring().settlingDuration() / frame));
    int frames = 0;
    HUDEnvironment env = scene.view.environment();
    paintFrames(state, scene.view, [&] {
        if (++frames % framesPerTransition == 0) {
            env.showWindow = !env.showWindow;
            scene.view.setEnvironment(env);
        } else {
            scene.clock.advance(frame);
        }
    });
}
BENCHMARK(IOSHUDShowAndHideFrames)->Iterations(1200)->Unit(benchmark::kMicrosecond);

// Frames while the value changes ten times a second, the HUD up throughout:
// the fill and the glyph move on their springs at 60 Hz. Drawn from the kept
// pictures of the pill (1), or painting the whole pill each frame (0).
void IOSHUDValueChangeFrames(benchmark::State &state)
{
    Scene scene(BarHUDKind::volume, false);
    scene.view.setKeepsFillPictures(state.range(0) != 0);
    state.SetLabel(state.range(0) != 0 ? "kept pictures" : "whole pill");
    scene.clock.advance(2.0);
    const double frame = 1.0 / 60;
    int frames = 0;
    HUDEnvironment env = scene.view.environment();
    paintFrames(state, scene.view, [&] {
        if (++frames % 6 == 0) {
            env.hudValue = env.hudValue > 0.5f ? 0.4f : 0.6f;
            scene.view.setEnvironment(env);
        }
        scene.clock.advance(frame);
    });
}
BENCHMARK(IOSHUDValueChangeFrames)->Arg(1)->Arg(0)->Iterations(600)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Painting threads as the app has them.
    keepOnePaintThread();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
