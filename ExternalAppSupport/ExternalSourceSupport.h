#pragma once

#include "Platform/Settings/SettingCodec.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace orvane {

// Which source handles the volume or brightness HUD events: the app itself,
// the system, or an outside display app. The name is the only identity.
struct ExternalSourceSupport {
    QString name;

    bool operator==(const ExternalSourceSupport &) const = default;

    static ExternalSourceSupport orvane() { return {QStringLiteral("Orvane")}; }
    static ExternalSourceSupport system() { return {QStringLiteral("System")}; }
    static ExternalSourceSupport lunar() { return {QStringLiteral("Lunar")}; }
    static ExternalSourceSupport betterDisplay() { return {QStringLiteral("BetterDisplay")}; }

    QJsonObject toJson() const { return QJsonObject{{"name", name}}; }
    // An object with a string "name"; other keys are dropped.
    static std::optional<ExternalSourceSupport> fromJson(const QJsonValue &json);

    std::optional<QJsonValue> toSetting() const { return QJsonValue(compactJson(toJson())); }
    static std::optional<ExternalSourceSupport> fromSetting(const QJsonValue &stored)
    {
        return decodeJsonString<ExternalSourceSupport>(stored, fromJson);
    }
};

inline size_t qHash(const ExternalSourceSupport &s, size_t seed = 0)
{
    return qHash(s.name, seed);
}

} // namespace orvane
