// The runtime's hot paths: a value fanned out to the subscribers of a channel
// (every media key goes through one), a typed settings read (models read
// step sizes and durations at every key press), and a hide restarted on the
// real clock (a model does it for every value an outside app reports).
#include "Async/Stream.h"
#include "Platform/Settings/Key.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace orvane;

static void ChannelFanOut(benchmark::State &state)
{
    Channel<int> channel;
    std::vector<Subscription> subs;
    long sum = 0;
    for (int i = 0; i < state.range(0); ++i)
        subs.push_back(channel.stream().subscribe([&sum](const int &v) { sum += v; }));
    for (auto _ : state)
        channel.send(1);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(ChannelFanOut)->Arg(1)->Arg(8)->Arg(32)->ComputeStatistics("p99", [](const std::vector<double> &v) {
    auto s = v;
    std::sort(s.begin(), s.end());
    return s[size_t(double(s.size() - 1) * 0.99)];
});

static void SettingsKeyRead(benchmark::State &state)
{
    QTemporaryDir dir;
    SettingsStore::setDirectory(dir.path());
    const Key<float> step("regularStepSize", 0.0625f);
    step.set(0.05f);
    float total = 0;
    for (auto _ : state)
        total += step.get();
    benchmark::DoNotOptimize(total);
}
BENCHMARK(SettingsKeyRead);

// Cancel the pending hide and schedule a new one, as show() does; the
// cancelled ones must not pile up, so the cost stays flat however many went
// before.
static void RealClockRestartedHide(benchmark::State &state)
{
    RealClock clock;
    ScopedTask hide;
    for (auto _ : state)
        hide = clock.schedule(std::chrono::milliseconds(1300), [] {});
    state.counters["pending"] = clock.pendingCount();
}
BENCHMARK(RealClockRestartedHide)->Iterations(100'000);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
