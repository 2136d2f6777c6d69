#pragma once

#include "OrvaneCore/JsonCoding.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace orvane {

// The JSON object of one BetterDisplay OSD notification.
struct BetterDisplayCommand {
    enum class ControlTarget {
        combinedBrightness,
        hardwareBrightness,
        softwareBrightness,
        volume,
        mute,
        hardwareContrast,
        redHardwareBlackLevel,
        greenHardwareBlackLevel,
        blueHardwareBlackLevel,
        redHardwareGain,
        greenHardwareGain,
        blueHardwareGain,
        gain,
        gamma,
        rGamma,
        gGamma,
        bGamma,
        temperature,
        contrast,
        blueLight,
        underscan,
    };

    std::optional<ControlTarget> controlTarget;
    qint64 displayID = 0;
    std::optional<qint64> maxValue;
    std::optional<qint64> value;
    std::optional<QString> customSymbol;

    // "displayID" is required; a "controlTarget" must be one of the names
    // above; the numbers must be whole.
    static Decoded<BetterDisplayCommand> decode(const QByteArray &json);
    static std::optional<ControlTarget> controlTargetNamed(const QString &name);
};

} // namespace orvane
