#pragma once

#include "Loggable/Loggable.h"
#include "Platform/KeySource/DesktopKeyHandover.h"
#include "Platform/KeySource/MediaKeySource.h"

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
class X11KeySource final : public MediaKeySource, public Loggable<X11KeySource> {
public:
    explicit X11KeySource(DesktopKeyHandover *handover = nullptr);
    ~X11KeySource() override;

    bool start(const MediaKeyWatch &watch, Callback callback) override;
    // Grabs and ungrabs on the running connection; the thread goes on reading.
    bool changeWatch(const MediaKeyWatch &watch) override;
    void stop() override;

    // The X keysyms of a media key (XF86 keysyms), and of the function key
    // that stands for it (F14, F15).
    static std::vector<quint32> keysymsOf(MediaKey key);
    static std::vector<quint32> functionKeysymsOf(MediaKey key);

    // X modifier state to our modifiers, given which ModN masks hold Alt and
    // Super.
    static KeyModifiers modifiers(quint16 state, quint16 altMask, quint16 superMask);

private:
    struct Running;
    std::shared_ptr<Running> m_running;
    DesktopKeyHandover *m_handover;
    MediaKey m_handedOver; // the keys the desktop was asked for
};

} // namespace orvane
