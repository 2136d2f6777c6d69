#pragma once

#include "Async/Stream.h"

namespace orvane {

// Whether the user's session is locked, as the desktop tells it.
class ScreenLock {
public:
    virtual ~ScreenLock() = default;

    // True while locked: the state known now, then every change, on the main
    // thread; the same value never comes twice in a row.
    virtual Stream<bool> lockedStates() const = 0;
};

} // namespace orvane
