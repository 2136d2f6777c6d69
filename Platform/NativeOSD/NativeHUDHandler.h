#pragma once

namespace orvane {

// Suppresses the desktop's own volume and brightness pop-ups, and lets them
// show again. Either call may come any number of times, in any order; each
// acts again.
class NativeHUDHandler {
public:
    virtual ~NativeHUDHandler() = default;
    virtual void hide() = 0;
    virtual void unhide() = 0;
};

} // namespace orvane
