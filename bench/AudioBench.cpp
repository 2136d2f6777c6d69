// The volume key road on the real audio server: a key event from the fake
// keyboard goes through the key manager to the volume model, the new volume
// is applied on the server (seen by another client of the server), and the
// volume HUD container publishes the new value. Each iteration is one key
// press; median and 99th percentile are over the individual presses.
#include "Audio/AudioHUD.h"
#include "Loggable/tests/MemoryLogSink.h"
#include "OrvaneCore/PermissionsManager.h"
#include "Platform/Accessibility/tests/FakeAccessibilityTrust.h"
#include "Platform/AudioSystem/PulseAudioSystem.h"
#include "Platform/KeySource/FakeKeySource.h"
#include "Platform/Screens/tests/FakeScreenProvider.h"
#include "Platform/SettingsOpener/tests/FakeSettingsOpener.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace orvane;
using bench::waitFor;


// Runs 500 alternating up and down presses through a fake keyboard and screen but two real
// PulseAudio connections: one is driven by the HUD, the other only watches. Timing is manual, from
// just before the key is sent until the HUD's stream and the watching connection both show the
// target. A press that takes over 3 s ends the run with an error. main probes for the server
// first, so the benchmark is not started without one.
static void VolumeKeyToServerAndEnvironment(benchmark::State &state)
{
    RealClock clock;
    FakeScreenProvider screens;
    screens.setScreens({FakeScreenProvider::makeScreen(1, QRectF(0, 0, 1920, 1080), true)});
    screens.setMain(1);
    ScreenProviderScope screenScope(screens);
    FakeAccessibilityTrust trust(true);
    FakeSettingsOpener opener;
    PermissionsManager permissions(trust, opener, clock);
    FakeKeyDesk desk;
    KeyManager keys(permissions, desk.factory(), clock);
    PulseAudioSystem audio(QString(), clock);
    PulseAudioSystem observer(QString(), clock);
    if (!waitFor([&] { return audio.available().get() && observer.available().get(); }, 3000)) {
        state.SkipWithError("the audio server went away");
        return;
    }
    const AudioDeviceID sink = *audio.defaultOutputDevice();
    audio.setMute(sink, false);
    audio.setVolume(sink, 0.5f);
    // Lets the mute and 0.5 writes finish so that they don't run into the first timed press.
    waitFor([&] { return audio.writesInFlight() == 0; }, 3000);

    AudioServices services;
    services.audio = &audio;
    services.keys = &keys;
    services.settingsOpener = &opener;
    services.pairedDevices = [] { return std::vector<Device>{}; };
    // Starts below any real volume, so it cannot match a target before the HUD publishes. Declared
    // before hud, it outlives the callback that writes to it.
    float published = -1;
    Subscription content;
    AudioHUD hud(1, false,
                 [&](Stream<HUDEnvironment> env, QWidget *parent) {
                     content = env.subscribe([&](const HUDEnvironment &e) { published = e.hudValue; });
                     return new QWidget(parent);
                 },
                 services);

    constexpr int soundUp = 0, soundDown = 1;
    std::vector<double> samples;
    bool up = true;
    float level = 0.5f;
    for (auto _ : state) {
        // The steps are exact in binary: 0.5 + 1/16 = 0.5625, then back to 0.5. That is what lets
        // the published value be compared with ==.
        const float target = up ? level + 1.0f / 16 : level - 1.0f / 16;
        QElapsedTimer timer;
        timer.start();
        desk.sendMediaKey(up ? soundUp : soundDown, true);
        const bool done = waitFor(
            [&] {
                // The server keeps volumes as integers, so its reading gets a tolerance. A missing
                // reading becomes -1, at least 1.5 from either target, and keeps the wait going.
                return published == target && std::abs(observer.volume(sink).value_or(-1) - target) < 1e-4f;
            },
            3000);
        const double elapsed = double(timer.nsecsElapsed()) / 1e9;
        if (!done) {
            state.SkipWithError("the volume never arrived");
            break;
        }
        state.SetIterationTime(elapsed);
        samples.push_back(elapsed * 1e6);
        // Released after the clock is read, so the release is not part of the sample.
        desk.sendMediaKey(up ? soundUp : soundDown, false);
        level = target;
        up = !up;
    }
    bench::reportPresses(state, samples);
}
BENCHMARK(VolumeKeyToServerAndEnvironment)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);

int main(int argc, char **argv)
{
    // Must precede QApplication, which picks its platform plugin when constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    SettingsStore::setDirectory(home.path() + "/Orvane");
    Logger::setSink(std::make_shared<MemoryLogSink>());
    {
        // The inner scope closes the probe's connection before the benchmarks open theirs.
        RealClock clock;
        PulseAudioSystem probe(QString(), clock);
        if (!waitFor([&] { return probe.available().get(); }, 3000)) {
            std::printf("audio bench: no audio server reachable (PULSE_SERVER=%s); nothing measured\n",
                        qgetenv("PULSE_SERVER").constData());
            // Exits with success, so a machine without a server does not count as a failed run.
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
