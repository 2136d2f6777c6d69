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

// A key to grab: the media key it reports, and whether it is the function
// key that stands for it.
struct GrabbedKey {
    MediaKey key;
    bool functionKey = false;
};

struct KeysymEntry {
    quint32 keysym;
    GrabbedKey key;
};

const std::vector<KeysymEntry> &keysymTable()
{
    static const std::vector<KeysymEntry> table = {
        {0x1008FF13, {MediaKey::volumeUp}}, // XF86AudioRaiseVolume
        {0x1008FF11, {MediaKey::volumeDown}}, // XF86AudioLowerVolume
        {0x1008FF02, {MediaKey::brightnessUp}}, // XF86MonBrightnessUp
        {0x1008FF03, {MediaKey::brightnessDown}}, // XF86MonBrightnessDown
        {0x1008FF12, {MediaKey::mute}}, // XF86AudioMute
        {0x1008FF14, {MediaKey::playPause}}, // XF86AudioPlay
        {0x1008FF31, {MediaKey::playPause}}, // XF86AudioPause: the same play/pause key
        {0x1008FF17, {MediaKey::next}}, // XF86AudioNext
        {0x1008FF16, {MediaKey::previous}}, // XF86AudioPrev
        {0x1008FF97, {MediaKey::fastForward}}, // XF86AudioForward
        {0x1008FF3E, {MediaKey::rewind}}, // XF86AudioRewind
        {0x1008FF05, {MediaKey::keyboardBrightnessUp}}, // XF86KbdBrightnessUp
        {0x1008FF06, {MediaKey::keyboardBrightnessDown}}, // XF86KbdBrightnessDown
        {0xFFCB, {MediaKey::brightnessDown, true}}, // F14
        {0xFFCC, {MediaKey::brightnessUp, true}}, // F15
    };
    return table;
}

std::vector<quint32> keysymsFor(MediaKey key, bool functionKey)
{
    std::vector<quint32> out;
    for (const auto &e : keysymTable())
        if (e.key.functionKey == functionKey && e.key.key == key)
            out.push_back(e.keysym);
    return out;
}

// "mute", or "F14 for brightnessDown", for the log.
QString nameOf(const GrabbedKey &grabbed)
{
    QString name;
    for (const auto &[key, keyName] : MediaKey::members())
        if (key == grabbed.key)
            name = QString::fromLatin1(keyName);
    if (!grabbed.functionKey)
        return name;
    return QStringLiteral("F%1 for %2").arg(grabbed.key == MediaKey::brightnessDown ? 14 : 15).arg(name);
}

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

// Every combination of the four modifiers a key event reports, each with the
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
std::optional<KeyMap> keycodesOf(xcb_connection_t *c, const MediaKeyWatch &watch)
{
    xcb_key_symbols_t *syms = xcb_key_symbols_alloc(c);
    if (!syms)
        return std::nullopt;
    KeyMap keys;
    for (const auto &e : keysymTable()) {
        if (!watch.keys.contains(e.key.key) || (e.key.functionKey && !watch.functionKeys))
            continue;
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(syms, e.keysym);
        for (xcb_keycode_t *k = codes; k && *k != XCB_NO_SYMBOL; ++k)
            keys.emplace(*k, e.key);
        std::free(codes);
    }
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
                QStringLiteral("The X server refused to grab keycode %1 (%2) with modifiers %3: %4")
                    .arg(key.first)
                    .arg(nameOf(grabbed), modifiers.join(QStringLiteral(", ")), key.second));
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
        const MediaKeySource::Event event{it->second.key, pressed, repeat,
                                          X11KeySource::modifiers(state, masks.alt, masks.super)};
        lock.unlock();
        callback(event);
    }
};

X11KeySource::X11KeySource(DesktopKeyHandover *handover) : m_handover(handover) {}

X11KeySource::~X11KeySource()
{
    stop();
}

std::vector<quint32> X11KeySource::keysymsOf(MediaKey key)
{
    return keysymsFor(key, false);
}

