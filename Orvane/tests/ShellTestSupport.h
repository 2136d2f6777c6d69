#pragma once

// Small helpers the app shell's tests share.

#include "Loggable/tests/MemoryLogSink.h"
#include "Platform/Screens/tests/FakeScreenProvider.h"

#include <QStringList>

namespace orvane::test {

// A screen whose panels leave the visible frame.
inline ScreenInfo screenWith(DisplayID id, QRectF frame, QRectF visible)
{
    ScreenInfo s = FakeScreenProvider::makeScreen(id, frame);
    s.visibleFrame = visible;
    return s;
}

// The messages logged under category, in order.
inline QStringList messagesOf(const MemoryLogSink &logs, const QString &category)
{
    QStringList out;
    for (const auto &e : logs.entries())
        if (e.category == category)
            out << e.message;
    return out;
}

} // namespace orvane::test
