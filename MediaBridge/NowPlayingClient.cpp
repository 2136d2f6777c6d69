/*
 * Turns a client into JSON and back, and hashes it by the three fields that operator== compares.
 * Reading gathers errors in one JsonFields and checks it once at the end, so a half-read client is
 * not handed out.
 */
#include "MediaBridge/NowPlayingClient.h"

#include "OrvaneCore/JsonFields.h"

#include <limits>

namespace orvane {

QJsonObject NowPlayingClient::toJson() const
{
    QJsonObject json{{QStringLiteral("id"), id}};
    if (pid)
        json.insert(QStringLiteral("pid"), *pid);
    if (parentId)
        json.insert(QStringLiteral("parentId"), *parentId);
    return json;
}

Decoded<NowPlayingClient> NowPlayingClient::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        return Decoded<NowPlayingClient>::failure(QStringLiteral("Expected an object for the client"));
    JsonFields fields(json.toObject());
    NowPlayingClient client;
    const auto pid = fields.integer(QStringLiteral("pid"));
    // The range is checked before narrowing: 2147483648 is refused, where the cast would make it a
    // negative pid.
    if (pid && (*pid < std::numeric_limits<qint32>::min() || *pid > std::numeric_limits<qint32>::max()))
        fields.fail(QStringLiteral("The pid %1 does not fit in 32 bits").arg(*pid));
    else if (pid)
        client.pid = qint32(*pid);
    client.id = fields.required(QStringLiteral("id"), &JsonFields::string).value_or(QString());
    client.parentId = fields.string(QStringLiteral("parentId"));
    if (!fields.ok())
        return Decoded<NowPlayingClient>::failure(fields.error());
    return {client, {}};
}

size_t qHash(const NowPlayingClient &client, size_t seed)
{
    // The has_value() flags keep an absent pid apart from pid 0, and an absent parent from an
    // empty one.
    return qHashMulti(seed, client.pid.has_value(), client.pid.value_or(0), client.id, client.parentId.has_value(),
                      client.parentId.value_or(QString()));
}

} // namespace orvane
