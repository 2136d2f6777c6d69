/*
 * Turns key input for one screen into backlight steps and the HUD state that changed() announces.
 * The mode setting picks one listener at a time, media keys or the two shortcuts, and both feed
 * handleKey(), with HoldToRepeat adding further presses while a shortcut is held. handleKey()
 * settles the screen, press or release, and the step size before it touches the backlight, then
 * shows the level that step() returns. Callbacks reach the model through a QPointer, so one that
 * outlives it does nothing.
 */
#include "KeyboardBrightness/KeyboardBacklightModel.h"

#include "KeyboardBrightness/HoldToRepeat.h"
#include "KeyboardBrightness/KeyboardBrightnessSettings.h"
#include "OrvaneCore/CoreSettings.h"
#include "OrvaneCore/LightKeyStep.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace orvane {

// The base reads the clock from services before the move empties it; m_client and m_clock read
// m_services, so it must stay declared before them. A backlight set to nullptr stays null here and
// doesn't fall back to the shared one.
KeyboardBacklightModel::KeyboardBacklightModel(DisplayID screenID, bool isNotch, Services services)
    : HUDInfoProtocol(screenID, isNotch, services.clock ? *services.clock : Clock::main()),
      m_services(std::move(services)),
      m_client(m_services.backlight ? *m_services.backlight : KeyboardBacklight::shared()),
      m_clock(m_services.clock ? *m_services.clock : Clock::main())
{
    logger().info(QStringLiteral("Enabling keyboard brightness service"));
    if (m_client)
        m_value = m_client->brightness();
    // Comes last: the stored mode is delivered at once and starts a listener that uses the
    // services and the clock.
    m_modeTask = observeMode();
}

KeyboardBacklightModel::~KeyboardBacklightModel()
{
    logger().info(QStringLiteral("Disabling keyboard brightness service"));
    // The mode goes first, so no mode change can start another listener after the current one is
    // cancelled.
    m_modeTask.cancel();
    m_listenerTask.cancel();
}

void KeyboardBacklightModel::setValue(float value)
{
    if (!std::isfinite(value))
        return;
    m_value = value;
    emit changed();
}

void KeyboardBacklightModel::setVisible(bool visible)
{
    m_visible = visible;
    emit changed();
}

void KeyboardBacklightModel::setOvershoot(bool overshoot)
{
    m_overshoot = overshoot;
    emit changed();
}

void KeyboardBacklightModel::handleKey(const KeyManager::MediaKeyEvent &event)
{
    // An event without a pressed state counts as a release.
    const bool pressed = event.pressed.value_or(false);
    // Cleared ahead of the screen check, so a release ends the hold even if another screen became
    // the preferred one meanwhile.
    if (!pressed)
        m_keyboardSettingsOpenedThisHold = false;
    if (!isPreferredScreen()) {
        setOvershoot(false);
        show(Duration::zero());
        return;
    }
    if (!pressed) {
        setOvershoot(false);
        show(seconds(Keys::systemHUDVisibilityDuration().get()));
        return;
    }
    // Without a step the HUD and a running hide timer stay as they are.
    const auto step = stepSize(event.modifiers);
    if (!step)
        return;
    // A press stops the timer of an earlier release, so the HUD stays up until this key's own
    // release starts a new one.
    hideTask.cancel();
    setVisible(true);
    if (!m_client)
        return;
    // A reading past full, such as raw 6 of 4 (1.5), becomes exactly 1.0, which the comparison for
    // overshoot below relies on.
    const float current = std::clamp(m_client->brightness(), 0.0f, 1.0f);
    float delta = 0;
    if (event.key == MediaKey::keyboardBrightnessDown) {
        // Judged by the level before the step: the press that reaches the end is no overshoot, the
        // next one is.
        setOvershoot(current == 0.0f);
        delta = -*step;
    } else if (event.key == MediaKey::keyboardBrightnessUp) {
        setOvershoot(current == 1.0f);
        delta = *step;
    } else {
        return;
    }
    // The level the keyboard takes: at least one of its few steps away.
    if (const auto level = m_client->step(delta))
        setValue(*level);
}

