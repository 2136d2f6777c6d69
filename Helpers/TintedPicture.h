#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QList>

#include <optional>

namespace orvane {

// Output-device pictures drawn as symbols are: their shape in one colour.
// Kept per picture, colour and (half-pixel steps of) scale, so a frame, even
// one of a scaled transition, does not make a new one.
class TintedPicture {
public:
    // None when there is no picture.
    QImage picture(const std::optional<QIcon> &icon, const QSize &points, const QColor &color, double scale);

private:
    struct Key {
        QRgb color;
        double scale;
        QSize points;
        bool operator==(const Key &) const = default;
    };
    QList<std::pair<Key, QImage>> m_cache;
    qint64 m_iconKey = 0;
};

} // namespace orvane
