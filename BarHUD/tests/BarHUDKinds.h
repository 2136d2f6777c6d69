/*
 * Puts the volume, display brightness and keyboard light fixtures behind one set of names, so that
 * a typed test can be written once for all three. A stage inherits its fixture and says how to
 * reach and inspect its device. ContainerKind then builds the HUD on that stage from
 * hudServices(), and the HUD kinds add the constants a test reads through TypeParam.
 */
#pragma once

#include "Audio/AudioHUD.h"
#include "Audio/tests/AudioModelFixture.h"
#include "DisplayBrightness/BrightnessHUD.h"
#include "DisplayBrightness/tests/BrightnessModelFixture.h"
#include "KeyboardBrightness/KeyboardBrightnessHUD.h"
#include "KeyboardBrightness/tests/KeyboardBacklightFixture.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace orvane::test {

// Each kind on its own stage: its keys, its settings pane, how its level is
// put at the top, and whether anything reached its device.
struct VolumeKind : AudioModelTest {
    static constexpr MediaKey upKey = MediaKey::volumeUp, otherKey = MediaKey::mute;
    static constexpr SettingsPane pane = SettingsPane::sound;
    // The step expected from stepToTheEnd(), not a level.
    static constexpr float toTheEnd = 1.0f;
    void levelAtTop() { audio.changeVolumeElsewhere(speakers, 1.0f); }
    // Counts volume writes alone, while deviceUntouched() below fails on a write of any property.
    long levelWrites() const
    {
        // The two iterators come from separate calls, which works only while writes() returns a
        // reference to the same container.
        return std::count_if(audio.writes().begin(), audio.writes().end(), [](const InMemoryAudioSystem::Write &w) {
            return w.property == InMemoryAudioSystem::Write::Property::volume;
        });
    }
    bool deviceUntouched() const { return audio.writes().empty() && volumeDidChangeCount == 0; }
    AudioModel::Services hudServices() { return services(); }
};

struct DisplayKind : BrightnessModelTest {
    static constexpr MediaKey upKey = MediaKey::brightnessUp, otherKey = MediaKey::brightnessDown;
    static constexpr SettingsPane pane = SettingsPane::displays;
    // Infinite where the other two kinds use 1.0, so a test must compare with this constant and
    // not assume a finite step.
    static constexpr float toTheEnd = std::numeric_limits<float>::infinity();
    void levelAtTop() { brightness.changeElsewhere(1, 1.0f); }
    long levelWrites() const { return long(brightness.requests().size()); }
    bool deviceUntouched() const { return brightness.requests().empty(); }
    BrightnessModel::Services hudServices() { return services(); }
};

struct KeyboardLightKind : KeyboardBacklightTest {
    static constexpr MediaKey upKey = MediaKey::keyboardBrightnessUp, otherKey = MediaKey::keyboardBrightnessDown;
    static constexpr SettingsPane pane = SettingsPane::keyboard;
    static constexpr float toTheEnd = 1.0f;
    // The top is given as the whole number 64 here, where the other kinds pass 1.0f.
    void levelAtTop() { light.changeElsewhere(64); }
    long levelWrites() const { return long(light.writes().size()); }
    bool deviceUntouched() const { return light.writes().empty(); }
    // This fixture's services take the light explicitly, so the fake has to be passed in.
    KeyboardBacklightModel::Services hudServices() { return services(&light); }
};

// Each kind's container on the same stage.
template <class Kind, class HUD>
struct ContainerKind : WithContainer<Kind, HUD> {
    // Screen 1 is the active one in BarHUDTest, so key presses step the level instead of hiding
    // the HUD.
    std::unique_ptr<HUD> makeHUD() { return this->makeContainer(1, Kind::hudServices()); }
};

struct VolumeHUDKind : ContainerKind<VolumeKind, AudioHUD> {
    // Two enums name the same kind: hudKind is compared with the window's editModeKind, barKind
    // with the hudKind the container publishes.
    static constexpr HUDKind hudKind = HUDKind::volume;
    static constexpr BarHUDKind barKind = BarHUDKind::volume;
    // A pointer to member, which a test applies to its own FocusFilterManager as
    // focus.*focusSwitch.
    static constexpr auto focusSwitch = &FocusFilterManager::showVolume;
    static const Key<Alignment> &position() { return Keys::audioDisplayPosition(); }
};

struct DisplayHUDKind : ContainerKind<DisplayKind, BrightnessHUD> {
    static constexpr HUDKind hudKind = HUDKind::brightness;
    static constexpr BarHUDKind barKind = BarHUDKind::brightness;
    static constexpr auto focusSwitch = &FocusFilterManager::showBrightness;
    // Must be the same key the container follows, or setting it in a test would publish nothing.
    static const Key<Alignment> &position() { return Keys::brightnessDisplayPosition(); }
};

struct KeyboardLightHUDKind : ContainerKind<KeyboardLightKind, KeyboardBrightnessHUD> {
    static constexpr HUDKind hudKind = HUDKind::keyboardBrightness;
    static constexpr BarHUDKind barKind = BarHUDKind::keyboardBrightness;
    static constexpr auto focusSwitch = &FocusFilterManager::showKeyboardBrightness;
    static const Key<Alignment> &position() { return Keys::keyboardBrightnessDisplayPosition(); }
};

} // namespace orvane::test
