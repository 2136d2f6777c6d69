#include "Platform/KeySource/X11KeySource.h"

#include "Platform/Xcb/Xcb.h"

#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
// xkb.h names a struct member "explicit", which C++ reserves.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

namespace orvane {

namespace {

struct KeysymEntry {
    quint32 keysym;
    bool extended;
    int code; // key type, or extended key code
};

// XF86 keysyms onto the tap's system key types; F14/F15 onto the extended
// key codes 107 and 113.
const std::vector<KeysymEntry> &keysymTable()
{
    static const std::vector<KeysymEntry> table = {
        {0x1008FF13, false, 0},   // XF86AudioRaiseVolume: sound up
        {0x1008FF11, false, 1},   // XF86AudioLowerVolume: sound down
        {0x1008FF02, false, 2},   // XF86MonBrightnessUp
        {0x1008FF03, false, 3},   // XF86MonBrightnessDown
        {0x1008FF12, false, 7},   // XF86AudioMute
        {0x1008FF14, false, 16},  // XF86AudioPlay
        {0x1008FF31, false, 16},  // XF86AudioPause: the same play/pause key
        {0x1008FF17, false, 17},  // XF86AudioNext
        {0x1008FF16, false, 18},  // XF86AudioPrev
        {0x1008FF97, false, 19},  // XF86AudioForward
        {0x1008FF3E, false, 20},  // XF86AudioRewind
        {0x1008FF05, false, 21},  // XF86KbdBrightnessUp: illumination up
        {0x1008FF06, false, 22},  // XF86KbdBrightnessDown: illumination down
        {0xFFCB, true, 107},      // F14
        {0xFFCC, true, 113},      // F15
    };
    return table;
}

std::vector<quint32> keysymsFor(bool extended, int code)
{
    std::vector<quint32> out;
    for (const auto &e : keysymTable())
        if (e.extended == extended && e.code == code)
            out.push_back(e.keysym);
    return out;
}

struct GrabbedKey {
    bool extended;
    int code;
};

struct ModifierMasks {
    quint16 alt = XCB_MOD_MASK_1;
    quint16 super = XCB_MOD_MASK_4;
    quint16 numLock = XCB_MOD_MASK_2;
};

// Which ModN masks hold Alt, Super and Num Lock on this keyboard.
ModifierMasks readModifierMasks(xcb_connection_t *c, xcb_key_symbols_t *syms)
{
    ModifierMasks masks;
    auto cookie = xcb_get_modifier_mapping(c);
    xcb_get_modifier_mapping_reply_t *reply = xcb_get_modifier_mapping_reply(c, cookie, nullptr);
    if (!reply)
        return masks;
    const int perMod = reply->keycodes_per_modifier;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply);
    auto maskHolding = [&](std::initializer_list<quint32> keysyms) -> quint16 {
        for (int mod = 3; mod < 8; ++mod) { // Mod1..Mod5
            for (int i = 0; i < perMod; ++i) {
                const xcb_keycode_t code = codes[mod * perMod + i];
                if (code == 0)
                    continue;
                for (int col = 0; col < 4; ++col) {
                    const xcb_keysym_t sym = xcb_key_symbols_get_keysym(syms, code, col);
                    for (quint32 want : keysyms)
                        if (sym == want)
                            return quint16(1 << mod);
                }
            }
        }
        return 0;
    };
    if (quint16 m = maskHolding({0xFFE9, 0xFFEA, 0xFFE7, 0xFFE8})) // Alt_L, Alt_R, Meta_L, Meta_R
        masks.alt = m;
    if (quint16 m = maskHolding({0xFFEB, 0xFFEC})) // Super_L, Super_R
        masks.super = m;
    masks.numLock = maskHolding({0xFF7F}); // Num_Lock
    std::free(reply);
    return masks;
}

// Every combination of the four modifiers the tap reports, each with the
// lock keys on and off.
std::set<quint16> grabModifierSets(const ModifierMasks &m)
{
    const quint16 mods[] = {XCB_MOD_MASK_SHIFT, XCB_MOD_MASK_CONTROL, m.alt, m.super};
    const quint16 locks[] = {0, XCB_MOD_MASK_LOCK, m.numLock, quint16(XCB_MOD_MASK_LOCK | m.numLock)};
    std::set<quint16> sets;
    for (int bits = 0; bits < 16; ++bits) {
        quint16 set = 0;
        for (int i = 0; i < 4; ++i)
            if (bits & (1 << i))
                set |= mods[i];
        for (quint16 lock : locks)
            sets.insert(set | lock);
    }
    return sets;
}

} // namespace

