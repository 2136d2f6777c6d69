#pragma once

#include "Platform/Settings/Key.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace orvane {

// How big the notch panel's size option is; stored by its raw value.
enum class NotchSize : std::uint8_t {
    normal = 0,
    increased = 1,
    dynamic = 2,
};
inline constexpr std::array<NotchSize, 3> allNotchSizes = {NotchSize::normal, NotchSize::increased, NotchSize::dynamic};
// "Normal", "Increased", "Dynamic".
QString description(NotchSize size);
// None for a raw value other than 0, 1, 2.
std::optional<NotchSize> notchSizeFromRaw(qint64 raw);

template <>
struct SettingCodec<NotchSize> {
    static std::optional<QJsonValue> encode(NotchSize s) { return QJsonValue(int(s)); }
    static std::optional<NotchSize> decode(const QJsonValue &j)
    {
        auto n = SettingCodec<qint64>::decode(j);
        return n ? notchSizeFromRaw(*n) : std::nullopt;
    }
};

// The notch kit's settings.
namespace Keys {
const Key<NotchSize> &notchSize();
// One setting with the now-playing feature's key of the same name.
const Key<bool> &notchShowCloseButton();
// None: the panel follows its content's width.
const OptionalKey<double> &notchDynamicWidth(); // points
const Key<double> &notchSizeAdjustment(); // points, added to a measured notch's width
const Key<bool> &notchUseMenubarHeightOnNormalDisplays();
const Key<bool> &notchShowOnHover();
} // namespace Keys

} // namespace orvane
