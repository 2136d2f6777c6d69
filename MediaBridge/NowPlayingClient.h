#pragma once

#include "Loggable/Loggable.h"
#include "OrvaneCore/JsonCoding.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace orvane {

// The app that plays: its process, its app id (the desktop entry id on this
// system) and the app it belongs to, when the player names one. Travels
// inside NowPlayingItem, over the helper connection too, and is stored in
// the now-playing app lists. JSON: {"pid":…, "id":…, "parentId":…}, with
// pid and parentId left out when absent.
struct NowPlayingClient : Loggable<NowPlayingClient> {
    std::optional<qint32> pid;
    QString id;
    std::optional<QString> parentId;

    NowPlayingClient() = default;
    explicit NowPlayingClient(QString id, std::optional<QString> parentId = std::nullopt,
                              std::optional<qint32> pid = std::nullopt)
        : pid(pid), id(std::move(id)), parentId(std::move(parentId))
    {}

    // True for the id, or for the parent's id when there is a parent.
    bool matches(const QString &text) const { return text == id || (parentId && *parentId == text); }

    QJsonObject toJson() const;
    // "id" is required; a value of the wrong type fails; other keys are ignored.
    static Decoded<NowPlayingClient> fromJson(const QJsonValue &json);

    bool operator==(const NowPlayingClient &other) const
    {
        return pid == other.pid && id == other.id && parentId == other.parentId;
    }
};

size_t qHash(const NowPlayingClient &client, size_t seed = 0);

} // namespace orvane
