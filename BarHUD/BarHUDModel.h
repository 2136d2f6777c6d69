#pragma once

#include "KeyManager/KeyManager.h"
#include "OrvaneCore/Hideable.h"
#include "Platform/SettingsOpener/SettingsOpener.h"

#include <QObject>

#include <optional>

namespace orvane {

// What every bar-HUD model talks to; what is left unset is the app's shared one.
struct BarHUDServices {
    KeyManager *keys = nullptr;
    SettingsOpener *settingsOpener = nullptr;
    Clock *clock = nullptr;
};

// What a key press does to one kind's level: the output volume, a display's
// brightness or the keyboard light. The bar-HUD model asks it only once the
// press has passed the rules all kinds share.
class LevelBackend {
public:
    virtual ~LevelBackend() = default;

protected:
    // The pane that Option with one of the kind's keys opens.
    virtual SettingsPane settingsPane() const = 0;
    // The step Shift+Command takes: to the end of the range.
    virtual float stepToTheEnd() const = 0;
    // False while no press can change anything: the press is then ignored
    // and the HUD left as it is.
    virtual bool canStep() const { return true; }
    // A key down (or auto-repeat) that shows the HUD, with its step.
    virtual void stepLevel(const KeyManager::MediaKeyEvent &press, float step) = 0;
    // Sends the writes a batch held back.
    virtual void sendWrites() {}
};

// The bar-HUD model of one screen, the shared part of the volume, display
// brightness and keyboard light models: the level shown, visibility and
// overshoot, and the road of a key. A key down on the preferred screen shows
// the HUD with no timer and steps the level; its release clears the
// overshoot and hides the HUD after "systemHUDVisibilityDuration"; any key on
// another screen clears the overshoot and hides at once. Option with a key
// only opens the kind's settings pane, once per hold. Main thread only.
class BarHUDModel : public QObject, public HUDInfoProtocol, protected LevelBackend {
    Q_OBJECT
public:
    // everyChange: changed() follows every assignment. oncePerPress: a key
    // event, and whatever a kind holds in a Batch, announces once at its end.
    enum class Announce {
        everyChange,
        oncePerPress
    };

    BarHUDModel(DisplayID screenID, bool isNotch, const BarHUDServices &services, Announce announce);

    // Observable state.
    float value() const override { return m_value; }
    // Stores the shown level only (the device is untouched); not-finite
    // levels are refused.
    void setValue(float value) override;
    bool visible() const override { return m_visible; }
    void setVisible(bool visible) override;
    bool overshoot() const { return m_overshoot; }

    void handleMediaKey(const KeyManager::MediaKeyEvent &event);
    // The key's step under its exact modifier set; none when the press only
    // opens the kind's settings.
    std::optional<float> stepSize(std::optional<KeyModifiers> modifiers);

signals:
    void changed();

protected:
    // Holds changed() back while it lives; the outermost sends the writes
    // made meanwhile at its end, then announces once if anything changed.
    class Batch {
    public:
        explicit Batch(BarHUDModel &model);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        BarHUDModel &m_model;
    };

    void setOvershoot(bool overshoot);
    void announce();
    // "systemHUDVisibilityDuration".
    static Duration hudDuration();
    KeyManager &keys() const;
    // Hands every event of events to handleMediaKey while the model lives.
    Subscription listenTo(const Stream<KeyManager::MediaKeyEvent> &events);

private:
    void openSettingsOncePerHold();

    KeyManager *m_keys;
    SettingsOpener *m_settingsOpener;
    const Announce m_announce;

    float m_value = 0;
    bool m_visible = false;
    bool m_overshoot = false;
    // Auto-repeat would open the pane again and again.
    bool m_settingsOpenedThisHold = false;
    int m_batchDepth = 0;
    bool m_changedInBatch = false;
};

} // namespace orvane
