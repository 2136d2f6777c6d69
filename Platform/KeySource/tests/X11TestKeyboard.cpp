/*
 * Acts as a keyboard and as a focused window over one X connection: fake key events go in through
 * the XTEST extension, and those that no grab takes come back as events on the window. The
 * constructor leaves m_connection unset when no server answers, and only the destructor tests for
 * that, so callers check the connection before anything else. openFocusedWindow has to succeed
 * before windowKeys can report keys.
 */
#include "Platform/KeySource/tests/X11TestKeyboard.h"

#include "TestSupport/TestSupport.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>

namespace orvane::test {

X11TestKeyboard::X11TestKeyboard()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        // xcb_connect returns an object even when it fails, and that too has to be given back.
        xcb_disconnect(c);
        return;
    }
    m_connection = c;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

X11TestKeyboard::~X11TestKeyboard()
{
    if (!m_connection)
        return;
    for (const auto &[keycode, keysyms] : m_remapped)
        xcb_change_keyboard_mapping(m_connection, 1, keycode, quint8(keysyms.size()), keysyms.data());
    xcb_disconnect(m_connection);
}

quint8 X11TestKeyboard::borrowKeycode(quint32 keysym)
{
    const quint8 spare = keycode(0x1008FF45); // XF86Launch5, no use in tests
    if (!spare)
        return 0;
    auto reply = xcb_get_keyboard_mapping_reply(m_connection, xcb_get_keyboard_mapping(m_connection, spare, 1), nullptr);
    if (!reply)
        return 0;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply);
    // syms points into the reply, so the old keysyms are copied before the reply is freed.
    m_remapped.emplace_back(spare, std::vector<quint32>(syms, syms + reply->keysyms_per_keycode));
    std::free(reply);
    xcb_change_keyboard_mapping(m_connection, 1, spare, 1, &keysym);
    sync();
    return spare;
}

bool X11TestKeyboard::openFocusedWindow()
{
    xcb_connection_t *c = m_connection;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    m_window = xcb_generate_id(c);
    const quint32 mask = XCB_CW_EVENT_MASK;
    // Key events feed windowKeys; structure events bring the MapNotify awaited below.
    const quint32 values[] = {XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, screen->root, 10, 10, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, mask, values);
    xcb_map_window(c, m_window);
    xcb_flush(c);
    bool mapped = false;
    // The server refuses focus to a window that is not viewable, so the focus request waits for
    // the map.
    waitUntil(
        [&] {
            while (xcb_generic_event_t *ev = xcb_poll_for_event(c)) {
                // The top bit only marks events sent by another client, so it is masked off before
                // the type is compared.
                if ((ev->response_type & 0x7F) == XCB_MAP_NOTIFY)
                    mapped = true;
                std::free(ev);
            }
            return mapped;
        },
        3000);
    if (!mapped)
        return false;
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, m_window, XCB_CURRENT_TIME);
    // Reading the focus back shows whether the request took effect.
    auto reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const bool focused = reply && reply->focus == m_window;
    std::free(reply);
    return focused;
}

quint8 X11TestKeyboard::keycode(quint32 keysym) const
{
    // The table is fetched anew on each call, so a mapping changed by borrowKeycode is seen.
    xcb_key_symbols_t *syms = xcb_key_symbols_alloc(m_connection);
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(syms, keysym);
    // Zero means that no key has this keysym; real keycodes start at 8.
    const quint8 code = codes ? codes[0] : 0;
    std::free(codes);
    xcb_key_symbols_free(syms);
    return code;
}

void X11TestKeyboard::fake(quint8 type, quint32 keysym)
{
    xcb_test_fake_input(m_connection, type, keycode(keysym), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
}

void X11TestKeyboard::press(quint32 keysym)
{
    fake(XCB_KEY_PRESS, keysym);
}
void X11TestKeyboard::release(quint32 keysym)
{
    fake(XCB_KEY_RELEASE, keysym);
}
void X11TestKeyboard::tap(quint32 keysym)
{
    press(keysym);
    release(keysym);
}

void X11TestKeyboard::sync()
{
    // The server handles a client's requests in order, so once this reply is here, all earlier
    // ones have been processed.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

void X11TestKeyboard::pump()
{
    while (xcb_generic_event_t *ev = xcb_poll_for_event(m_connection)) {
        const quint8 type = ev->response_type & 0x7F;
        if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
            auto *key = reinterpret_cast<xcb_key_press_event_t *>(ev);
            // A key taken by this connection's own grab is reported on the root window and is not
            // counted.
            if (key->event == m_window)
                m_keys.push_back({type == XCB_KEY_PRESS, key->detail});
        }
        std::free(ev);
    }
}

std::vector<X11TestKeyboard::WindowKey> X11TestKeyboard::windowKeys()
{
    // Events the server sent before the reply are queued by now, so pump finds them without
    // waiting.
    sync();
    pump();
    // The list is not cleared between calls: one tap gives 2 entries, a second one 4.
    return m_keys;
}

bool X11TestKeyboard::grabElsewhere(quint32 keysym)
{
    // The grab covers every modifier set and fails when another client already holds the key under
    // one of them.
    auto cookie = xcb_grab_key_checked(m_connection, 0, m_root, XCB_MOD_MASK_ANY, keycode(keysym), XCB_GRAB_MODE_ASYNC,
                                       XCB_GRAB_MODE_ASYNC);
    xcb_generic_error_t *err = xcb_request_check(m_connection, cookie);
    std::free(err);
    return err == nullptr;
}

} // namespace orvane::test
