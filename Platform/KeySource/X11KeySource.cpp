#include "Platform/KeySource/X11KeySource.h"

#include "Platform/Xcb/Xcb.h"
#include "Platform/Xcb/XcbKeys.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>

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
        {0x1008FF13, false, 0}, // XF86AudioRaiseVolume: sound up
        {0x1008FF11, false, 1}, // XF86AudioLowerVolume: sound down
        {0x1008FF02, false, 2}, // XF86MonBrightnessUp
        {0x1008FF03, false, 3}, // XF86MonBrightnessDown
        {0x1008FF12, false, 7}, // XF86AudioMute
        {0x1008FF14, false, 16}, // XF86AudioPlay
        {0x1008FF31, false, 16}, // XF86AudioPause: the same play/pause key
        {0x1008FF17, false, 17}, // XF86AudioNext
        {0x1008FF16, false, 18}, // XF86AudioPrev
        {0x1008FF97, false, 19}, // XF86AudioForward
        {0x1008FF3E, false, 20}, // XF86AudioRewind
        {0x1008FF05, false, 21}, // XF86KbdBrightnessUp: illumination up
        {0x1008FF06, false, 22}, // XF86KbdBrightnessDown: illumination down
        {0xFFCB, true, 107}, // F14
        {0xFFCC, true, 113}, // F15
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

// Which ModN masks hold Alt, Super and Num Lock on this keyboard; the usual
// ones for Alt and Super when no key sets them.
ModifierMasks readModifierMasks(xcb_connection_t *c, xcb_key_symbols_t *syms)
{
    ModifierMasks masks;
    const auto read = XcbKeys::readModifierMasks(c, syms);
    if (!read)
        return masks;
    if (read->alt)
        masks.alt = read->alt;
    if (read->super)
        masks.super = read->super;
    masks.numLock = read->numLock;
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

using KeyMap = std::map<xcb_keycode_t, GrabbedKey>;

// The keycodes that type the watch's keys, on this keyboard's mapping now.
std::optional<KeyMap> keycodesOf(xcb_connection_t *c, const KeyWatch &watch)
{
    xcb_key_symbols_t *syms = xcb_key_symbols_alloc(c);
    if (!syms)
        return std::nullopt;
    KeyMap keys;
    auto addKeys = [&](bool extended, int code) {
        for (quint32 keysym : keysymsFor(extended, code)) {
            xcb_keycode_t *codes = xcb_key_symbols_get_keycode(syms, keysym);
            for (xcb_keycode_t *k = codes; k && *k != XCB_NO_SYMBOL; ++k)
                keys.emplace(*k, GrabbedKey{extended, code});
            std::free(codes);
        }
    };
    if (watch.eventMask & TapMask::mediaKeys)
        for (int type : watch.systemKeyTypes)
            addKeys(false, type);
    if (watch.eventMask & (TapMask::keyDown | TapMask::keyUp))
        for (int code : watch.extendedKeyCodes)
            addKeys(true, code);
    xcb_key_symbols_free(syms);
    return keys;
}

} // namespace

struct X11KeySource::Running {
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;
    XcbKeys::KeyEventThread reader;
    Callback callback;
    ModifierMasks masks;
    std::set<quint16> modifierSets; // every key is grabbed under each
    // The reading thread looks keys up while a change of watch edits them.
    std::mutex mutex;
    KeyMap keys;
    std::set<xcb_keycode_t> held; // keys down now, to tell repeats apart

    ~Running()
    {
        reader.stop();
        if (connection)
            xcb_disconnect(connection); // the server drops our grabs with the connection
    }

