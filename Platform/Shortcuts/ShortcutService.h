#pragma once

#include "Async/Clock.h"
#include "Async/Stream.h"

#include <QString>

namespace orvane {

enum class ShortcutEvent {
    keyDown,
    keyUp
};

// How a held key repeats: the wait before the first repeat, then between
// repeats.
struct KeyRepeat {
    Duration delay;
    Duration interval;
    bool operator==(const KeyRepeat &) const = default;
};

// Global keyboard shortcuts by name. A name has no default key: it takes
// whatever is recorded under it in the settings (Shortcut), follows changes
// of that, and is active while someone listens to it. A held shortcut gives
// one key-down and one key-up; repeating is the listener's own business, at
// the desktop's key-repeat rate. Main thread.
class ShortcutService {
public:
    virtual ~ShortcutService() = default;

    // The key-down and key-up events of the shortcut recorded for name.
    virtual Stream<ShortcutEvent> events(const QString &name) = 0;
    // The desktop's key repeat, read anew at every call.
    virtual KeyRepeat keyRepeat() const = 0;

    // The desktop's (X11 key grabs), unless a test installed another
    // (nullptr restores it).
    static ShortcutService &shared();
    static void setShared(ShortcutService *service);
};

} // namespace orvane
