#pragma once

#include <QByteArray>

#include <memory>
#include <mutex>
#include <optional>

class QImage;

namespace orvane {

// A picture that travels as its TIFF data. Decoding goes through an
// allocation limit, so a picture that claims to be huge becomes no picture
// instead of taking the memory. The picture never changes, so its TIFF data
// is made once and shared by the copies. A recompressed picture keeps the
// JPEG stream it was read from, and its TIFF wraps that stream (TIFF's JPEG
// compression): the same pixels at a twentieth of the bitmap's size, made
// without touching a pixel.
//
// Two builds of it: the app's (MediaImage.cpp, on Qt's image readers, with
// the picture as a QImage) and the helper's (MediaImageCodecs.cpp, on
// libjpeg and libpng, with no Qt GUI library in the process). Each program
// links one of them.
class MediaImage {
public:
    // The app's build only.
    explicit MediaImage(QImage image, QByteArray jpeg = {});

    // The app's build: any format Qt reads (PNG, JPEG, TIFF, …). The
    // helper's: PNG and JPEG. None for bytes that are no picture or one over
    // the limit.
    static std::optional<MediaImage> fromData(const QByteArray &data);

    // The TIFF representation; none for a picture that has none (a null image).
    std::optional<QByteArray> tiffRepresentation() const;
    // The picture recompressed as JPEG at quality factor (0…1), as a new
    // picture; none when a step fails.
    std::optional<MediaImage> recompressed(double factor) const;

    // The app's build only.
    const QImage &image() const;
    bool operator==(const MediaImage &other) const;

    // What each build holds of the pixels.
    struct Picture;

private:
    MediaImage(std::shared_ptr<const Picture> picture, QByteArray jpeg);

    struct TiffCache {
        std::once_flag made;
        std::optional<QByteArray> data;
    };

    std::shared_ptr<const Picture> m_picture;
    // The stream the picture was decoded from, when it is a JPEG; else empty.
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