    // Grabs every key under every modifier set; false when the server
    // refused any, each refusal logged unless quiet. What was taken stays
    // taken (grabbing it again is harmless).
    bool grab(const KeyMap &toGrab, bool quiet = false)
    {
        struct Grab {
            xcb_keycode_t keycode;
            quint16 modifiers;
            xcb_void_cookie_t cookie;
        };
        std::vector<Grab> grabs;
        for (const auto &[keycode, key] : toGrab)
            for (quint16 mods : modifierSets)
                grabs.push_back(
                    {keycode, mods,
                     xcb_grab_key_checked(connection, 0, root, mods, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)});
        // One line per key and error, with the modifier sets it was refused under.
        std::map<std::pair<xcb_keycode_t, QString>, QStringList> refusals;
        for (const Grab &grab : grabs)
            if (const auto error = Xcb::check(connection, grab.cookie))
                refusals[{grab.keycode, Xcb::errorName(*error)}] << QStringLiteral("0x%1").arg(grab.modifiers, 0, 16);
        for (const auto &[key, modifiers] : quiet ? decltype(refusals){} : refusals) {
            const GrabbedKey &grabbed = toGrab.at(key.first);
            X11KeySource::logger().error(
                QStringLiteral("The X server refused to grab keycode %1 (%2 %3) with modifiers %4: %5")
                    .arg(key.first)
                    .arg(grabbed.extended ? QStringLiteral("key code") : QStringLiteral("media key type"))
                    .arg(grabbed.code)
                    .arg(modifiers.join(QStringLiteral(", ")), key.second));
        }
        return refusals.empty();
    }

    // The desktop's daemon lets go of keys a moment after its settings
    // changed (it hears of the change over D-Bus): while it was just told,
    // a refusal is tried again for up to two seconds (a loaded machine).
    bool grabAfterHandover(const KeyMap &toGrab, bool told)
    {
        using namespace std::chrono_literals;
        for (int attempt = 0; told && attempt < 80; ++attempt) {
            if (grab(toGrab, true)) {
                X11KeySource::logger().notice(
                    QStringLiteral("Took the media keys the desktop let go of (after %1 ms)").arg(attempt * 25));
                return true;
            }
            std::this_thread::sleep_for(25ms);
        }
        return grab(toGrab);
    }

    // Waits until the server has done what was sent so far.
    void sync() { std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)); }

    // Lets go of every key and waits until the server has done so.
    void ungrabAll()
    {
        ungrab(keys);
        sync();
    }

    // Ungrabbing a combination we never got is harmless: the server only
    // drops this client's own grabs.
    void ungrab(const KeyMap &toUngrab)
    {
        for (const auto &[keycode, key] : toUngrab)
            for (quint16 mods : modifierSets)
                xcb_ungrab_key(connection, keycode, root, mods);
    }

    void handle(xcb_keycode_t keycode, quint16 state, bool pressed)
    {
        std::unique_lock lock(mutex);
        auto it = keys.find(keycode);
        if (it == keys.end())
            return;
        bool repeat = false;
        if (pressed) {
            repeat = !held.insert(keycode).second;
        } else {
            held.erase(keycode);
        }
        using Kind = KeySourceEvent::Kind;
        const KeySourceEvent event{it->second.extended ? Kind::ordinaryKey : Kind::mediaKey, it->second.code, pressed,
                                   repeat, X11KeySource::modifierFlags(state, masks.alt, masks.super)};
        lock.unlock();
        // The grab already took the key; the verdict has nothing left to decide.
        (void)callback(event);
    }
};

namespace {
std::vector<int> mediaKeyTypes(const KeyWatch &watch)
{
    return (watch.eventMask & TapMask::mediaKeys) ? watch.systemKeyTypes : std::vector<int>{};
}

std::vector<int> without(const std::vector<int> &from, const std::vector<int> &these)
{
    std::vector<int> out;
    for (int v : from)
        if (std::find(these.begin(), these.end(), v) == these.end())
            out.push_back(v);
    return out;
}
} // namespace

