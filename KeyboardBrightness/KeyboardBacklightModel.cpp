#include "KeyboardBrightness/KeyboardBacklightModel.h"

#include "KeyboardBrightness/HoldToRepeat.h"
#include "KeyboardBrightness/KeyboardBrightnessSettings.h"
#include "OrvaneCore/CoreSettings.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace orvane {

KeyboardBacklightModel::KeyboardBacklightModel(DisplayID screenID, bool isNotch, Services services)
    : BarHUDModel(screenID, isNotch, services, Announce::everyChange),
      m_services(std::move(services)),
      m_client(m_services.backlight ? *m_services.backlight : KeyboardBacklight::shared()),
      m_clock(m_services.clock ? *m_services.clock : Clock::main())
{
    logger().info(QStringLiteral("Enabling keyboard brightness service"));
    setValue(0.5f);
    if (m_client)
        setValue(m_client->brightness());
    m_modeTask = observeMode();
}

KeyboardBacklightModel::~KeyboardBacklightModel()
{
    logger().info(QStringLiteral("Disabling keyboard brightness service"));
    m_modeTask.cancel();
    m_listenerTask.cancel();
}

void KeyboardBacklightModel::stepLevel(const KeyManager::MediaKeyEvent &press, float step)
{
    if (!m_client)
        return;
    const float current = std::clamp(m_client->brightness(), 0.0f, 1.0f);
    float delta = 0;
    if (press.key == MediaKey::keyboardBrightnessDown) {
        setOvershoot(current == 0.0f);
        delta = -step;
    } else if (press.key == MediaKey::keyboardBrightnessUp) {
        setOvershoot(current == 1.0f);
        delta = step;
    } else {
        return;
    }
    // The level the keyboard takes: at least one of its few steps away.
    if (const auto level = m_client->step(delta))
        setValue(*level);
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
    return Subscription([weak, sub = std::make_shared<Subscription>(std::move(sub))] {
        sub->cancel();
        if (weak)
            weak->m_listenerTask.cancel();
    });
}

Subscription KeyboardBacklightModel::listenToMediaKeys()
{
    return listenTo(keys().events(mediaKeys()));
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
        if (down)
            repeat->keyDown();
    });
    return Subscription::both(std::move(events), Subscription([repeat] { repeat->keyUp(); }));
}

} // namespace orvane
