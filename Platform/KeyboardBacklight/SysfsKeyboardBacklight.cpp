/*
 * Presents a sysfs leds device as a keyboard light by passing raw steps to SysfsBacklight and
 * scaling its reports to 0 to 1.
 */
#include "Platform/KeyboardBacklight/SysfsKeyboardBacklight.h"

#include "Platform/Backlight/BacklightLevels.h"

namespace orvane {

SysfsKeyboardBacklight::SysfsKeyboardBacklight(BacklightDevice device, QDBusConnection bus)
    : m_backlight(std::move(device), std::move(bus))
{}

std::unique_ptr<SysfsKeyboardBacklight> SysfsKeyboardBacklight::find(QDBusConnection bus)
{
    const auto device = BacklightDevice::keyboard();
    if (!device)
        return nullptr;
    return std::make_unique<SysfsKeyboardBacklight>(*device, std::move(bus));
}

Stream<float> SysfsKeyboardBacklight::changes() const
{
    // The highest step is copied into the mapping, so the stream holds no pointer to this object.
    const int max = maxLevel();
    return m_backlight.changes().map([max](int raw) { return float(BacklightLevels::fraction(raw, max)); });
}

} // namespace orvane
