#pragma once

#include "Audio/OutputDeviceIdentification.h"
#include "BarHUD/BarHUDModel.h"
#include "ExternalAppSupport/ExternalLevelSwitch.h"
#include "Loggable/Loggable.h"
#include "Platform/AudioSystem/AudioSystem.h"

#include <functional>
#include <optional>

namespace orvane {

// What the model talks to; what is left unset is the app's shared one.
struct AudioServices : BarHUDServices {
    AudioSystem *audio = nullptr;
    // The outside apps that can report the volume (Lunar, BetterDisplay).
    const ExternalLevelSources *outsideApps = nullptr;
    std::function<std::vector<Device>()> pairedDevices;
};

// The volume source of one HUD window: reads and writes the default output
// device's volume and mute, reacts to the volume keys or to changes made
// elsewhere (the system, Lunar, BetterDisplay), and decides when its HUD
// shows. Shift alone inverts the feedback sound of a press. A key event is
// announced once, after its writes were sent. Main thread only; every task
// it starts holds it weakly and ends with it.
class AudioModel : public BarHUDModel, public Loggable<AudioModel> {
    Q_OBJECT
public:
    static QString identifier() { return QStringLiteral("Audio"); }
    // volumeUp | volumeDown | mute
    static MediaKey mediaKeys() { return MediaKey::volumeUp | MediaKey::volumeDown | MediaKey::mute; }

    using Services = AudioServices;

    AudioModel(DisplayID screenID, bool isNotch, Services services = {});
    ~AudioModel() override;

    // Observable state beside the shared one; changed() follows every
    // assignment, or once at the end of a key press or volume write that made
    // several.
    bool disabled() const { return m_disabled; }
    const std::optional<DeviceImage> &deviceSystemImage() const { return m_deviceSystemImage; }

    // Unmutes and sets the output volume clamped to 0...1, keeping the
    // balance; a level that is not finite is refused.
    void setVolume(float volume);

    // The tasks; each runs until its subscription is dropped.
    [[nodiscard]] Subscription listenToMediaKeys();
    [[nodiscard]] Subscription observeEventSettings();
    [[nodiscard]] Subscription observeOutputDevice();
    [[nodiscard]] Subscription listenToSystemChanges(bool playSound);
    // The outside app's volume and mute reports for this screen.
    void handleLevelReport(const LevelReport &report);
    void showForExternalChange(bool playSound);

    // The debounced feedback sound for changes the model learns of.
    void playFeedbackSound();
    // Stops the sound playing and plays the chosen one now, ungated.
    static void playSoundNow();
    static void playSound();

    AudioSystem &client() const { return *m_client; }

protected:
    SettingsPane settingsPane() const override { return SettingsPane::sound; }
    float stepToTheEnd() const override { return 1.0f; }
    void stepLevel(const KeyManager::MediaKeyEvent &press, float step) override;
    void sendWrites() override { m_client->sendWrites(); }

private:
    std::optional<AudioDeviceID> device() const { return m_client->defaultOutputDevice(); }
    float levelBeforeLastPress(float step, int presses) const;
    void setDisabled(bool disabled);
    void readDevice(AudioDeviceID device);
    void postVolumeDidChange();
    bool showsOnTouchbarScrubbing() const;
    void externalVolume(double level);
    void externalMute(bool muted);

    Services m_services;
    AudioSystem *m_client;
    Clock &m_clock;
    ExternalLevelSwitch m_outsideApps;

    bool m_disabled = false;
    std::optional<DeviceImage> m_deviceSystemImage;

    TaskHandle m_playSoundTask;
    Subscription m_settingsUpdateTask;
    Subscription m_deviceChangeTask;
    Subscription m_keyTask;
    Subscription m_extraTask;
};

} // namespace orvane
