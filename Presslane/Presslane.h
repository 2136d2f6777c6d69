#pragma once

#include "Platform/KeySource/KeySource.h"
#include "Presslane/MediaKey.h"

#include <atomic>
#include <memory>
#include <optional>

namespace orvane {

// The client of the tap. Called on the main thread only.
class PresslaneDelegate {
public:
    virtual ~PresslaneDelegate() = default;
    virtual void handle(MediaKey mediaKey, std::optional<KeyEvent> event, std::optional<ModifierFlags> modifiers) = 0;
    // The key events that waited for the main thread come in one go:
    // handingOver(), handle() for each, then handedOverAll() once nothing
    // more is waiting, so a client that gathers a run of them can act at the
    // end of the run without another turn of the event loop.
    virtual void handingOver() {}
    virtual void handedOverAll() {}
    // The tap could not be made, so no key is being taken.
    virtual void tapDidFail(EventTapError error) {}

    // Lets the tap's queued hand-overs see whether the delegate still exists.
    std::weak_ptr<void> lifetime() const { return m_lifetime; }

private:
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

// Decoding of the keys a source reports, on the source's thread.
namespace TapDecoding {
// The system key table: key type to media key.
std::optional<MediaKey> systemKey(int keyType);
// The extended key table: 144 and 113 (F15) brightness up, 145 and 107
// (F14) brightness down.
std::optional<MediaKey> extendedKey(int keyCode);
// A media key's data word: key type in bits 16-31, state byte 0x0A down /
// 0x0B up, bit 0 set on auto-repeat. decode() reads one back.
qint64 dataWord(int keyType, bool pressed, bool repeat);
KeyEvent decode(qint64 data1);
// The event of a media key a source reported; its keyFlags are the low half
// of the key's data word.
KeyEvent mediaKeyEvent(int keyType, bool pressed, bool repeat);
// The event of an extended key: no flags, never a repeat.
KeyEvent extendedKeyEvent(int keyCode, bool pressed);
// Media keys always; key down and up with extended support.
quint64 eventMask(bool extendedKeyboardSupport);
} // namespace TapDecoding

class PresslaneInternals;

// Intercepts the media keys in keysToWatch, swallows them (both transitions,
// whatever the mode) and reports the transitions the mode asks for to the
// delegate on the main thread. Made, started once, stopped, dropped; the
// keys it watches may change while it runs.
class Presslane {
public:
    Presslane(PresslaneDelegate *delegate, KeyPressMode keyPressMode, MediaKey keysToWatch,
              bool extendedKeyboardSupport, KeySource::Factory sourceFactory = KeySource::systemFactory());
    ~Presslane();
    Presslane(const Presslane &) = delete;
    Presslane &operator=(const Presslane &) = delete;

    // Starts taking keys. A failure is printed and told to the delegate.
    void start();
    // Gives the keys back; hand-overs already queued are still delivered.
    void stop();
    // Watches keys from now on. A running tap keeps its source: it takes
    // only the keys that came and gives back only the ones that left. A
    // refused change is printed and told to the delegate as a failed start
    // is, and the tap goes on with the keys it had.
    void changeKeysToWatch(MediaKey keys);
    // Started, not stopped, and its source took the keys.
    bool isRunning() const;

    KeyPressMode keyPressMode() const { return m_keyPressMode; }
    MediaKey keysToWatch() const { return m_keysToWatch; }
    bool interceptMediaKeys() const { return m_interceptMediaKeys; }

private:
    void reportFailure(EventTapError error);

    PresslaneDelegate *m_delegate;
    std::weak_ptr<void> m_delegateLifetime;
    std::unique_ptr<PresslaneInternals> m_internals;
    const KeyPressMode m_keyPressMode;
    MediaKey m_keysToWatch;
    bool m_interceptMediaKeys = false;
};

} // namespace orvane
