#include "Orvane/HUDWindows/WindowCreator.h"

#include "Orvane/HUDWindows/LayerShellHost.h"
#include "Orvane/HUDWindows/WindowEntry.h"
#include "Orvane/HUDWindows/WindowManagerView.h"

namespace orvane {

void QtWindowCreator::createWindow(SharedHUDState &shared, const ScreenInfo &screen)
{
    if (!screen.displayID)
        return;
    const DisplayID id = *screen.displayID;
    auto window = std::make_unique<HUDWindow>(ScreenProvider::current().desktopRect(screen.frame).toRect());
    // On Wayland its pictures go to a layer-shell surface on the screen's output.
    if (LayerShellHost::wanted())
        new LayerShellHost(*window, LayerShellHost::sessionDisplay(), screen.name);

    auto *root = new WindowManagerView(shared, window.get(), new WindowEntry(shared), window.get());
    HUDEnvironment env;
    env.screenID = id;
    root->setEnvironment(env);

    // Made once on screen, so that everything exists, and out again until
    // its content asks to be seen. The identifier comes after: the first
    // "Ordering out" line of a new window names none.
    window->orderFrontRegardless();
    window->orderOut();
    window->setObjectName(QString::number(id));
    // Being override-redirect, the window is on every workspace already.
    m_windows[id] = std::move(window);
}

void QtWindowCreator::closeWindow(DisplayID displayID)
{
    auto it = m_windows.find(displayID);
    if (it == m_windows.end())
        return;
    auto window = std::move(it->second);
    m_windows.erase(it);
    window->close();
}

HUDWindow *QtWindowCreator::window(DisplayID displayID) const
{
    auto it = m_windows.find(displayID);
    return it == m_windows.end() ? nullptr : it->second.get();
}

} // namespace orvane