struct X11KeySource::Running {
    xcb_connection_t *connection = nullptr;
    int wakeFd = -1;
    QThread *thread = nullptr;
    Callback callback;
    std::map<xcb_keycode_t, GrabbedKey> keys;
    std::set<xcb_keycode_t> held; // keys down now, to tell repeats apart
    ModifierMasks masks;

    ~Running()
    {
        if (connection)
            xcb_disconnect(connection); // the server drops our grabs with the connection
        if (wakeFd >= 0)
            ::close(wakeFd);
    }

    void handle(const xcb_key_press_event_t *ev, bool pressed)
    {
        auto it = keys.find(ev->detail);
        if (it == keys.end())
            return;
        bool repeat = false;
        if (pressed) {
            repeat = !held.insert(ev->detail).second;
        } else {
            held.erase(ev->detail);
        }
        TapEvent tap;
        tap.modifierFlags = X11KeySource::modifierFlags(ev->state, masks.alt, masks.super);
        if (it->second.extended) {
            tap.type = pressed ? TapEvent::keyDown : TapEvent::keyUp;
            tap.keyCode = it->second.code;
        } else {
            tap.type = TapEvent::systemDefined;
            tap.subtype = TapEvent::auxControlButtons;
            tap.data1 = TapEvent::mediaKeyData(it->second.code, pressed, repeat);
        }
        // The grab already took the key; the verdict has nothing left to decide.
        (void)callback(tap);
    }

