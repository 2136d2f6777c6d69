#pragma once

#include "Loggable/Loggable.h"
#include "OrvaneCore/Hideable.h"
#include "OrvaneCore/KeyManager.h"
#include "Platform/KeyboardBacklight/KeyboardBacklight.h"
#include "Platform/SettingsOpener/SettingsOpener.h"
#include "Platform/Shortcuts/ShortcutService.h"

#include <QObject>

#include <optional>

namespace orvane {

// What the model talks to; what is left unset is the app's shared one.
struct KeyboardBacklightServices {
    // Unset: the machine's backlight, which may be none. Set (to nullptr
    // too) for a test's.
    std::optional<KeyboardBacklight *> backlight;
    KeyManager *keys = nullptr;
    ShortcutService *shortcuts = nullptr;
    SettingsOpener *settingsOpener = nullptr;
    Clock *clock = nullptr;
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
class KeyboardBacklightModel : public QObject, public HUDInfoProtocol, public Loggable<KeyboardBacklightModel> {
    Q_OBJECT
public:
    static QString identifier() { return QStringLiteral("KeyboardBrightness"); }
    // keyboardBrightnessDown | keyboardBrightnessUp
    static MediaKey mediaKeys() { return MediaKey::keyboardBrightnessDown | MediaKey::keyboardBrightnessUp; }

    using Services = KeyboardBacklightServices;

    KeyboardBacklightModel(DisplayID screenID, bool isNotch, Services services = {});
    ~KeyboardBacklightModel() override;

    // Observable state; changed() follows every change.
    float value() const override { return m_value; }
    // Stores the shown level only (the backlight is untouched); not-finite
    // levels are refused.
    void setValue(float value) override;
    bool visible() const override { return m_visible; }
    void setVisible(bool visible) override;
    bool overshoot() const { return m_overshoot; }

    // The backlight; none on a machine without one.
    KeyboardBacklight *client() const { return m_client; }

    void handleKey(const KeyManager::MediaKeyEvent &event);
    // The key's step; none when the press only opens the keyboard settings.
    std::optional<float> stepSize(std::optional<KeyModifiers> modifiers);

    // The tasks; each runs until its subscription is dropped.
    [[nodiscard]] Subscription observeMode();
    [[nodiscard]] Subscription listenToMediaKeys();
    [[nodiscard]] Subscription listenToShortcuts();

signals:
    void changed();

private:
    void setOvershoot(bool overshoot);
    Subscription listenToShortcut(const QString &name, MediaKey key);

    Services m_services;
    KeyboardBacklight *m_client;
    Clock &m_clock;

    float m_value = 0.5f;
    bool m_visible = false;
    bool m_overshoot = false;
    // Option + a backlight key opens the keyboard settings once per hold.
    bool m_keyboardSettingsOpenedThisHold = false;

    Subscription m_modeTask;
    Subscription m_listenerTask;
};

} // namespace orvane
