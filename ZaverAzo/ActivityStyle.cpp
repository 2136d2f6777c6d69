/*
 * Writes an activity style as JSON and reads it back. Both directions take the key from
 * caseName(), so they agree on the spelling, and changing a name there makes objects written
 * earlier unreadable.
 */
#include "ZaverAzo/ActivityStyle.h"

namespace orvane {

namespace {
QString caseName(ActivityStyle style)
{
    switch (style) {
    case ActivityStyle::expanded: return QStringLiteral("expanded");
    case ActivityStyle::leftRight: return QStringLiteral("leftRight");
    case ActivityStyle::right: return QStringLiteral("right");
    }
    return {};
}
} // namespace

QJsonObject toJson(ActivityStyle style)
{
    return QJsonObject{{caseName(style), QJsonObject{}}};
}

DecodedActivityStyle activityStyleFromJson(const QJsonObject &json)
{
    if (json.size() != 1)
        return {std::nullopt, QStringLiteral("Invalid number of keys found, expected one.")};
    // The value must be an object too: {"right":1} has a known key but still ends as "Unknown case
    // right."
    for (ActivityStyle style : allActivityStyles)
        if (json.contains(caseName(style)) && json.value(caseName(style)).isObject())
            return {style, {}};
    return {std::nullopt, QStringLiteral("Unknown case %1.").arg(json.keys().value(0))};
}

} // namespace orvane
