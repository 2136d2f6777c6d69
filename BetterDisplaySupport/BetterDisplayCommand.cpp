/*
 * Turns the JSON text of one notification into a BetterDisplayCommand. decode reads the fields one
 * by one and hands the control's name to controlTargetNamed, which searches a fixed table. An
 * unknown name fails the decode, while an absent one just leaves controlTarget empty.
 */
#include "BetterDisplaySupport/BetterDisplayCommand.h"

#include "Loggable/LogText.h"
#include "OrvaneCore/JsonFields.h"

#include <array>

namespace orvane {

std::optional<BetterDisplayCommand::ControlTarget> BetterDisplayCommand::controlTargetNamed(const QString &name)
{
    using T = ControlTarget;
    // One row for each of the 21 enumerators. A new enumerator without a row would still compile,
    // but decode would refuse its name.
    static const std::array<std::pair<const char *, T>, 21> names{{
        {"combinedBrightness", T::combinedBrightness},
        {"hardwareBrightness", T::hardwareBrightness},
        {"softwareBrightness", T::softwareBrightness},
        {"volume", T::volume},
        {"mute", T::mute},
        {"hardwareContrast", T::hardwareContrast},
        {"redHardwareBlackLevel", T::redHardwareBlackLevel},
        {"greenHardwareBlackLevel", T::greenHardwareBlackLevel},
        {"blueHardwareBlackLevel", T::blueHardwareBlackLevel},
        {"redHardwareGain", T::redHardwareGain},
        {"greenHardwareGain", T::greenHardwareGain},
        {"blueHardwareGain", T::blueHardwareGain},
        {"gain", T::gain},
        {"gamma", T::gamma},
        {"rGamma", T::rGamma},
        {"gGamma", T::gGamma},
        {"bGamma", T::bGamma},
        {"temperature", T::temperature},
        {"contrast", T::contrast},
        {"blueLight", T::blueLight},
        {"underscan", T::underscan},
    }};
    // The match is exact and case-sensitive: "volume" is found, "Volume" is not.
    for (const auto &[text, target] : names)
        if (name == QLatin1String(text))
            return target;
    return std::nullopt;
}

Decoded<BetterDisplayCommand> BetterDisplayCommand::decode(const QByteArray &json)
{
    return decodeJsonObject<BetterDisplayCommand>(json, [](JsonFields &f) {
        BetterDisplayCommand c;
        if (const auto target = f.string("controlTarget")) {
            c.controlTarget = controlTargetNamed(*target);
            if (!c.controlTarget)
                f.fail(QStringLiteral("Cannot initialize ControlTarget from invalid value %1")
                           .arg(LogText::escaped(*target, 64)));
        }
        // The 0 only fills the field: a missing ID has already failed the decode through required.
        c.displayID = f.required("displayID", &JsonFields::integer).value_or(0);
        c.maxValue = f.integer("maxValue");
        c.value = f.integer("value");
        c.customSymbol = f.string("customSymbol");
        return c;
    });
}

} // namespace orvane
