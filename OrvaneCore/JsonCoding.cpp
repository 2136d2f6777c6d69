/*
 * Finds the single known case name among an object's keys.
 */
#include "OrvaneCore/JsonCoding.h"

namespace orvane {

Decoded<QString> decodeCaseKey(const QJsonValue &json, const QStringList &caseNames)
{
    if (!json.isObject())
        return Decoded<QString>::failure(QStringLiteral("Expected an object naming one case."));
    QStringList found;
    const QJsonObject object = json.toObject();
    for (auto it = object.begin(); it != object.end(); ++it)
        if (caseNames.contains(it.key()))
            found << it.key();
    // With "all" and "separate" known, {"all":{},"x":1} gives "all", while {} and an object
    // holding both names fail.
    if (found.size() != 1)
        return Decoded<QString>::failure(invalidKeyCountError());
    return {found.first(), {}};
}

} // namespace orvane
