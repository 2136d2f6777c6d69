#pragma once

#include <QString>
#include <QtGlobal>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

class QThread;

namespace orvane::XcbKeys {

// The server's modifier map: eight rows (Shift, Lock, Control, Mod1 to Mod5)
// of keycodesPerModifier keycodes each, 0 for an empty slot.
struct ModifierMap {
    int keycodesPerModifier = 0;
    std::vector<quint8> keycodes;
};

// Which ModN masks hold Alt, Super and Num Lock; 0 for one that no key sets.
struct ModifierMasks {
    quint16 alt = 0;
    quint16 super = 0;
    quint16 numLock = 0;
    bool operator==(const ModifierMasks &) const = default;
};

using KeycodesOf = std::function<std::vector<quint8>(quint32 keysym)>;

// The Mod1 to Mod5 mask set by a key that types one of keysyms, the earlier
// keysyms first; 0 when none is on a modifier.
quint16 maskHolding(const ModifierMap &map, const KeycodesOf &keycodesOf, std::initializer_list<quint32> keysyms);
// Alt (Alt_L, Alt_R, then Meta_L, Meta_R), Super and Num Lock.
ModifierMasks modifierMasks(const ModifierMap &map, const KeycodesOf &keycodesOf);
// The same, asked of the server; none when it does not answer.
std::optional<ModifierMasks> readModifierMasks(xcb_connection_t *connection, xcb_key_symbols_t *syms);

// XKB's detectable auto-repeat: a held key gives presses and one release,
// with no release in between. False when the server has no XKB.
bool useDetectableAutoRepeat(xcb_connection_t *connection);

// Reads one connection's key presses and releases on a thread of its own
// until stopped. onKey runs on that thread.
class KeyEventThread {
public:
    using KeyFn = std::function<void(quint8 keycode, quint16 state, bool pressed)>;

    KeyEventThread() = default;
    ~KeyEventThread();
    KeyEventThread(const KeyEventThread &) = delete;
    KeyEventThread &operator=(const KeyEventThread &) = delete;

    // False, with nothing running, when the thread could not be set up.
    bool start(xcb_connection_t *connection, const QString &threadName, KeyFn onKey);
    // Wakes the thread and waits for its end; never from the thread itself.
    void stop();
    // Has the thread look at the connection's event queue again. Another
    // thread's round trip on the connection may read key events off the
    // socket into that queue, and poll() does not wake for those.
    void wake();

private:
    void run();
    void signal();

    xcb_connection_t *m_connection = nullptr;
    KeyFn m_onKey;
    int m_wakeFd = -1;
    std::atomic<bool> m_stopping{false};
    QThread *m_thread = nullptr;
};

} // namespace orvane::XcbKeys
