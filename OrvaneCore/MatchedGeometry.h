#pragma once

#include <QHash>
#include <QSizeF>
#include <QString>

#include <optional>

namespace orvane {

// A namespace of matched geometry: one view is the source of an identifier
// and publishes its size there; other views in the same namespace take that
// size as their own. The notch window makes one per screen and hands it down
// through the HUD environment.
class GeometryNamespace {
public:
    void setSource(const QString &id, const QSizeF &size) { m_sources.insert(id, size); }
    void removeSource(const QString &id) { m_sources.remove(id); }
    // The source's size, or none while no view is the source.
    std::optional<QSizeF> sourceSize(const QString &id) const
    {
        auto it = m_sources.constFind(id);
        return it == m_sources.constEnd() ? std::nullopt : std::optional(*it);
    }

private:
    QHash<QString, QSizeF> m_sources;
};

} // namespace orvane
