#pragma once

#include "Async/Stream.h"
#include "Platform/Screens/ScreenProvider.h"

#include <QList>

#include <optional>
#include <variant>

namespace orvane {

// A display's brightness after a change, 0...1.
struct BrightnessChange {
    DisplayID display = 0;
    float level = 0;
    bool operator==(const BrightnessChange &) const = default;
};

// What keeps a kind of display from changing its brightness, and so what
// would let it.
enum class BrightnessObstacle {
    noBacklight, // no panel backlight in /sys/class/backlight
    backlightNotWritable, // no logind to set it, and its file is not ours to write
    noI2cDevices, // no /dev/i2c-*: the i2c-dev module is not loaded
    i2cNotPermitted, // /dev/i2c-* exist, but this user may not use them
    noDdcLibrary, // libddcutil is not installed
    monitorsSilent, // external monitors do not answer on DDC/CI
};

// The brightness of each display, 0 (darkest) to 1 (brightest). A change
// aims at clamp(current + delta, 0, 1), where an infinite delta goes to that
// end of the range; NaN is refused. A display that can't change reads none
// and refuses every change. Main thread.
class ScreenBrightness {
public:
    virtual ~ScreenBrightness() = default;

    virtual bool canChange(DisplayID display) const = 0;
    // The level now; right after a change, the level it was set to.
    virtual std::optional<float> brightness(DisplayID display) const = 0;
    // To clamp(level, 0, 1) (the nearest step the device has); false when
    // refused.
    virtual bool setBrightness(DisplayID display, float level) = 0;
    // By delta from the level now; on a device with few steps at least one
    // step in the delta's direction. False when refused.
    virtual bool changeBrightness(DisplayID display, float delta) = 0;
    // Every level change: those made here at once, those made elsewhere as
    // the system reports them.
    virtual Stream<BrightnessChange> changes() const = 0;
    // Why displays can't change, as far as is known; empty where nothing is
    // known to be in the way.
    virtual QList<BrightnessObstacle> obstacles() const { return {}; }
    // Each time a display may have become able, or unable, to change.
    virtual Stream<std::monostate> reachChanges() const { return {}; }

    // The desktop's (the panel through sysfs and logind, external monitors
    // through DDC/CI), unless a test installed another (nullptr restores it).
    static ScreenBrightness &shared();
    static void setShared(ScreenBrightness *brightness);
};

// Some screen's display can change.
inline bool anyDisplayCanChange(const ScreenBrightness &brightness, const ScreenProvider &screens)
{
    for (const ScreenInfo &s : screens.screens())
        if (s.displayID && brightness.canChange(*s.displayID))
            return true;
    return false;
}

} // namespace orvane
