#pragma once

#include "BarHUD/BarHUDModel.h"
#include "Loggable/Loggable.h"
#include "Platform/KeyboardBacklight/KeyboardBacklight.h"
#include "Platform/Shortcuts/ShortcutService.h"

#include <optional>

namespace orvane {

// What the model talks to; what is left unset is the app's shared one.
struct KeyboardBacklightServices : BarHUDServices {
    // Unset: the machine's backlight, which may be none. Set (to nullptr
    // too) for a test's.
    std::optional<KeyboardBacklight *> backlight;
    ShortcutService *shortcuts = nullptr;
};

// The keyboard-backlight source of one HUD window. Its input is the
// backlight keys (the keyboard's own, and Control with a display-brightness
// key) or, as "keyboardBrightnessShortcut" says, the two recorded shortcuts
// with hold-to-repeat at the desktop's rate. Only the preferred screen's
// model changes the backlight; the others hide their HUD. Keyboard
// backlights have few raw levels (often 2 to 4): a step that would round to
// the level already there moves one level in its direction, so every press
// shows on the keyboard, and the value shown is the level the keyboard
// takes. Without a backlight the keys still show and hide the HUD. Main
// thread only; every task it starts holds it weakly and ends with it.
class KeyboardBacklightModel : public BarHUDModel, public Loggable<KeyboardBacklightModel> {
    Q_OBJECT
public:
    static QString identifier() { return QStringLiteral("KeyboardBrightness"); }
    // keyboardBrightnessDown | keyboardBrightnessUp
    static MediaKey mediaKeys() { return MediaKey::keyboardBrightnessDown | MediaKey::keyboardBrightnessUp; }

    using Services = KeyboardBacklightServices;

    KeyboardBacklightModel(DisplayID screenID, bool isNotch, Services services = {});
    ~KeyboardBacklightModel() override;

    // The backlight; none on a machine without one.
    KeyboardBacklight *client() const { return m_client; }

    void handleKey(const KeyManager::MediaKeyEvent &event) { handleMediaKey(event); }

    // The tasks; each runs until its subscription is dropped.
    [[nodiscard]] Subscription observeMode();
    [[nodiscard]] Subscription listenToMediaKeys();
    [[nodiscard]] Subscription listenToShortcuts();

protected:
    SettingsPane settingsPane() const override { return SettingsPane::keyboard; }
    float stepToTheEnd() const override { return 1.0f; }
    void stepLevel(const KeyManager::MediaKeyEvent &press, float step) override;

private:
    Subscription listenToShortcut(const QString &name, MediaKey key);

    Services m_services;
    KeyboardBacklight *m_client;
    Clock &m_clock;

    Subscription m_modeTask;
    Subscription m_listenerTask;
};

} // namespace orvane
