#pragma once

#include "Audio/OutputDeviceIdentification.h"
#include "ExternalAppSupport/ExternalLevelSwitch.h"
#include "Loggable/Loggable.h"
#include "OrvaneCore/Hideable.h"
#include "OrvaneCore/KeyManager.h"
#include "Platform/AudioSystem/AudioSystem.h"
#include "Platform/SettingsOpener/SettingsOpener.h"

#include <QObject>

#include <functional>
#include <optional>

namespace orvane {

// What the model talks to; what is left unset is the app's shared one.
struct AudioServices {
    AudioSystem *audio = nullptr;
    KeyManager *keys = nullptr;
    SettingsOpener *settingsOpener = nullptr;
    // The outside apps that can report the volume (Lunar, BetterDisplay).
    const ExternalLevelSources *outsideApps = nullptr;
    std::function<std::vector<Device>()> pairedDevices;
    Clock *clock = nullptr;
};

// The volume source of one HUD window: reads and writes the default output
// device's volume and mute, reacts to the volume keys or to changes made
// elsewhere (the system, Lunar, BetterDisplay), and decides when its HUD
// shows. Main thread only; every task it starts holds it weakly and ends
// with it.
class AudioModel : public QObject, public HUDInfoProtocol, public Loggable<AudioModel> {
    Q_OBJECT
public:
    static QString identifier() { return QStringLiteral("Audio"); }
    // volumeUp | volumeDown | mute
    static MediaKey mediaKeys() { return MediaKey::volumeUp | MediaKey::volumeDown | MediaKey::mute; }

    using Services = AudioServices;

    // The step a key press takes and whether it plays the feedback sound.
    struct Step {
        float step = 0;
        bool playSound = false;
        bool operator==(const Step &) const = default;
    };

    AudioModel(DisplayID screenID, bool isNotch, Services services = {});
    ~AudioModel() override;

    // Observable state; changed() follows every assignment, or once at the
    // end of a key press or volume write that made several.
    float value() const override { return m_value; }
    // Stores the shown level only (the device is untouched); not-finite
    // levels are refused.
    void setValue(float value) override;
    bool disabled() const { return m_disabled; }
    bool visible() const override { return m_visible; }
    void setVisible(bool visible) override;
    bool overshoot() const { return m_overshoot; }
    const std::optional<DeviceImage> &deviceSystemImage() const { return m_deviceSystemImage; }

    // Unmutes and sets the output volume clamped to 0...1, keeping the
    // balance; a level that is not finite is refused.
    void setVolume(float volume);
    void handleMediaKey(const KeyManager::MediaKeyEvent &event);
    // None when the press only opens the sound settings.
    std::optional<Step> stepSize(std::optional<KeyModifiers> modifiers);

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

signals:
    void changed();

private:
    // Holds changed() back while it lives; the outermost sends the writes
    // made meanwhile at its end, then announces once if anything changed.
    class Batch {
    public:
        explicit Batch(AudioModel &model);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        AudioModel &m_model;
    };

    std::optional<AudioDeviceID> device() const { return m_client->defaultOutputDevice(); }
    void announce();
    float levelBeforeLastPress(float step, int presses) const;
    void setDisabled(bool disabled);
    void setOvershoot(bool overshoot);
    void readDevice(AudioDeviceID device);
    void postVolumeDidChange();
    Duration hudDuration() const;
    bool showsOnTouchbarScrubbing() const;
    void externalVolume(double level);
    void externalMute(bool muted);

    Services m_services;
    AudioSystem *m_client;
    Clock &m_clock;
    ExternalLevelSwitch m_outsideApps;

    float m_value = 0;
    bool m_disabled = false;
    bool m_visible = false;
    bool m_overshoot = false;
    std::optional<DeviceImage> m_deviceSystemImage;
    // Option + a volume key opens the sound settings once per hold.
    bool m_soundSettingsOpenedThisHold = false;
    int m_batchDepth = 0;
    bool m_changedInBatch = false;

    TaskHandle m_playSoundTask;
    Subscription m_settingsUpdateTask;
    Subscription m_deviceChangeTask;
    Subscription m_keyTask;
    Subscription m_extraTask;
};

} // namespace orvane
