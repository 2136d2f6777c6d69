#pragma once

#include "Platform/WindowShape/CompositingState.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>

namespace orvane {

// A compositing manager on X11 owns the selection _NET_WM_CM_S<screen>. This
// reads its owner on Qt's own X connection and follows it through XFixes
// selection events, so a compositor that starts or stops later is seen at
// once. Needs a QGuiApplication; off X11 it is never active.
class X11CompositingState final : public CompositingState, private QAbstractNativeEventFilter {
public:
    X11CompositingState();
    ~X11CompositingState() override;

    bool isActive() const override { return m_active.get(); }
    Stream<bool> changes() const override { return m_active.changes(); }

private:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
    void setActive(bool active);

    Published<bool> m_active{false};
    uint32_t m_selection = 0; // the selection's atom
    uint8_t m_selectionNotifyType = 0; // XFixes' selection event; 0 while not watched
};

} // namespace orvane
