#pragma once

#include "Async/Stream.h"

#include <optional>

namespace orvane {

// The keyboard's backlight, 0 (off) to 1 (brightest), which the device keeps
// in a few raw steps (often 2 to 4). Reads give the level last known and
// never wait on the device. Main thread.
class KeyboardBacklight {
public:
    virtual ~KeyboardBacklight() = default;

    // The raw step now, and the highest one.
    virtual int rawLevel() const = 0;
    virtual int maxLevel() const = 0;
    // Each new level (0...1): those set here at once, others as reported.
    virtual Stream<float> changes() const = 0;

    float brightness() const;
    // To the step nearest clamp(level, 0, 1); false for NaN.
    bool setBrightness(float level);
    // One key press: toward clamp(current + delta, 0, 1) (an infinite delta
    // goes to that end), and at least one step in the delta's direction while
    // there is room, so that every press shows on the keyboard. The new level;
    // none for NaN.
    std::optional<float> step(float delta);

    // The machine's keyboard backlight, found on first use: UPower's, else
    // the sysfs leds device; none without one. A test may install another
    // (nullptr restores the machine's).
    static KeyboardBacklight *shared();
    static void setShared(KeyboardBacklight *backlight);

protected:
    // A step already there is not written again.
    virtual void writeRaw(int raw) = 0;
};

} // namespace orvane
