#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

#include <cstdint>

struct wl_display;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;

namespace orvane::test {

// A pointer the tests drive on a wlroots compositor, on a connection of its
// own: the compositor's virtual pointer, as input tools make one. It moves
// in the compositor's layout, whose size the caller gives.
class VirtualPointer {
public:
    VirtualPointer(const QString &socket, QSize layout);
    ~VirtualPointer();
    VirtualPointer(const VirtualPointer &) = delete;
    VirtualPointer &operator=(const VirtualPointer &) = delete;

    // The compositor offers the virtual pointer, and it was made.
    bool isUsable() const { return m_pointer; }

    // Each returns once the compositor has handled it.
    void moveTo(QPoint point);
    // The left button pressed and released where the pointer stands.
    void click();

private:
    wl_display *m_display = nullptr;
    zwlr_virtual_pointer_manager_v1 *m_manager = nullptr;
    zwlr_virtual_pointer_v1 *m_pointer = nullptr;
    QSize m_layout;
    uint32_t m_time = 1;
};

} // namespace orvane::test