X11KeySource::X11KeySource(DesktopKeyHandover *handover) : m_handover(handover) {}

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
    run->root = screens.data->root;

    std::optional<KeyMap> keys = keycodesOf(run->connection, watch);
    xcb_key_symbols_t *syms = keys ? xcb_key_symbols_alloc(run->connection) : nullptr;
    if (!syms) {
        logger().error(QStringLiteral("Reading the X keyboard's key symbols failed"));
        return KeySourceFailure::refused;
    }
    run->masks = readModifierMasks(run->connection, syms);
    xcb_key_symbols_free(syms);
    run->modifierSets = grabModifierSets(run->masks);
    run->keys = std::move(*keys);
    const std::vector<int> types = mediaKeyTypes(watch);
    const bool told = m_handover && m_handover->release(types);
    if (!run->grabAfterHandover(run->keys, told)) {
        run.reset(); // closing the connection gives back what was taken
        if (m_handover)
            m_handover->giveBack(types);
        return KeySourceFailure::refused;
    }
    m_handedOver = types;

    // A held key: press, repeats, one release.
    XcbKeys::useDetectableAutoRepeat(run->connection);
    xcb_flush(run->connection);

    Running *reading = run.get();
    if (!run->reader.start(
            run->connection, QStringLiteral("Presslane Runloop"),
            [reading](quint8 keycode, quint16 state, bool pressed) { reading->handle(keycode, state, pressed); })) {
        logger().error(
            QStringLiteral("Starting the key thread failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return KeySourceFailure::noEventThread;
    }
    m_running = std::move(run);
    return std::nullopt;
}

std::optional<KeySourceFailure> X11KeySource::changeWatch(const KeyWatch &watch)
{
    if (!m_running)
        return KeySourceFailure::refused;
    Running &run = *m_running;
    const std::optional<KeyMap> wanted = keycodesOf(run.connection, watch);
    if (!wanted) {
        logger().error(QStringLiteral("Reading the X keyboard's key symbols failed"));
        return KeySourceFailure::refused;
    }
    KeyMap came, left;
    {
        std::lock_guard lock(run.mutex);
        for (const auto &[keycode, key] : *wanted)
            if (!run.keys.count(keycode))
                came.emplace(keycode, key);
        for (const auto &[keycode, key] : run.keys)
            if (!wanted->count(keycode))
                left.emplace(keycode, key);
        // Known before they are grabbed, so no first press is dropped.
        run.keys.insert(came.begin(), came.end());
    }
    const std::vector<int> types = mediaKeyTypes(watch);
    const bool told = m_handover && m_handover->release(without(types, m_handedOver));
    // All or nothing: a refused change gives back what it took and keeps
    // what it would have let go.
    const bool taken = run.grabAfterHandover(came, told);
    const KeyMap &dropped = taken ? left : came;
    run.ungrab(dropped);
    xcb_flush(run.connection);
    {
        std::lock_guard lock(run.mutex);
        for (const auto &[keycode, key] : dropped) {
            run.keys.erase(keycode);
            run.held.erase(keycode);
        }
    }
    if (m_handover) {
        // Once the server has let go of them, the daemon's grabs succeed.
        run.sync();
        const std::vector<int> kept = taken ? types : m_handedOver;
        m_handover->giveBack(without(taken ? m_handedOver : types, kept), kept);
        m_handedOver = kept;
    }
    // The round trips above may have read key events off the socket into
    // xcb's queue, where the reading thread's poll() does not see them.
    run.reader.wake();
    if (!taken)
        return KeySourceFailure::refused;
    return std::nullopt;
}

void X11KeySource::stop()
{
    if (auto run = std::exchange(m_running, {})) {
        run->reader.stop(); // never called from the callback, so never from the thread itself
        if (m_handover)
            run->ungrabAll();
    }
    if (m_handover && !m_handedOver.empty())
        m_handover->giveBack(std::exchange(m_handedOver, {}));
}

KeySource::Factory KeySource::systemFactory()
{
    return [] { return std::make_unique<X11KeySource>(&DesktopKeyHandover::system()); };
}

} // namespace orvane
