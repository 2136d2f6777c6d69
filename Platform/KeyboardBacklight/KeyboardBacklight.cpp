/*
 * Converts between the 0 to 1 level callers use and the device's raw steps, leaving the arithmetic
 * to BacklightLevels and the device itself to the virtual rawLevel(), maxLevel() and writeRaw().
 */
#include "Platform/KeyboardBacklight/KeyboardBacklight.h"

#include "Async/ProcessWide.h"
#include "Platform/Backlight/BacklightLevels.h"
#include "Platform/KeyboardBacklight/SysfsKeyboardBacklight.h"
#include "Platform/KeyboardBacklight/UPowerKeyboardBacklight.h"

namespace orvane {

float KeyboardBacklight::brightness() const
{
    return float(BacklightLevels::fraction(rawLevel(), maxLevel()));
}

bool KeyboardBacklight::setBrightness(float level)
{
    const auto raw = BacklightLevels::rawLevel(level, maxLevel());
    if (raw)
        writeRaw(*raw);
    return raw.has_value();
}

std::optional<float> KeyboardBacklight::step(float delta)
{
    const auto raw = BacklightLevels::stepped(rawLevel(), maxLevel(), delta);
    if (!raw)
        return std::nullopt;
    // The level returned is worked out from the step chosen here, not from a second read of the
    // light.
    writeRaw(*raw);
    return float(BacklightLevels::fraction(*raw, maxLevel()));
}

namespace {
constinit ProcessWide<KeyboardBacklight> g_shared([]() -> KeyboardBacklight * {
    // Lives until the process ends, past the application object.
    static KeyboardBacklight *machine = []() -> KeyboardBacklight * {
        // The static is set once, so finding no light is remembered too, and one that appears
        // later is not looked for.
        if (auto upower = UPowerKeyboardBacklight::connect())
            return upower.release();
        return SysfsKeyboardBacklight::find().release();
    }();
    return machine;
});
} // namespace

KeyboardBacklight *KeyboardBacklight::shared()
{
    return g_shared.pointer();
}

void KeyboardBacklight::setShared(KeyboardBacklight *backlight)
{
    g_shared.install(backlight);
}

} // namespace orvane
