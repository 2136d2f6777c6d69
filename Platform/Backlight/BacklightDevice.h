#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace orvane {

// A brightness device in sysfs: /sys/class/backlight/<name> for a panel,
// /sys/class/leds/<name> for a keyboard light. Every read goes to the files,
// so it sees changes made by anyone. Under umockdev, /sys is its test bed.
struct BacklightDevice {
    QString subsystem; // "backlight" or "leds"
    QString name;

    QString path() const;
    std::optional<int> brightness() const;
    std::optional<int> maxBrightness() const;
    // brightness / max_brightness; none when either can't be read.
    std::optional<double> level() const;
    // A panel's kind: "firmware", "platform" or "raw".
    QString type() const;
    bool isWritable() const;
    // Writes the brightness file itself; false when that fails.
    bool writeDirectly(int raw) const;

    // Every device of the subsystem, by name.
    static QList<BacklightDevice> list(const QString &subsystem);
    // The panel desktops drive: firmware before platform before raw
    // interfaces, then by name. The raw ones talk to the graphics chip past
    // the firmware, which may not follow.
    static std::optional<BacklightDevice> panel();
    // The keyboard light: a leds device named "<driver>::kbd_backlight".
    static std::optional<BacklightDevice> keyboard();

    // A device name as sysfs gives it: no path separators, not "." or "..".
    static bool isValidName(const QString &name);

    bool operator==(const BacklightDevice &) const = default;
};

} // namespace orvane
