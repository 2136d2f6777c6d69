#pragma once

#include "Async/Clock.h"
#include "OrvaneCore/HUDModelTypes.h"
#include "Platform/KeySource/MediaKey.h"
#include "Platform/Screens/ScreenProvider.h"

#include <concepts>
#include <memory>
#include <optional>

namespace orvane {

// Screen-lock notices the HUD windows follow.
namespace ScreenLockNotification {
inline constexpr const char *locked = "com.apple.screenIsLocked";
inline constexpr const char *unlocked = "com.apple.screenIsUnlocked";
} // namespace ScreenLockNotification

// Whether the screen screenID is the one to show a HUD on. Notch models
// follow the built-in rule while alwaysUseNotchScreen is on; every other
// model follows behavior.
bool isPreferredScreen(DisplayID screenID, bool isNotch, ShowOnScreenBehavior behavior, bool alwaysUseNotchScreen,
                       const ScreenProvider &screens);

// The shape of every HUD model: one per screen and window kind, visible for a
// while and then hidden again. The model keeps visible as observable state.
class Hideable {
public:
    Hideable(DisplayID screenID, bool isNotch, Clock &clock = Clock::main());
    virtual ~Hideable() = default;
    Hideable(const Hideable &) = delete;
    Hideable &operator=(const Hideable &) = delete;

    virtual bool visible() const = 0;
    virtual void setVisible(bool visible) = 0;

    DisplayID screenID() const { return m_screenID; }
    bool isNotch() const { return m_isNotch; }

    // Shows the HUD and hides it after duration; a newer call restarts the
    // countdown, and zero hides at once (returning no task).
    std::optional<TaskHandle> show(Duration duration);

    // Reads the settings and the screens afresh each time.
    bool isPreferredScreen() const;

    // The pending hide, if any; cancelled ones stay until replaced.
    TaskHandle hideTask;

private:
    const DisplayID m_screenID;
    const bool m_isNotch;
    Clock &m_clock;
    std::shared_ptr<Hideable *> m_self; // the hide task holds it weakly
};

// The three bar-HUD models (volume, brightness, keyboard backlight).
class HUDInfoProtocol : public Hideable {
public:
    using Hideable::Hideable;
    // The level shown, 0...1.
    virtual float value() const = 0;
    virtual void setValue(float value) = 0;
};

// A bar-HUD model type also says which media keys it reacts to.
template <class T>
concept HUDInfo = std::derived_from<T, HUDInfoProtocol> && requires
{
    {
        T::mediaKeys()
        } -> std::same_as<MediaKey>;
};

} // namespace orvane
