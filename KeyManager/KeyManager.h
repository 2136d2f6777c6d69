#pragma once

#include "Async/Clock.h"
#include "Async/Stream.h"
#include "Loggable/Loggable.h"
#include "OrvaneCore/PermissionsManager.h"
#include "Presslane/Presslane.h"

#include <QObject>
#include <QUuid>

#include <map>
#include <memory>

namespace orvane {

// The one owner of the media-key tap. Hands every subscriber its own stream
// of the keys it asked for, keeps the tap watching exactly the union of all
// subscribed keys (a running tap changes its keys in place, so a key that
// stays wanted is never let go), runs it only while the permission is
// granted, rebuilds it when "extendedKeyboardSupport" changes, and turns
// Control plus a display brightness key into a keyboard-backlight key.
class KeyManager : public QObject, public PresslaneDelegate, public Loggable<KeyManager> {
    Q_OBJECT
public:
    struct MediaKeyEvent {
        MediaKey key;
        std::optional<bool> pressed;
        // No Control when it made a backlight key.
        std::optional<KeyModifiers> modifiers;
        // How many key-downs this one stands for: on a coalescing stream,
        // key-downs of one key with the same modifiers that waited in the
        // queue one after another (a held key's repeats while the main
        // thread was busy) come as one. 1 on a plain stream.
        int presses = 1;
        bool operator==(const MediaKeyEvent &) const = default;
    };

    explicit KeyManager(PermissionsManager &permissions = PermissionsManager::shared(),
                        MediaKeySource::Factory sourceFactory = {}, Clock &clock = Clock::main());
    ~KeyManager() override;

    // Where the shared one takes the keys from: the app chooses the backend
    // before anything subscribes. Without one, no key is taken.
    static void setSharedSource(MediaKeySource::Factory sourceFactory);
    static KeyManager &shared();
    // The shared one when something has made it, else null.
    static KeyManager *sharedIfMade();

    // Subscribing registers the keys and adds them to the tap (starting it
    // if it isn't running); dropping the subscription removes them again.
    Stream<MediaKeyEvent> events(MediaKey keys);
    // As events(), with the key-downs that queued up one after another
    // coalesced (MediaKeyEvent::presses): a burst of presses costs the
    // subscriber one event, and it can step once by all of them. Delivered
    // once the queued key events have all come in.
    Stream<MediaKeyEvent> coalescedEvents(MediaKey keys);

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    void handle(const MediaKeySource::Event &event) override;
    void handingOver() override { m_handingOver = true; }
    void handedOverAll() override;
    void tapDidFail() override;

private:
    struct Connection {
        MediaKey keys;
        std::function<void(const MediaKeyEvent &)> deliver;
        bool coalescing = false;
    };

    Stream<MediaKeyEvent> subscribe(MediaKey keys, bool coalescing);
    MediaKey wantedKeys() const;
    bool mayRun() const;
    void restartTap();
    // After a subscriber came or went.
    void updateKeys();
    void deliver(const MediaKeyEvent &event, bool coalescing);
    void deliverQueued();

    PermissionsManager &m_permissions;
    MediaKeySource::Factory m_sourceFactory;
    Clock &m_clock;
    std::unique_ptr<Presslane> m_presslane;
    Subscription m_accessibilityChecker;
    Subscription m_extendedSupport;
    bool m_enabled = true;
    std::map<QUuid, Connection> m_registeredConnections;
    // Events waiting for the coalescing subscribers: until the tap has
    // handed over all it had, or the next turn of the event loop for events
    // that came another way.
    std::vector<MediaKeyEvent> m_queued;
    bool m_handingOver = false;
    // What each held key was pressed as (a brightness key with Control is
    // the keyboard light's): its repeats and release stay that key, whatever
    // modifiers are down by then.
    std::map<qint64, MediaKey> m_pressedAs;
    std::shared_ptr<KeyManager *> m_self; // lets subscriptions outlive this object safely
};

} // namespace orvane
