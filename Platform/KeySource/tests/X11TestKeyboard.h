#pragma once

#include <QtGlobal>

#include <vector>

struct xcb_connection_t;

namespace orvane::test {

// A second X client for key tests: a focused window that records the keys it
// gets, and XTest to type as a keyboard would.
class X11TestKeyboard {
public:
    X11TestKeyboard();
    ~X11TestKeyboard();

    // False when there is no X server to talk to.
    bool isConnected() const { return m_connection != nullptr; }

    // Maps a window, gives it the input focus and waits until it has it.
    bool openFocusedWindow();

    // A keycode that types keysym, or 0.
    quint8 keycode(quint32 keysym) const;
    void press(quint32 keysym);
    void release(quint32 keysym);
    void tap(quint32 keysym);

    struct WindowKey {
        bool pressed;
        quint8 keycode;
        bool operator==(const WindowKey &) const = default;
    };
    // Keys the window received so far, after letting the server catch up.
    std::vector<WindowKey> windowKeys();

    // Grabs a key on this connection, as another app holding it would.
    bool grabElsewhere(quint32 keysym);

    // Puts keysym on a spare keycode until this keyboard goes away.
    quint8 borrowKeycode(quint32 keysym);

    void sync();

private:
    void fake(quint8 type, quint32 keysym);
    void pump();

    xcb_connection_t *m_connection = nullptr;
    quint32 m_root = 0;
    quint32 m_window = 0;
    std::vector<WindowKey> m_keys;
    std::vector<std::pair<quint8, std::vector<quint32>>> m_remapped;
};

namespace Keysym {
inline constexpr quint32 volumeUp = 0x1008FF13;
inline constexpr quint32 volumeDown = 0x1008FF11;
inline constexpr quint32 mute = 0x1008FF12;
inline constexpr quint32 play = 0x1008FF14;
inline constexpr quint32 brightnessUp = 0x1008FF02;
inline constexpr quint32 brightnessDown = 0x1008FF03;
inline constexpr quint32 controlL = 0xFFE3;
inline constexpr quint32 shiftL = 0xFFE1;
inline constexpr quint32 altL = 0xFFE9;
inline constexpr quint32 numLock = 0xFF7F;
inline constexpr quint32 letterA = 0x61;
} // namespace Keysym

} // namespace orvane::test
