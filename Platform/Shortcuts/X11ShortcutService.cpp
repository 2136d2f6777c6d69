/*
 * Grabs recorded shortcuts on the X root window and turns their key events into per-name streams.
 * The first listener of a name subscribes to its setting, each value from there replaces the
 * name's grabs, and the last listener's leaving releases them. Key events arrive on a reader
 * thread and are posted to the main thread, where the entries and the held keys are used. Without
 * an X server the streams still exist but carry no events.
 */
#include "Platform/Shortcuts/X11ShortcutService.h"

#include "Async/MainThread.h"
#include "Async/ProcessWide.h"
#include "Platform/Shortcuts/ShortcutCodes.h"
#include "Platform/Xcb/XcbKeys.h"

// xkb.h names a struct member "explicit", which C++ reserves.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <set>

namespace orvane {

struct X11ShortcutService::Connection {
    xcb_connection_t *c = nullptr;
    xcb_window_t root = 0;
    xcb_key_symbols_t *syms = nullptr;
    quint16 alt = 0, super = 0, numLock = 0;
    bool xkb = false;
    XcbKeys::KeyEventThread reader;

    ~Connection()
    {
        // The reader uses the connection, so it must stop before the symbols and the connection
        // are freed.
        reader.stop();
        if (syms)
            xcb_key_symbols_free(syms);
        if (c)
            xcb_disconnect(c); // the server drops our grabs with the connection
    }

    static std::shared_ptr<Connection> open(XcbKeys::KeyEventThread::KeyFn onKey)
    {
        auto out = std::make_shared<Connection>();
        out->c = xcb_connect(nullptr, nullptr);
        // xcb_connect returns an object even on failure, and that too must be disconnected. The
        // early returns leave this to the destructor.
        if (xcb_connection_has_error(out->c))
            return nullptr;
        out->root = xcb_setup_roots_iterator(xcb_get_setup(out->c)).data->root;
        out->syms = xcb_key_symbols_alloc(out->c);
        if (!out->syms)
            return nullptr;
        out->readModifiers();
        // XKB: a held key is one press and one release, and the repeat rate
        // can be read.
        out->xkb = XcbKeys::useDetectableAutoRepeat(out->c);
        if (!out->reader.start(out->c, QStringLiteral("Shortcuts"), std::move(onKey)))
            return nullptr;
        return out;
    }

    void readModifiers()
    {
        if (const auto masks = XcbKeys::readModifierMasks(c, syms)) {
            alt = masks->alt;
            super = masks->super;
            numLock = masks->numLock;
        }
    }

    std::optional<quint16> mask(quint8 roles) const
    {
        using namespace ShortcutCodes;
        quint16 out = 0;
        if (roles & Role::shift)
            out |= XCB_MOD_MASK_SHIFT;
        if (roles & Role::control)
            out |= XCB_MOD_MASK_CONTROL;
        // A zero mask means no modifier was found for the role. Leaving it out instead would grab
        // the wrong keys: Option+K would become plain K and take that letter from every program.
        if ((roles & Role::alt) && !alt)
            return std::nullopt;
        if ((roles & Role::super) && !super)
            return std::nullopt;
        if (roles & Role::alt)
            out |= alt;
        if (roles & Role::super)
            out |= super;
        return out;
    }

    quint16 relevant() const { return XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | alt | super; }

