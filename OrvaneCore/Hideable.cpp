/*
 * Decides whether a given screen should show a HUD, and runs the timed showing and hiding of a
 * model. The free isPreferredScreen picks one of three screen rules, and the member of that name
 * feeds it the current settings and screens.
 */
#include "OrvaneCore/Hideable.h"

#include "OrvaneCore/CoreSettings.h"

namespace orvane {

namespace {
bool activeDisplayRule(DisplayID screenID, const ScreenProvider &screens)
{
    // Either the main screen or its displayID may be absent, and then no screen matches.
    const auto main = screens.mainScreen();
    return main && main->displayID && *main->displayID == screenID;
}

bool pointerRule(DisplayID screenID, const ScreenProvider &screens)
{
    const auto screen = screens.screen(screenID);
    return screen && ScreenGeometry::mouseInRect(screens.mouseLocation(), screen->frame);
}

bool builtInRule(DisplayID screenID, const ScreenProvider &screens)
{
    if (screens.isBuiltin(screenID))
        return true;
    // Another screen is the built-in one, so this one is refused; only when none is built in does
    // the main screen stand in.
    for (const auto &s : screens.screens())
        if (s.displayID && screens.isBuiltin(*s.displayID))
            return false;
    // A desktop, or a laptop with its lid closed.
    return activeDisplayRule(screenID, screens);
}
} // namespace

bool isPreferredScreen(DisplayID screenID, bool isNotch, ShowOnScreenBehavior behavior, bool alwaysUseNotchScreen,
                       const ScreenProvider &screens)
{
    if (isNotch && alwaysUseNotchScreen)
        return builtInRule(screenID, screens);
    switch (behavior) {
    case ShowOnScreenBehavior::activeDisplay: return activeDisplayRule(screenID, screens);
    case ShowOnScreenBehavior::followMouse: return pointerRule(screenID, screens);
    case ShowOnScreenBehavior::alwaysInternal: return builtInRule(screenID, screens);
    }
    return false;
}

Hideable::Hideable(DisplayID screenID, bool isNotch, Clock &clock)
    : m_screenID(screenID), m_isNotch(isNotch), m_clock(clock), m_self(std::make_shared<Hideable *>(this))
{}

std::optional<TaskHandle> Hideable::show(Duration duration)
{
    // Cancelled before anything else, so that an earlier countdown cannot hide a HUD that was just
    // shown again.
    hideTask.cancel();
    if (duration == Duration::zero()) {
        setVisible(false);
        return std::nullopt;
    }
    setVisible(true);
    // The clock may still hold the task when the model is gone. m_self is then destroyed too, so
    // lock() gives null and the task does nothing.
    std::weak_ptr<Hideable *> weak = m_self;
    hideTask = m_clock.schedule(duration, [weak] {
        if (auto self = weak.lock())
            (*self)->setVisible(false);
    });
    return hideTask;
}

bool Hideable::isPreferredScreen() const
{
    return orvane::isPreferredScreen(m_screenID, m_isNotch, Keys::showOnScreenBehavior().get(),
                                     Keys::nowPlayingAlwaysUseNotchScreen().get(), ScreenProvider::current());
}

} // namespace orvane
