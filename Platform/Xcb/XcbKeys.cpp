/*
 * Finds which modifier bits the keyboard uses for Alt, Super and Num Lock, and delivers key events
 * from a connection on a separate thread. The masks come from matching the keycodes of a keysym
 * against the rows of the modifier map. The thread sleeps in poll() on two descriptors, the X
 * socket and an eventfd, and stop() and wake() both write to the latter to rouse it.
 */
#include "Platform/Xcb/XcbKeys.h"

#include <QThread>

// xkb.h names a struct member "explicit", which C++ reserves.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdlib>

namespace orvane::XcbKeys {

namespace {
constexpr int firstModRow = 3; // Mod1; the rows before are Shift, Lock, Control
constexpr int rows = 8;
} // namespace

quint16 maskHolding(const ModifierMap &map, const KeycodesOf &keycodesOf, std::initializer_list<quint32> keysyms)
{
    const int perRow = map.keycodesPerModifier;
    // The loops index all eight rows, so a shorter map would be read past its end.
    if (perRow <= 0 || map.keycodes.size() < size_t(rows * perRow))
        return 0;
    // The order of keysyms outranks the order of rows. With two slots per row, a keycode in slot 6
    // is in row 3 and gives 1 << 3 = 8.
    for (quint32 keysym : keysyms)
        for (quint8 code : keycodesOf(keysym))
            for (int row = firstModRow; row < rows; ++row)
                for (int i = 0; i < perRow; ++i)
                    if (code != 0 && map.keycodes[row * perRow + i] == code)
                        return quint16(1 << row);
    return 0;
}

ModifierMasks modifierMasks(const ModifierMap &map, const KeycodesOf &keycodesOf)
{
    ModifierMasks masks;
    masks.alt = maskHolding(map, keycodesOf, {0xFFE9, 0xFFEA, 0xFFE7, 0xFFE8}); // Alt_L, Alt_R, Meta_L, Meta_R
    masks.super = maskHolding(map, keycodesOf, {0xFFEB, 0xFFEC}); // Super_L, Super_R
    masks.numLock = maskHolding(map, keycodesOf, {0xFF7F}); // Num_Lock
    return masks;
}

std::optional<ModifierMasks> readModifierMasks(xcb_connection_t *c, xcb_key_symbols_t *syms)
{
    auto *reply = xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
    if (!reply)
        return std::nullopt;
    ModifierMap map;
    map.keycodesPerModifier = reply->keycodes_per_modifier;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply);
    map.keycodes.assign(codes, codes + xcb_get_modifier_mapping_keycodes_length(reply));
    // The keycodes lie inside the reply, so they are copied before it is freed.
    std::free(reply);
    const auto keycodesOf = [syms](quint32 keysym) {
        std::vector<quint8> out;
        xcb_keycode_t *found = xcb_key_symbols_get_keycode(syms, keysym);
        // The list ends with XCB_NO_SYMBOL and is null when no key has the keysym, which gives an
        // empty result.
        for (xcb_keycode_t *k = found; k && *k != XCB_NO_SYMBOL; ++k)
            out.push_back(*k);
        std::free(found);
        return out;
    };
    return modifierMasks(map, keycodesOf);
}

bool useDetectableAutoRepeat(xcb_connection_t *c)
{
    // XKB expects this handshake before a client's other XKB requests, so it comes ahead of the
    // flag.
    auto *reply
        = xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr);
    const bool xkb = reply && reply->supported;
    std::free(reply);
    if (!xkb)
        return false;
    const quint32 flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    std::free(xcb_xkb_per_client_flags_reply(c, xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0),
                                             nullptr));
    return true;
}

KeyEventThread::~KeyEventThread()
{
    stop();
}

bool KeyEventThread::start(xcb_connection_t *connection, const QString &threadName, KeyFn onKey)
{
    // Ends an earlier run first, so its thread and descriptor are not lost when the members are
    // overwritten.
    stop();
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0)
        return false;
    m_connection = connection;
    m_onKey = std::move(onKey);
    m_thread = QThread::create([this] { run(); });
    m_thread->setObjectName(threadName);
    m_thread->start();
    return true;
}

void KeyEventThread::stop()
{
    if (m_thread) {
        // Set before the signal, so the thread finds it true when it wakes. It is cleared only
        // after the thread has ended, which lets start() be used again.
        m_stopping = true;
        signal();
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
        m_stopping = false;
    }
    // By now no thread polls the descriptor, so it can be closed.
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
    m_wakeFd = -1;
}

void KeyEventThread::wake()
{
    if (m_thread)
        signal();
}

void KeyEventThread::signal()
{
    const quint64 one = 1;
    (void)::write(m_wakeFd, &one, sizeof one);
}

void KeyEventThread::run()
{
    const int xfd = xcb_get_file_descriptor(m_connection);
    for (;;) {
        pollfd fds[2] = {{xfd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents) {
            // Reading resets the counter, or poll() would return at once for ever. Several signals
            // may merge into one wake-up.
            quint64 count;
            (void)::read(m_wakeFd, &count, sizeof count);
            if (m_stopping)
                return;
        }
        // Runs after either descriptor wakes the thread and empties the queue, since poll() sees
        // only the socket and not events xcb has already read.
        while (xcb_generic_event_t *ev = xcb_poll_for_event(m_connection)) {
            // The top bit marks events sent by another client with SendEvent; without the mask
            // those would match neither type.
            const quint8 type = ev->response_type & 0x7F;
            if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
                // Press and release events share one layout, so one cast serves both.
                const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(ev);
                m_onKey(key->detail, key->state, type == XCB_KEY_PRESS);
            }
            std::free(ev);
        }
        if (xcb_connection_has_error(m_connection))
            return;
    }
}

} // namespace orvane::XcbKeys
