#pragma once

#include "OrvaneCore/JsonCoding.h"

#include <QByteArray>

#include <optional>
#include <variant>

namespace orvane {

// One change the user made on a display, as Lunar reports it. Values are
// passed on as Lunar sent them, neither scaled nor clamped.
struct LunarCommand {
    struct Brightness {
        double value;
        bool operator==(const Brightness &) const = default;
    };
    struct Contrast {
        double value;
        bool operator==(const Contrast &) const = default;
    };
    struct Volume {
        double value;
        bool operator==(const Volume &) const = default;
    };
    struct Mute {
        bool value;
        bool operator==(const Mute &) const = default;
    };
    using Kind = std::variant<Brightness, Contrast, Volume, Mute>;

    qint64 display = 0;
    std::optional<Kind> kind;

    bool operator==(const LunarCommand &) const = default;
};

// One JSON line from Lunar, field by field.
struct WholeLunarCommand {
    qint64 display = 0;
    std::optional<double> brightness;
    std::optional<double> contrast;
    std::optional<double> volume;
    std::optional<bool> mute;

    // "display" is required and whole; the others may be missing or null.
    static Decoded<WholeLunarCommand> decode(const QByteArray &line);

    // The first value present of brightness, contrast, volume and mute is the
    // kind; the rest of the line is not reported.
    LunarCommand command() const;
};

} // namespace orvane
