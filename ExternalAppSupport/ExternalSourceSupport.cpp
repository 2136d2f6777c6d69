/*
 * Reads a source back from JSON, giving nullopt for a non-object and for a name that is absent or
 * not a string.
 */
#include "ExternalAppSupport/ExternalSourceSupport.h"

namespace orvane {

std::optional<ExternalSourceSupport> ExternalSourceSupport::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonValue name = json.toObject().value("name");
    if (!name.isString())
        return std::nullopt;
    return ExternalSourceSupport{name.toString()};
}

} // namespace orvane
