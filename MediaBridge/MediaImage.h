#pragma once

#include <QByteArray>
#include <QImage>

#include <memory>
#include <mutex>
#include <optional>

namespace orvane {

// A picture that travels as its TIFF data. Decoding goes through an
// allocation limit, so a picture that claims to be huge becomes no picture
// instead of taking the memory. The picture never changes, so its TIFF data
// is made once and shared by the copies. A recompressed picture keeps the
// JPEG stream it was read from, and its TIFF wraps that stream (TIFF's JPEG
// compression): the same pixels at a twentieth of the bitmap's size, made
// without touching a pixel.
class MediaImage {
public:
    explicit MediaImage(QImage image, QByteArray jpeg = {})
        : m_image(std::move(image)), m_jpeg(std::move(jpeg)), m_tiff(std::make_shared<TiffCache>())
    {}

    // Any format Qt reads (PNG, JPEG, TIFF, …); none for bytes that are no
    // picture or one over the limit.
    static std::optional<MediaImage> fromData(const QByteArray &data);

    // The TIFF representation; none for a picture that has none (a null image).
    std::optional<QByteArray> tiffRepresentation() const;
    // The picture recompressed as JPEG at quality factor (0…1), as a new
    // picture; none when a step fails.
    std::optional<MediaImage> recompressed(double factor) const;

    const QImage &image() const { return m_image; }
    bool operator==(const MediaImage &other) const { return m_image == other.m_image; }

private:
    struct TiffCache {
        std::once_flag made;
        std::optional<QByteArray> data;
    };

    QImage m_image;
    // The stream m_image was decoded from, when it is a JPEG; else empty.
    QByteArray m_jpeg;
    std::shared_ptr<TiffCache> m_tiff;
};

// The artwork box of an item. Copies of an item share one box.
struct MediaImageWrapper {
    std::optional<MediaImage> image;

    static std::shared_ptr<MediaImageWrapper> holding(std::optional<MediaImage> image)
    {
        return std::make_shared<MediaImageWrapper>(MediaImageWrapper{std::move(image)});
    }
};

} // namespace orvane
