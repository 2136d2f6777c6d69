// From a volume key entering the key source to the volume HUD's first paint
// with the new value finished, on the app's own road: key manager, volume
// model (on the in-memory audio system, so only our own road is measured),
// HUD container, the HUD window of the screen with its window host, content
// and single HUD, and the iOS theme view in it, painted at device pixel
// ratio 2.
#include "Helpers/ThemeWidget.h"
#include "Orvane/AppDelegate.h"
#include "Orvane/HUDWindows/HUDComponents.h"
#include "Platform/AudioSystem/InMemoryAudioSystem.h"
#include "bench/BenchSupport.h"
#include "bench/KeyRoad.h"

#include <QWidget>

#include <cmath>

using namespace orvane;
using bench::waitFor;

namespace {

// Paints the watched widget itself, so the time taken is the end of its
// paint, and counts the paints.
class PaintClock : public QObject {
public:
    explicit PaintClock(const QElapsedTimer &sinceKey) : m_sinceKey(sinceKey) {}
    int paints = 0;
    qint64 lastPaintEnd = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        watched->event(event);
        ++paints;
        lastPaintEnd = m_sinceKey.nsecsElapsed();
        return true;
    }

private:
    const QElapsedTimer &m_sinceKey;
};

} // namespace

static void VolumeKeyToFirstPaint(benchmark::State &state)
{
    InMemoryAudioSystem audio;
    audio.addDevice(7, {});
    audio.setDefaultOutputDevice(7);
    bench::KeyRoad road(audio);
    AppHUDComponents components(road.services);
    HUDComponents::setShared(&components);
    AppDelegate delegate(road.clock);
    delegate.windowCreator->createWindow(delegate, *road.screens.screen(1));
    auto *window = static_cast<QtWindowCreator &>(*delegate.windowCreator).window(1);
    auto *view = window->findChild<ThemeWidget *>();

    PaintClock paints(road.sinceKey());
    view->installEventFilter(&paints);
    int before = 0;
    bench::KeyRoad::Press press;
    press.settle = [&] {
        // Let the previous press's animation settle out of the measurement.
        waitFor([] { return false; }, 5);
        before = paints.paints;
    };
    press.arrived
        = [&](float target) { return std::abs(view->environment().hudValue - target) < 1e-6f && paints.paints > before; };
    press.seconds = [&] { return double(paints.lastPaintEnd) / 1e9; };
    press.lost = "no paint with the new value";
    if (!road.warmUp(press)) {
        state.SkipWithError("the HUD never showed");
        HUDComponents::setShared(nullptr);
        return;
    }
    road.pressByTurns(state, press);
    HUDComponents::setShared(nullptr);
}
BENCHMARK(VolumeKeyToFirstPaint)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

int main(int argc, char **argv)
{
    bench::BenchApp app;
    app.doubleScale = true;
    return bench::runBenchmarks(argc, argv, app);
}
