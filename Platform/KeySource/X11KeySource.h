#pragma once

#include "Loggable/Loggable.h"
#include "Platform/KeySource/DesktopKeyHandover.h"
#include "Platform/KeySource/KeySource.h"

#include <memory>

namespace orvane {

// Media keys from the X server. Its own connection grabs exactly the keys of
// the watch, with every combination of Shift, Control, Alt and Super and with
// Caps Lock and Num Lock on or off, so a watched key is swallowed whatever
// the modifiers; any other key still reaches the focused window. Events are
// read on a thread named "Presslane Runloop". XKB's detectable auto-repeat
// turns a held key into press, repeats, one release. Every grab the server
// refuses is logged with its key, modifiers and the server's error.
//
// With a handover, the desktop's daemon is asked to let go of the media keys
// before they are grabbed, and gets each one back once it is let go (after
// the server dropped our grab, so that the daemon's own grab succeeds).
class X11KeySource final : public KeySource, public Loggable<X11KeySource> {
public:
    explicit X11KeySource(DesktopKeyHandover *handover = nullptr);
    ~X11KeySource() override;

    std::optional<KeySourceFailure> start(const KeyWatch &watch, Callback callback) override;
    // Grabs and ungrabs on the running connection; the thread goes on reading.
    std::optional<KeySourceFailure> changeWatch(const KeyWatch &watch) override;
    void stop() override;

    // The X keysyms that stand for a media key type, and for an extended key
    // code (F14, F15).
    static std::vector<quint32> keysymsForKeyType(int keyType);
    static std::vector<quint32> keysymsForExtendedCode(int keyCode);

    // X modifier state to the tap's flag bits, given which ModN masks hold
    // Alt and Super.
    static quint64 modifierFlags(quint16 state, quint16 altMask, quint16 superMask);

private:
    struct Running;
    std::shared_ptr<Running> m_running;
    DesktopKeyHandover *m_handover;
    std::vector<int> m_handedOver; // the media key types the desktop was asked for
};

} // namespace orvane