    // X matches a grab's modifiers exactly, so a shortcut needs a grab for each state of Caps Lock
    // and Num Lock. The set removes doubles: with numLock 0 only 0 and the Caps Lock mask remain.
    std::set<quint16> lockVariants() const
    {
        return {0, XCB_MOD_MASK_LOCK, numLock, quint16(XCB_MOD_MASK_LOCK | numLock)};
    }
};

struct X11ShortcutService::Entry {
    Channel<ShortcutEvent> channel;
    Subscription setting;
    // Keycodes with the modifier mask (locks aside) they were grabbed with.
    std::vector<std::pair<quint8, quint16>> grabs;
};

X11ShortcutService::X11ShortcutService(SettingsDomain &settings, QObject *parent)
    : QObject(parent), m_settings(settings)
{
    // The callback runs on the reader thread, so it only passes the event on.
    m_connection = Connection::open([this](quint8 keycode, quint16 state, bool pressed) {
        runOnMain(this, [this, keycode, state, pressed] { onKey(keycode, state, pressed); });
    });
    if (!m_connection)
        logger().error(QStringLiteral("No X server; global shortcuts are off"));
}

X11ShortcutService::~X11ShortcutService()
{
    m_connection.reset(); // stops the thread before anything it posts to is gone
}

X11ShortcutService::Entry &X11ShortcutService::entry(const QString &name)
{
    auto &slot = m_entries[name];
    if (!slot) {
        // Held by pointer, so the entry keeps its address when others are added.
        slot = std::make_unique<Entry>();
        slot->channel.setOnSubscribe([this, name](QUuid) { listenersChanged(name); });
        slot->channel.setOnTermination([this, name](QUuid) { listenersChanged(name); });
    }
    return *slot;
}

// Asking for the stream grabs nothing yet; subscribing to it does, through listenersChanged().
Stream<ShortcutEvent> X11ShortcutService::events(const QString &name)
{
    return entry(name).channel.stream();
}

bool X11ShortcutService::isGrabbed(const QString &name) const
{
    const auto it = m_entries.find(name);
    return it != m_entries.end() && !it->second->grabs.empty();
}

void X11ShortcutService::listenersChanged(const QString &name)
{
    Entry &e = entry(name);
    const bool listened = e.channel.subscriberCount() > 0;
    // Further listeners share the running subscription and the existing grabs.
    if (listened && !e.setting.isActive()) {
        e.setting = shortcutKey(name, m_settings).values().subscribe([this, name](const std::optional<Shortcut> &shortcut) {
            regrab(name, shortcut);
        });
    } else if (!listened) {
        e.setting.cancel();
        ungrab(e);
    }
}

void X11ShortcutService::regrab(const QString &name, const std::optional<Shortcut> &shortcut)
{
    Entry &e = entry(name);
    // The old grabs go first, so a removed or unusable shortcut leaves no key taken.
    ungrab(e);
    if (!shortcut || !m_connection)
        return;
    const auto keysym = ShortcutCodes::keysym(shortcut->carbonKeyCode);
    const auto roles = ShortcutCodes::roles(shortcut->carbonModifiers);
    // Command+Shift, 0x300, gives roles 9 and then the Shift mask with whichever mask holds Super.
    // A mask of 0 is still a value here, so a shortcut without modifiers is grabbed too.
    const auto mask = roles ? m_connection->mask(*roles) : std::nullopt;
    xcb_keycode_t *codes = keysym ? xcb_key_symbols_get_keycode(m_connection->syms, *keysym) : nullptr;
    std::vector<xcb_void_cookie_t> cookies;
    // One keysym can sit on several keycodes; all are grabbed. A missing mask skips the loop,
    // which ends in the same error as a missing key.
    for (xcb_keycode_t *code = codes; mask && code && *code != XCB_NO_SYMBOL; ++code) {
        e.grabs.emplace_back(*code, *mask);
        for (quint16 lock : m_connection->lockVariants())
            cookies.push_back(xcb_grab_key_checked(m_connection->c, 0, m_connection->root, quint16(*mask | lock), *code,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    std::free(codes);
    if (e.grabs.empty()) {
        logger().error(
            QStringLiteral("The shortcut %1 of %2 has no key on this keyboard").arg(shortcut->toJsonText(), name));
        return;
    }
    bool refused = false;
    // The requests are all sent before the first reply is awaited, which saves a round trip for
    // each grab. The loop doesn't stop at a refusal, since each error has to be collected and
    // freed.
    for (const auto &cookie : cookies)
        if (xcb_generic_error_t *err = xcb_request_check(m_connection->c, cookie)) {
            refused = true;
            std::free(err);
        }
    if (refused) {
        logger().error(QStringLiteral("Another program holds the shortcut %1 of %2").arg(shortcut->toJsonText(), name));
        // All or nothing: a shortcut that worked only with Caps Lock off, say, would be worse than
        // none.
        ungrab(e);
    }
}

void X11ShortcutService::ungrab(Entry &e)
{
    if (!m_connection)
        return e.grabs.clear();
    for (const auto &[keycode, mask] : e.grabs)
        for (quint16 lock : m_connection->lockVariants())
            xcb_ungrab_key(m_connection->c, keycode, m_connection->root, quint16(mask | lock));
    // Nothing waits for a reply here, so without the flush the requests could stay in the buffer
    // and the keys stay taken.
    xcb_flush(m_connection->c);
    e.grabs.clear();
}

void X11ShortcutService::onKey(quint8 keycode, quint16 state, bool pressed)
{
    if (!pressed) {
        // Looked up by keycode alone, so the key-up arrives even if the modifiers were released
        // first or the shortcut was changed meanwhile. A key that isn't held gives an empty name.
        const QString name = m_held.take(keycode);
        const auto it = m_entries.find(name);
        if (!name.isEmpty() && it != m_entries.end())
            it->second->channel.send(ShortcutEvent::keyUp);
        return;
    }
    if (m_held.contains(keycode) || !m_connection)
        return; // the key repeating
    // Removes the lock and mouse button bits, to compare with the mask stored in grabs. Control
    // with Caps Lock on is 4 | 2, and becomes 4.
    const std::pair<quint8, quint16> key(keycode, state & m_connection->relevant());
    for (const auto &[name, e] : m_entries) {
        if (std::find(e->grabs.begin(), e->grabs.end(), key) == e->grabs.end())
            continue;
        // Remembers who got the press, so that the release goes to the same name and repeats are
        // ignored.
        m_held.insert(keycode, name);
        e->channel.send(ShortcutEvent::keyDown);
        return;
    }
}

KeyRepeat X11ShortcutService::keyRepeat() const
{
    if (!m_connection || !m_connection->xkb)
        return fallbackRepeat;
    xcb_connection_t *c = m_connection->c;
    // Waits for the server's answer at each call; a failed request gives null and so the fallback.
    auto *controls = xcb_xkb_get_controls_reply(c, xcb_xkb_get_controls(c, XCB_XKB_ID_USE_CORE_KBD), nullptr);
    if (!controls)
        return fallbackRepeat;
    const KeyRepeat out{std::chrono::milliseconds(controls->repeatDelay),
                        std::chrono::milliseconds(controls->repeatInterval)};
    std::free(controls);
    return out;
}

namespace {
// constinit has the holder initialized before any dynamic initializer runs, so other files' static
// objects find it ready.
constinit ProcessWide<ShortcutService> g_shared([]() -> ShortcutService * {
    // Lives until the process ends, past the application object.
    static auto *desktop = new X11ShortcutService();
    return desktop;
});
} // namespace

ShortcutService &ShortcutService::shared()
{
    return g_shared.get();
}

void ShortcutService::setShared(ShortcutService *service)
{
    g_shared.install(service);
}

} // namespace orvane
