/*
 * Drives volume key presses through the key manager and times each until the caller's check sees
 * its result. A benchmark first runs the warm-up, then the measured presses by turns; both go
 * through the same single press, which restarts the shared timer that callers can also read. The
 * benchmark runner sets up the environment before the application and the settings before any
 * benchmark.
 */
#include "bench/KeyRoad.h"
#include "Loggable/tests/MemoryLogSink.h"

#include "Loggable/FileLogSink.h"
#include "Platform/Settings/SettingsDomain.h"
#include "bench/BenchSupport.h"

#include <QApplication>
#include <QTemporaryDir>

namespace orvane::bench {

namespace {
// A power of two, so adding and taking it away is exact: the level goes 0.5, 0.5625, 0.5 without
// drift over any number of presses.
constexpr float step = 1.0f / 16;
constexpr int pressTimeoutMs = 3000;

// Qt's warnings (the offscreen platform's "does not support setting window
// masks" on every shape change) would be measured with the road: dropped.
void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) {}
} // namespace

KeyRoad::KeyRoad()
{
    screens.setScreens({FakeScreenProvider::makeScreen(1, QRectF(0, 0, 1920, 1080), true)});
    screens.setMain(1);
}

KeyRoad::KeyRoad(AudioSystem &audio) : KeyRoad()
{
    // Only the address is kept, so audio must outlive the use of these services.
    services.audio = &audio;
    services.keys = &m_keys;
    services.settingsOpener = &m_opener;
    services.pairedDevices = [] { return std::vector<Device>{}; };
}

std::optional<double> KeyRoad::pressOnce(const Press &press, bool up, float level)
{
    const float target = up ? level + step : level - step;
    if (press.settle)
        press.settle();
    const MediaKey key = up ? pressedKeys.up : pressedKeys.down;
    m_sinceKey.start();
    m_desk.sendMediaKey(key, true);
    std::optional<double> elapsed;
    if (waitFor([&] { return press.arrived(target); }, pressTimeoutMs))
        elapsed = press.seconds ? press.seconds() : double(m_sinceKey.nsecsElapsed()) / 1e9;
    // Released after the time is taken, and also when the wait timed out, so no key stays down for
    // the next press.
    m_desk.sendMediaKey(key, false);
    return elapsed;
}

bool KeyRoad::warmUp(const Press &press)
{
    // Ends back at 0.5, the level pressByTurns starts from; a failed first press skips the second.
    return pressOnce(press, true, 0.5f) && pressOnce(press, false, 0.5f + step);
}

void KeyRoad::pressByTurns(benchmark::State &state, const Press &press)
{
    std::vector<double> samples;
    bool up = true;
    float level = 0.5f;
    for (auto _ : state) {
        const auto elapsed = pressOnce(press, up, level);
        if (!elapsed) {
            state.SkipWithError(press.lost);
            break;
        }
        state.SetIterationTime(*elapsed);
        samples.push_back(*elapsed * 1e6);
        level = up ? level + step : level - step;
        up = !up;
    }
    reportPresses(state, samples);
}

int runBenchmarks(int argc, char **argv, const BenchApp &config)
{
    const bool platformGiven = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    // Qt reads the platform and scale variables while QApplication is constructed, so both are set
    // before it.
    if (!platformGiven && !(config.onDisplay && !qEnvironmentVariableIsEmpty("DISPLAY")))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (config.doubleScale)
        qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    qInstallMessageHandler(dropMessages);
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    SettingsStore::setDirectory(home.path() + "/Orvane");
    Logger::setSink(std::make_shared<MemoryLogSink>());
    if (config.ready && !config.ready())
        return 0;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace orvane::bench