// Not a plain lookup: the settings case also opens the pane and marks the hold, so call it once
// per press.
std::optional<float> KeyboardBacklightModel::stepSize(std::optional<KeyModifiers> modifiers)
{
    switch (lightKeyStep(modifiers)) {
    case LightKeyStep::regular: return Keys::regularStepSize().get();
    // The whole range, so one step reaches the end from any level: 19 of 64 goes up to 64.
    case LightKeyStep::toTheEnd: return 1.0f;
    case LightKeyStep::granular: return Keys::granularStepSize().get();
    case LightKeyStep::openSettings:
        // Auto-repeat would open the pane again and again.
        if (!std::exchange(m_keyboardSettingsOpenedThisHold, true))
            (m_services.settingsOpener ? *m_services.settingsOpener : SettingsOpener::system()).open(SettingsPane::keyboard);
        return std::nullopt;
    }
    return std::nullopt;
}

// ---- Inputs ----

Subscription KeyboardBacklightModel::observeMode()
{
    QPointer<KeyboardBacklightModel> weak(this);
    Subscription sub = Keys::keyboardBrightnessShortcut().values().subscribe([weak](KeyboardBrightnessShortcut mode) {
        if (!weak)
            return;
        // The old listener and its repeats stop before the new one starts.
        weak->m_listenerTask.cancel();
        weak->m_listenerTask = mode == KeyboardBrightnessShortcut::keyboardShortcut ? weak->listenToShortcuts()
                                                                                    : weak->listenToMediaKeys();
    });
    // Ending the mode subscription also ends the listener it started, again mode first.
    return Subscription([weak, sub = std::make_shared<Subscription>(std::move(sub))] {
        sub->cancel();
        if (weak)
            weak->m_listenerTask.cancel();
    });
}

Subscription KeyboardBacklightModel::listenToMediaKeys()
{
    KeyManager &keys = m_services.keys ? *m_services.keys : KeyManager::shared();
    QPointer<KeyboardBacklightModel> weak(this);
    return keys.events(mediaKeys()).subscribe([weak](const KeyManager::MediaKeyEvent &event) {
        if (weak)
            weak->handleKey(event);
    });
}

Subscription KeyboardBacklightModel::listenToShortcuts()
{
    return Subscription::both(
        listenToShortcut(QString::fromLatin1(ShortcutName::decreaseKeyboardBrightness), MediaKey::keyboardBrightnessDown),
        listenToShortcut(QString::fromLatin1(ShortcutName::increaseKeyboardBrightness), MediaKey::keyboardBrightnessUp));
}

// A shortcut steps by the regular step, with no modifiers, and repeats
// while held.
Subscription KeyboardBacklightModel::listenToShortcut(const QString &name, MediaKey key)
{
    ShortcutService &shortcuts = m_services.shortcuts ? *m_services.shortcuts : ShortcutService::shared();
    QPointer<KeyboardBacklightModel> weak(this);
    // Shared by the event handler and the closing subscription below, so the hold lives as long as
    // either. The rate is read through a reference, so the service must outlive it.
    auto repeat = std::make_shared<HoldToRepeat>([&shortcuts] { return shortcuts.keyRepeat(); },
                                                 [weak, key] {
                                                     if (weak)
                                                         weak->handleKey({key, true, std::nullopt});
                                                 },
                                                 m_clock);
    Subscription events = shortcuts.events(name).subscribe([weak, key, repeat](ShortcutEvent event) {
        const bool down = event == ShortcutEvent::keyDown;
        // The hold ends before the release is handled, so no repeat follows it.
        if (!down)
            repeat->keyUp();
        if (weak)
            weak->handleKey({key, down, std::nullopt});
        // The press above was the first step; this only starts the wait for the second, 500 ms
        // later with a 500 ms delay.
        if (down)
            repeat->keyDown();
    });
    // A mode switch during a hold cuts off the events, so the key up never arrives here; the
    // second part ends the hold in its place.
    return Subscription::both(std::move(events), Subscription([repeat] { repeat->keyUp(); }));
}

} // namespace orvane
