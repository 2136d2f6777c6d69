#pragma once

#include "Orvane/HUDWindows/HUDWindow.h"
#include "Platform/Screens/ScreenProvider.h"

#include <map>
#include <memory>

namespace orvane {

struct SharedHUDState;

// The app's store of HUD windows, one per display.
class WindowCreator {
public:
    virtual ~WindowCreator() = default;
    // A screen without a display id gets no window.
    virtual void createWindow(SharedHUDState &shared, const ScreenInfo &screen) = 0;
    // Nothing happens for a display without a window.
    virtual void closeWindow(DisplayID displayID) = 0;
    virtual bool hasWindow(DisplayID displayID) const = 0;
};

// HUD windows on the desktop, each showing a WindowEntry for its screen.
class QtWindowCreator final : public WindowCreator {
public:
    void createWindow(SharedHUDState &shared, const ScreenInfo &screen) override;
    void closeWindow(DisplayID displayID) override;
    bool hasWindow(DisplayID displayID) const override { return m_windows.count(displayID) > 0; }

    HUDWindow *window(DisplayID displayID) const;
    std::size_t count() const { return m_windows.size(); }

private:
    std::map<DisplayID, std::unique_ptr<HUDWindow>> m_windows;
};

} // namespace orvane
