// From a volume key entering the key source to the volume HUD's first paint
// with the new value finished: key manager, volume model (on the in-memory
// audio system, so only our own road is measured), HUD container, the iOS
// theme view in its shell wrapper, painted at device pixel ratio 2. Median
// and 99th percentile are over the individual presses.
#include "Audio/AudioHUD.h"
#include "Helpers/ThemeWidget.h"
#include "Loggable/tests/MemoryLogSink.h"
#include "Orvane/ThemeHUDView.h"
#include "OrvaneCore/PermissionsManager.h"
#include "Platform/Accessibility/tests/FakeAccessibilityTrust.h"
#include "Platform/AudioSystem/InMemoryAudioSystem.h"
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

using namespace orvane;
using bench::waitFor;

namespace {


// Paints the watched widget itself, so the time taken is the end of its
// paint, and counts the paints.
class PaintClock : public QObject {
public:
    int paints = 0;
    qint64 lastPaintEnd = 0;
    QElapsedTimer *timer = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        watched->event(event);
        ++paints;
        lastPaintEnd = timer->nsecsElapsed();
        return true;
    }
};

} // namespace

static void VolumeKeyToFirstPaint(benchmark::State &state)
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
    InMemoryAudioSystem audio;
    audio.addDevice(7, {});
    audio.setDefaultOutputDevice(7);

    AudioServices services;
    services.audio = &audio;
    services.keys = &keys;
    services.settingsOpener = &opener;
    services.pairedDevices = [] { return std::vector<Device>{}; };

    float published = -1;
    ThemeHUDView *view = nullptr;
    Subscription content;
    QWidget window;
    window.resize(1920, 1080);
    AudioHUD hud(1, false,
                 [&](Stream<HUDEnvironment> env, QWidget *parent) {
                     view = new ThemeHUDView(Theme::ios, parent);
                     content = env.subscribe([&](const HUDEnvironment &e) {
                         HUDEnvironment shown = e;
                         shown.showWindow = true; // as the shell does while the HUD is to be seen
                         published = e.hudValue;
                         view->setEnvironment(shown);
                     });
                     return view;
                 },
                 services, FocusFilterManager::shared(), &window);
    hud.setGeometry(window.rect());
    window.show();

    QElapsedTimer timer;
    PaintClock paints;
    paints.timer = &timer;
    view->theme()->installEventFilter(&paints);
    waitFor([&] { return paints.paints > 0; }, 3000);

    constexpr int soundUp = 0, soundDown = 1;
    std::vector<double> samples;
    bool up = true;
    float level = 0.5f;
    for (auto _ : state) {
        const float target = up ? level + 1.0f / 16 : level - 1.0f / 16;
        // Let the previous press's animation settle out of the measurement.
        waitFor([] { return false; }, 5);
        const int before = paints.paints;
        timer.start();
        desk.sendMediaKey(up ? soundUp : soundDown, true);
        const bool done = waitFor([&] { return std::abs(published - target) < 1e-6f && paints.paints > before; }, 3000);
        if (!done) {
            state.SkipWithError("no paint with the new value");
            break;
        }
        const double elapsed = double(paints.lastPaintEnd) / 1e9;
        state.SetIterationTime(elapsed);
        samples.push_back(elapsed * 1e6);
        desk.sendMediaKey(up ? soundUp : soundDown, false);
        level = target;
        up = !up;
    }
    bench::reportPresses(state, samples);
}
BENCHMARK(VolumeKeyToFirstPaint)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    SettingsStore::setDirectory(home.path() + "/Orvane");
    Logger::setSink(std::make_shared<MemoryLogSink>());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
