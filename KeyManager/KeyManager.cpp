/*
 * Turns the keys that subscribers ask for into one key tap and hands key events back to those who
 * asked for them. Subscribing or leaving changes the connection map, and the union of its keys
 * decides whether the tap starts, changes in place or stops. Key events come in through handle(),
 * which settles which key is meant and serves plain subscribers at once. Coalescing subscribers
 * are served from a queue, emptied when a hand-over ends or on a later turn of the event loop.
 */
#include "KeyManager/KeyManager.h"

#include "Async/MainThread.h"
#include "OrvaneCore/CoreSettings.h"

#include <algorithm>
#include <utility>

namespace orvane {

KeyManager::KeyManager(PermissionsManager &permissions, MediaKeySource::Factory sourceFactory, Clock &clock)
    : m_permissions(permissions),
      m_sourceFactory(std::move(sourceFactory)),
      m_clock(clock),
      m_self(std::make_shared<KeyManager *>(this))
{
    // Follows the permission half a second after each check.
    m_accessibilityChecker = m_permissions.accessiblityGranted().values().subscribe(
        [this](bool granted) { m_clock.schedule(seconds(0.5), this, [this, granted] { setEnabled(granted); }); });
    // The setting is read only when a Presslane is built, so a change to it needs a new tap.
    m_extendedSupport = Keys::extendedKeyboardSupport().values().subscribe([this](bool) { restartTap(); });
}

// Clearing the shared pointer makes streams and subscriptions that outlive the manager return
// early instead of calling into it.
KeyManager::~KeyManager()
{
    *m_self = nullptr;
}

namespace {
KeyManager *g_shared = nullptr;

MediaKeySource::Factory &sharedSource()
{
    static MediaKeySource::Factory factory;
    return factory;
}
} // namespace

void KeyManager::setSharedSource(MediaKeySource::Factory sourceFactory)
{
    sharedSource() = std::move(sourceFactory);
}

KeyManager &KeyManager::shared()
{
    // The source factory is copied on the first call, so setSharedSource() has an effect only
    // before it. g_shared is set in the same step, which lets sharedIfMade() look without making
    // one.
    static KeyManager *instance = g_shared = new KeyManager(PermissionsManager::shared(), sharedSource());
    return *instance;
}

KeyManager *KeyManager::sharedIfMade()
{
    return g_shared;
}

void KeyManager::setEnabled(bool enabled)
{
    const bool wasEnabled = std::exchange(m_enabled, enabled);
    if (!enabled) {
        if (m_presslane)
            m_presslane->stop();
        return;
    }
    // A tap that already takes the keys wanted goes on: a restart would let
    // them go for a moment, and a key pressed then reach another window.
    if (wasEnabled && m_presslane && m_presslane->isRunning() && m_presslane->keysToWatch() == wantedKeys())
        return;
    restartTap();
}

MediaKey KeyManager::wantedKeys() const
{
    MediaKey keys;
    for (const auto &[id, connection] : m_registeredConnections)
        keys |= connection.keys;
    return keys;
}

bool KeyManager::mayRun() const
{
    // Both are asked because m_enabled trails the permission by half a second: with the permission
    // just gone, a subscriber coming or going already stops the tap.
    return m_permissions.accessiblityGranted().get() && m_enabled;
}

void KeyManager::restartTap()
{
    // Stopping comes first so that this also serves as the way to stop: after the last subscriber
    // leaves, the key set is empty and no new tap follows.
    if (m_presslane)
        m_presslane->stop();
    const MediaKey keys = wantedKeys();
    if (!mayRun() || keys.isEmpty())
        return;
    logger().notice("Listening to keyboard keys " + keys.description());
    const bool extended = Keys::extendedKeyboardSupport().get();
    m_presslane = std::make_unique<Presslane>(this, KeyPressMode::keyDownAndUp, keys, extended, m_sourceFactory);
    m_presslane->start();
}

void KeyManager::updateKeys()
{
    const MediaKey keys = wantedKeys();
    // Restarting would drop the keys for a moment, and with them the key
    // events on their way from the X server: a running tap changes in place.
    if (!m_presslane || !m_presslane->isRunning() || !mayRun() || keys.isEmpty()) {
        restartTap();
        return;
    }
    if (keys == m_presslane->keysToWatch())
        return;
    logger().notice("Listening to keyboard keys " + keys.description());
    m_presslane->changeKeysToWatch(keys);
}

Stream<KeyManager::MediaKeyEvent> KeyManager::events(MediaKey keys)
{
    return subscribe(keys, false);
}

Stream<KeyManager::MediaKeyEvent> KeyManager::coalescedEvents(MediaKey keys)
{
    return subscribe(keys, true);
}

Stream<KeyManager::MediaKeyEvent> KeyManager::subscribe(MediaKey keys, bool coalescing)
{
    std::weak_ptr<KeyManager *> weak = m_self;
    return Stream<MediaKeyEvent>(
        [weak, keys, coalescing](Stream<MediaKeyEvent>::ValueFn onValue, Stream<MediaKeyEvent>::FinishFn) {
            // The lock fails once m_self is gone, and the pointer inside is null from the
            // destructor on; either way nothing is registered.
            auto self = weak.lock();
            if (!self || !*self)
                return Subscription();
            KeyManager *manager = *self;
            const QUuid id = QUuid::createUuid();
            manager->m_registeredConnections[id] = Connection{keys, onValue, coalescing};
            manager->updateKeys();
            return Subscription([weak, id] {
                auto self = weak.lock();
                if (!self || !*self)
                    return;
                (*self)->m_registeredConnections.erase(id);
                (*self)->updateKeys();
            });
        });
}

void KeyManager::handle(const MediaKeySource::Event &event)
{
    MediaKey key = event.key;
    std::optional<KeyModifiers> modifiers = event.modifiers;
    const bool displayKey = key == MediaKey::brightnessUp || key == MediaKey::brightnessDown;
    if (modifiers && modifiers->contains(KeyModifiers::control) && displayKey) {
        key = key == MediaKey::brightnessUp ? MediaKey::keyboardBrightnessUp : MediaKey::keyboardBrightnessDown;
        modifiers->rawValue &= ~KeyModifiers::control;
    }
    // Filed under the key as it came, not as translated: Control plus brightnessUp stores
    // keyboardBrightnessUp under brightnessUp, so a release without Control still finds it.
    if (event.pressed && !event.repeat) {
        m_pressedAs[event.key.rawValue] = key;
    } else if (const auto held = m_pressedAs.find(event.key.rawValue); held != m_pressedAs.end()) {
        key = held->second;
        if (!event.pressed)
            m_pressedAs.erase(held);
    }
    const MediaKeyEvent out{key, event.pressed, modifiers};
    deliver(out, false);
    const bool coalescingWanted
        = std::any_of(m_registeredConnections.begin(), m_registeredConnections.end(),
                      [&](const auto &c) { return c.second.coalescing && c.second.keys.contains(key); });
    if (!coalescingWanted)
        return;
    // The key events already queued behind this one come in before the
    // coalescing subscribers hear of any of them.
    if (m_queued.empty() && !m_handingOver)
        runOnMain(this, [this] { deliverQueued(); });
    m_queued.push_back(out);
}

void KeyManager::handedOverAll()
{
    // Cleared before delivering, so an event that a subscriber causes meanwhile schedules its own
    // delivery instead of waiting for another hand-over.
    m_handingOver = false;
    deliverQueued();
}

void KeyManager::deliver(const MediaKeyEvent &event, bool coalescing)
{
    // A subscriber may leave while another is being served.
    std::vector<QUuid> targets;
    for (const auto &[id, connection] : m_registeredConnections)
        if (connection.keys.contains(event.key) && connection.coalescing == coalescing)
            targets.push_back(id);
    for (const QUuid &id : targets) {
        auto it = m_registeredConnections.find(id);
        if (it == m_registeredConnections.end())
            continue;
        // Called through a copy, because a subscriber that cancels itself erases the connection
        // holding the function while it runs.
        auto deliver = it->second.deliver;
        deliver(event);
    }
}

void KeyManager::deliverQueued()
{
    std::vector<MediaKeyEvent> coalesced;
    for (const MediaKeyEvent &e : std::exchange(m_queued, {})) {
        MediaKeyEvent *last = coalesced.empty() ? nullptr : &coalesced.back();
        // Only neighbouring key-downs merge: three downs of one key become one event with presses
        // 3, while down, up, down stays three events, so order is kept.
        if (last && e.pressed == true && last->pressed == true && e.key == last->key && e.modifiers == last->modifiers)
            last->presses += e.presses;
        else
            coalesced.push_back(e);
    }
    for (const MediaKeyEvent &e : coalesced)
        deliver(e, true);
}

void KeyManager::tapDidFail()
{
    // The tap is not stopped here; that follows half a second after the permission is seen to be
    // gone.
    logger().error("Media keys stay with the desktop: " + Presslane::failureText());
    m_permissions.reportInterceptFailure();
}

} // namespace orvane
