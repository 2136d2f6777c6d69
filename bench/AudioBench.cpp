// The volume key road on the real audio server: a key event from the fake
// keyboard goes through the key manager to the volume model, the new volume
// is applied on the server (seen by another client of the server), and the
// volume HUD container publishes the new value.
#include "Audio/AudioHUD.h"
#include "Platform/AudioSystem/PulseAudioSystem.h"
#include "bench/BenchSupport.h"
#include "bench/KeyRoad.h"

#include <cmath>
#include <cstdio>

using namespace orvane;
using bench::waitFor;

static void VolumeKeyToServerAndEnvironment(benchmark::State &state)
{
    RealClock clock;
    PulseAudioSystem audio(QString(), clock);
    PulseAudioSystem observer(QString(), clock);
    if (!waitFor([&] { return audio.available().get() && observer.available().get(); }, 3000)) {
        state.SkipWithError("the audio server went away");
        return;
    }
    const AudioDeviceID sink = *audio.defaultOutputDevice();
    audio.setMute(sink, false);
    audio.setVolume(sink, 0.5f);
    waitFor([&] { return audio.writesInFlight() == 0; }, 3000);

    bench::KeyRoad road(audio);
    AudioHUD hud(1, false, nullptr, road.services);
    float published = -1;
    Subscription content = hud.environments().subscribe([&](const HUDEnvironment &e) { published = e.hudValue; });

    bench::KeyRoad::Press press;
    press.arrived = [&](float target) {
        return published == target && std::abs(observer.volume(sink).value_or(-1) - target) < 1e-4f;
    };
    press.lost = "the volume never arrived";
    road.pressByTurns(state, press);
}
BENCHMARK(VolumeKeyToServerAndEnvironment)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);

int main(int argc, char **argv)
{
    bench::BenchApp app;
    app.onDisplay = true;
    app.ready = [] {
        RealClock clock;
        PulseAudioSystem probe(QString(), clock);
        if (waitFor([&] { return probe.available().get(); }, 3000))
            return true;
        std::printf("audio bench: no audio server reachable (PULSE_SERVER=%s); nothing measured\n",
                    qgetenv("PULSE_SERVER").constData());
        return false;
    };
    return bench::runBenchmarks(argc, argv, app);
}
