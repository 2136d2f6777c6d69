#pragma once

// The set-up the volume key benches share: a fake screen, a key desk whose
// presses go through the permissions and the key manager, and the services
// a volume model talks to. Each iteration is one press, volume up and down
// by turns from 0.5, one step each; median and 99th percentile are over the
// individual presses.

#include "Audio/AudioModel.h"
#include "OrvaneCore/PermissionsManager.h"
#include "Platform/Accessibility/tests/FakeAccessibilityTrust.h"
#include "Platform/KeySource/tests/FakeKeySource.h"
#include "Platform/Screens/tests/FakeScreenProvider.h"
#include "Platform/SettingsOpener/tests/FakeSettingsOpener.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <functional>
#include <optional>

namespace orvane::bench {

class KeyRoad {
public:
    // The screen and keys alone; a road of another value source fills in
    // its own services and key types.
    KeyRoad();
    // audio: the system the volume models talk to.
    explicit KeyRoad(AudioSystem &audio);

    // The media keys pressed to go up and down (volume by default).
    struct PressedKeys {
        MediaKey up = MediaKey::volumeUp, down = MediaKey::volumeDown;
    } pressedKeys;
    KeyManager &keys() { return m_keys; }

    // What one press is measured by.
    struct Press {
        // Runs before each press, outside the measurement.
        std::function<void()> settle;
        // Whether the press (to target) has gone through.
        std::function<bool(float target)> arrived;
        // The press's time in seconds, read once it arrived; by default the
        // time since the key event.
        std::function<double()> seconds;
        // Why the run stops when a press never arrives.
        const char *lost = "the press never arrived";
    };
    // Presses once per iteration and reports the per-press figures.
    void pressByTurns(benchmark::State &state, const Press &press);
    // A press up and one down, unmeasured: what comes up on the first press
    // (a window, caches) is there before the measured ones.
    bool warmUp(const Press &press);

    // Started at each key event.
    const QElapsedTimer &sinceKey() const { return m_sinceKey; }

    RealClock clock;
    FakeScreenProvider screens;
    AudioServices services;

private:
    // One press from level, up or down: its time in seconds, none when it
    // never arrived.
    std::optional<double> pressOnce(const Press &press, bool up, float level);

    ScreenProviderScope m_screenScope{screens};
    FakeAccessibilityTrust m_trust{true};
    FakeSettingsOpener m_opener;
    PermissionsManager m_permissions{m_trust, m_opener, clock};
    FakeKeyDesk m_desk;
    KeyManager m_keys{m_permissions, m_desk.factory(), clock};
    QElapsedTimer m_sinceKey;
};

// How the benchmark binary's application runs: on the offscreen platform
// unless the environment names one (or, with onDisplay, a display), at
// scale factor 2 when asked.
struct BenchApp {
    bool onDisplay = false;
    bool doubleScale = false;
    // Checked before anything runs; false: nothing is measured.
    std::function<bool()> ready;
};
// Runs the registered benchmarks in a QApplication with the settings in a
// temporary folder, the logs in memory and Qt's own messages dropped.
int runBenchmarks(int argc, char **argv, const BenchApp &app);

} // namespace orvane::bench