std::vector<quint32> X11KeySource::functionKeysymsOf(MediaKey key)
{
    return keysymsFor(key, true);
}

KeyModifiers X11KeySource::modifiers(quint16 state, quint16 altMask, quint16 superMask)
{
    KeyModifiers held;
    if (state & XCB_MOD_MASK_SHIFT)
        held.rawValue |= KeyModifiers::shift;
    if (state & XCB_MOD_MASK_CONTROL)
        held.rawValue |= KeyModifiers::control;
    if (altMask && (state & altMask))
        held.rawValue |= KeyModifiers::alt;
    if (superMask && (state & superMask))
        held.rawValue |= KeyModifiers::super;
    return held;
}

bool X11KeySource::start(const MediaKeyWatch &watch, Callback callback)
{
    stop();
    auto run = std::make_shared<Running>();
    run->callback = std::move(callback);
    run->connection = xcb_connect(nullptr, nullptr);
    if (const int error = xcb_connection_has_error(run->connection)) {
        logger().error(QStringLiteral("No X server at DISPLAY \"%1\" to take the media keys from (xcb error %2)")
                           .arg(qEnvironmentVariable("DISPLAY"))
                           .arg(error));
        return false;
    }
    const xcb_setup_t *setup = xcb_get_setup(run->connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.rem) {
        logger().error(QStringLiteral("The X server has no screen to take the media keys on"));
        return false;
    }
    run->root = screens.data->root;

    std::optional<KeyMap> keys = keycodesOf(run->connection, watch);
    xcb_key_symbols_t *syms = keys ? xcb_key_symbols_alloc(run->connection) : nullptr;
    if (!syms) {
        logger().error(QStringLiteral("Reading the X keyboard's key symbols failed"));
        return false;
    }
    run->masks = readModifierMasks(run->connection, syms);
    xcb_key_symbols_free(syms);
    run->modifierSets = grabModifierSets(run->masks);
    run->keys = std::move(*keys);
    const bool told = m_handover && m_handover->release(watch.keys);
    if (!run->grabAfterHandover(run->keys, told)) {
        run.reset(); // closing the connection gives back what was taken
        if (m_handover)
            m_handover->giveBack(watch.keys);
        return false;
    }
    m_handedOver = watch.keys;

    // A held key: press, repeats, one release.
    XcbKeys::useDetectableAutoRepeat(run->connection);
    xcb_flush(run->connection);

    Running *reading = run.get();
    if (!run->reader.start(
            run->connection, QStringLiteral("Presslane Runloop"),
            [reading](quint8 keycode, quint16 state, bool pressed) { reading->handle(keycode, state, pressed); })) {
        logger().error(
            QStringLiteral("Starting the key thread failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    m_running = std::move(run);
    return true;
}

bool X11KeySource::changeWatch(const MediaKeyWatch &watch)
{
    if (!m_running)
        return false;
    Running &run = *m_running;
    const std::optional<KeyMap> wanted = keycodesOf(run.connection, watch);
    if (!wanted) {
        logger().error(QStringLiteral("Reading the X keyboard's key symbols failed"));
        return false;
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
    const bool told = m_handover && m_handover->release(watch.keys - m_handedOver);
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
        const MediaKey kept = taken ? watch.keys : m_handedOver;
        m_handover->giveBack((taken ? m_handedOver : watch.keys) - kept, kept);
        m_handedOver = kept;
    }
    // The round trips above may have read key events off the socket into
    // xcb's queue, where the reading thread's poll() does not see them.
    run.reader.wake();
    return taken;
}

void X11KeySource::stop()
{
    if (auto run = std::exchange(m_running, {})) {
        run->reader.stop(); // never called from the callback, so never from the thread itself
        if (m_handover)
            run->ungrabAll();
    }
    if (m_handover && !m_handedOver.isEmpty())
        m_handover->giveBack(std::exchange(m_handedOver, {}));
}

} // namespace orvane
