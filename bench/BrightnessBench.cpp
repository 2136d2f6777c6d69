// The brightness key road: a key event from the fake keyboard goes through
// the key manager to the display-brightness model, which asks the brightness
// layer (in memory, so only our own road is measured) for the change; the
// brightness HUD container then publishes the new value. Reported: the
// whole road per press, and the part up to the write being issued.
#include "DisplayBrightness/BrightnessHUD.h"
#include "Platform/ScreenBrightness/tests/InMemoryScreenBrightness.h"
#include "bench/BenchSupport.h"
#include "bench/KeyRoad.h"

#include <cmath>

using namespace orvane;

static void BrightnessKeyToWriteAndEnvironment(benchmark::State &state)
{
    InMemoryScreenBrightness brightness;
    brightness.addDisplay(1, 0.5f);
    bench::KeyRoad road;
    road.pressedKeys = {MediaKey::brightnessUp, MediaKey::brightnessDown};
    BrightnessServices services;
    services.brightness = &brightness;
    services.keys = &road.keys();
    services.settingsOpener = road.services.settingsOpener;
    services.clock = &road.clock;
    BrightnessHUD hud(1, false, nullptr, services);

    // Our own writes are announced at once, as the layer issues them.
    std::vector<double> writes;
    Subscription written = brightness.changes().subscribe(
        [&](const BrightnessChange &) { writes.push_back(double(road.sinceKey().nsecsElapsed()) / 1e3); });
    float published = -1;
    Subscription content = hud.environments().subscribe([&](const HUDEnvironment &e) { published = e.hudValue; });

    bench::KeyRoad::Press press;
    press.arrived = [&](float target) {
        return std::abs(published - target) < 1e-6f && std::abs(brightness.brightness(1).value_or(-1) - target) < 1e-6f;
    };
    press.lost = "the brightness never arrived";
    road.pressByTurns(state, press);
    if (!writes.empty()) {
        state.counters["write_median_us"] = bench::percentile(writes, 0.5);
        state.counters["write_p99_us"] = bench::percentile(writes, 0.99);
    }
}
BENCHMARK(BrightnessKeyToWriteAndEnvironment)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv, {});
}
