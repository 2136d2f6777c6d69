#pragma once

#include "Platform/KeySource/MediaKeySource.h"

#include <atomic>
#include <memory>
#include <optional>

namespace orvane {

// Which transitions of a watched key are reported; both are swallowed.
enum class KeyPressMode {
    keyDown,
    keyUp,
    keyDownAndUp
};

// The client of the tap. Called on the main thread only.
class PresslaneDelegate {
public:
    virtual ~PresslaneDelegate() = default;
    virtual void handle(const MediaKeySource::Event &event) = 0;
    // The key events that waited for the main thread come in one go:
    // handingOver(), handle() for each, then handedOverAll() once nothing
    // more is waiting, so a client that gathers a run of them can act at the
    // end of the run without another turn of the event loop.
    virtual void handingOver() {}
    virtual void handedOverAll() {}
    // The source would not take the keys, so no key is being taken.
    virtual void tapDidFail() {}

    // Lets the tap's queued hand-overs see whether the delegate still exists.
    std::weak_ptr<void> lifetime() const { return m_lifetime; }

private:
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

class PresslaneInternals;

// Intercepts the media keys in keysToWatch, swallows them (both transitions,
// whatever the mode) and reports the transitions the mode asks for to the
// delegate on the main thread. With extended keyboard support it also takes
// the function keys that stand for the display brightness keys. Made,
// started once, stopped, dropped; the keys it watches may change while it
// runs.
class Presslane {
public:
    Presslane(PresslaneDelegate *delegate, KeyPressMode keyPressMode, MediaKey keysToWatch,
              bool extendedKeyboardSupport, MediaKeySource::Factory sourceFactory);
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

    // What a refused source is reported as, on standard output and to the
    // delegate's log.
    static QString failureText();

private:
    void reportFailure();

    PresslaneDelegate *m_delegate;
    std::weak_ptr<void> m_delegateLifetime;
    std::unique_ptr<PresslaneInternals> m_internals;
    const KeyPressMode m_keyPressMode;
    MediaKey m_keysToWatch;
};

} // namespace orvane