    void run()
    {
        const int xfd = xcb_get_file_descriptor(connection);
        for (;;) {
            pollfd fds[2] = {{xfd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0)
                continue;
            if (fds[1].revents)
                return;
            while (xcb_generic_event_t *ev = xcb_poll_for_event(connection)) {
                const quint8 type = ev->response_type & 0x7F;
                if (type == XCB_KEY_PRESS)
                    handle(reinterpret_cast<xcb_key_press_event_t *>(ev), true);
                else if (type == XCB_KEY_RELEASE)
                    handle(reinterpret_cast<xcb_key_press_event_t *>(ev), false);
                std::free(ev);
            }
            if (xcb_connection_has_error(connection))
                return;
        }
    }
};

X11KeySource::X11KeySource() = default;

X11KeySource::~X11KeySource()
{
    stop();
}

std::vector<quint32> X11KeySource::keysymsForKeyType(int keyType)
{
    return keysymsFor(false, keyType);
}

std::vector<quint32> X11KeySource::keysymsForExtendedCode(int keyCode)
{
    return keysymsFor(true, keyCode);
}

quint64 X11KeySource::modifierFlags(quint16 state, quint16 altMask, quint16 superMask)
{
    quint64 flags = 0;
    if (state & XCB_MOD_MASK_SHIFT)
        flags |= TapModifier::shift;
    if (state & XCB_MOD_MASK_LOCK)
        flags |= TapModifier::capsLock;
    if (state & XCB_MOD_MASK_CONTROL)
        flags |= TapModifier::control;
    if (altMask && (state & altMask))
        flags |= TapModifier::option;
    if (superMask && (state & superMask))
        flags |= TapModifier::command;
    return flags;
}

std::optional<KeySourceFailure> X11KeySource::start(const KeyWatch &watch, Callback callback)
{
    stop();
    auto run = std::make_shared<Running>();
    run->callback = std::move(callback);
    run->connection = xcb_connect(nullptr, nullptr);
    if (const int error = xcb_connection_has_error(run->connection)) {
        logger().error(QStringLiteral("No X server at DISPLAY \"%1\" to take the media keys from (xcb error %2)")
                           .arg(qEnvironmentVariable("DISPLAY"))
                           .arg(error));
        return KeySourceFailure::refused;
    }
    const xcb_setup_t *setup = xcb_get_setup(run->connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.rem) {
        logger().error(QStringLiteral("The X server has no screen to take the media keys on"));
        return KeySourceFailure::refused;
    }
    const xcb_window_t root = screens.data->root;

    xcb_key_symbols_t *syms = xcb_key_symbols_alloc(run->connection);
    if (!syms) {
        logger().error(QStringLiteral("Reading the X keyboard's key symbols failed"));
        return KeySourceFailure::refused;
    }
    run->masks = readModifierMasks(run->connection, syms);

    auto addKeys = [&](bool extended, int code) {
        for (quint32 keysym : keysymsFor(extended, code)) {
            xcb_keycode_t *codes = xcb_key_symbols_get_keycode(syms, keysym);
            for (xcb_keycode_t *k = codes; k && *k != XCB_NO_SYMBOL; ++k)
                run->keys.emplace(*k, GrabbedKey{extended, code});
            std::free(codes);
        }
    };
    if (watch.eventMask & eventMaskBit(TapEvent::systemDefined))
        for (int type : watch.systemKeyTypes)
            addKeys(false, type);
    if (watch.eventMask & (eventMaskBit(TapEvent::keyDown) | eventMaskBit(TapEvent::keyUp)))
        for (int code : watch.extendedKeyCodes)
            addKeys(true, code);
    xcb_key_symbols_free(syms);

    struct Grab {
        xcb_keycode_t keycode;
        quint16 modifiers;
        xcb_void_cookie_t cookie;
    };
    std::vector<Grab> grabs;
    const auto modifierSets = grabModifierSets(run->masks);
    for (const auto &[keycode, key] : run->keys)
        for (quint16 mods : modifierSets)
            grabs.push_back({keycode, mods, xcb_grab_key_checked(run->connection, 0, root, mods, keycode,
                                                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)});
    // One line per key and error, with the modifier sets it was refused under.
    std::map<std::pair<xcb_keycode_t, QString>, QStringList> refusals;
    for (const Grab &grab : grabs)
        if (const auto error = Xcb::check(run->connection, grab.cookie))
            refusals[{grab.keycode, Xcb::errorName(*error)}] << QStringLiteral("0x%1").arg(grab.modifiers, 0, 16);
    for (const auto &[key, modifiers] : refusals) {
        const GrabbedKey &grabbed = run->keys.at(key.first);
        logger().error(QStringLiteral("The X server refused to grab keycode %1 (%2 %3) with modifiers %4: %5")
                           .arg(key.first)
                           .arg(grabbed.extended ? QStringLiteral("key code") : QStringLiteral("media key type"))
                           .arg(grabbed.code)
                           .arg(modifiers.join(QStringLiteral(", ")), key.second));
    }
    if (!refusals.empty())
        return KeySourceFailure::refused; // closing the connection gives back what was taken

    // A held key: press, repeats, one release.
    auto xkbCookie = xcb_xkb_use_extension(run->connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION);
    if (auto *xkb = xcb_xkb_use_extension_reply(run->connection, xkbCookie, nullptr)) {
        if (xkb->supported) {
            const quint32 flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
            auto c = xcb_xkb_per_client_flags(run->connection, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0);
            std::free(xcb_xkb_per_client_flags_reply(run->connection, c, nullptr));
        }
        std::free(xkb);
    }
    xcb_flush(run->connection);

    run->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (run->wakeFd < 0) {
        logger().error(
            QStringLiteral("Making the key thread's wake-up failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return KeySourceFailure::noEventThread;
    }
    run->thread = QThread::create([run] { run->run(); });
    run->thread->setObjectName(QStringLiteral("Presslane Runloop"));
    run->thread->start();
    m_running = std::move(run);
    return std::nullopt;
}

void X11KeySource::stop()
{
    auto run = std::exchange(m_running, {});
    if (!run)
        return;
    const quint64 one = 1;
    (void)::write(run->wakeFd, &one, sizeof one);
    run->thread->wait(); // never called from the callback, so never from the thread itself
    delete run->thread;
    run->thread = nullptr;
}

KeySource::Factory KeySource::systemFactory()
{
    return [] { return std::make_unique<X11KeySource>(); };
}

} // namespace orvane
