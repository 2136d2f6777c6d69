#pragma once

#include <QJsonObject>
#include <QString>

#include <array>
#include <optional>

namespace orvane {

// Which layout the notch panel uses: the content below the notch, or parts
// beside it. Coded as a one-key object named after the case ({"expanded":{}}).
enum class ActivityStyle {
    expanded,
    leftRight,
    right,
};
inline constexpr std::array<ActivityStyle, 3> allActivityStyles
    = {ActivityStyle::expanded, ActivityStyle::leftRight, ActivityStyle::right};

QJsonObject toJson(ActivityStyle style);
struct DecodedActivityStyle {
    std::optional<ActivityStyle> value;
    QString error; // "Invalid number of keys found, expected one." when not exactly one key
};
DecodedActivityStyle activityStyleFromJson(const QJsonObject &json);

} // namespace orvane
