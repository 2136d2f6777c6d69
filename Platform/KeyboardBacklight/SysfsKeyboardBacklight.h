#pragma once

#include "Platform/Backlight/SysfsBacklight.h"
#include "Platform/KeyboardBacklight/KeyboardBacklight.h"

#include <memory>

namespace orvane {

// The keyboard light as a sysfs leds device ("<driver>::kbd_backlight"),
// read from its file and written through logind (see SysfsBacklight).
class SysfsKeyboardBacklight final : public KeyboardBacklight {
public:
    explicit SysfsKeyboardBacklight(BacklightDevice device, QDBusConnection bus = QDBusConnection::systemBus());

    // The machine's keyboard light; none without one.
    static std::unique_ptr<SysfsKeyboardBacklight> find(QDBusConnection bus = QDBusConnection::systemBus());

    int rawLevel() const override { return m_backlight.brightness().value_or(0); }
    int maxLevel() const override { return m_backlight.maxBrightness(); }
    Stream<float> changes() const override;
    int writesInFlight() const { return m_backlight.writesInFlight(); }

protected:
    void writeRaw(int raw) override { m_backlight.write(raw); }

private:
    SysfsBacklight m_backlight;
};

} // namespace orvane
