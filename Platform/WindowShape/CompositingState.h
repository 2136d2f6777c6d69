#pragma once

#include "Async/Stream.h"

namespace orvane {

// Whether a compositing manager draws the desktop. With one, the translucent
// pixels of a window blend with what lies below it, soft shadows included;
// without one the X server shows them as they are, so a window shows black
// wherever it paints nothing, and a shadow is a dark smudge on black.
class CompositingState {
public:
    virtual ~CompositingState() = default;

    virtual bool isActive() const = 0;
    // Every change from now on.
    virtual Stream<bool> changes() const = 0;

    // The state the app uses: the desktop's, unless a test put another.
    static CompositingState &current();
    static void setCurrent(CompositingState *state);
};

// Installs a state as the current one for one scope.
class CompositingStateScope {
public:
    explicit CompositingStateScope(CompositingState &state) { CompositingState::setCurrent(&state); }
    ~CompositingStateScope() { CompositingState::setCurrent(nullptr); }
};

} // namespace orvane
