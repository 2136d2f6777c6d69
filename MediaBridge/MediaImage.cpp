// The app's MediaImage: Qt's image readers and writers, the picture as a QImage.
#include "MediaBridge/MediaImage.h"

#include "MediaBridge/JpegTiff.h"

#include "Platform/Mpris/MprisPlayerState.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <cmath>

namespace orvane {

struct MediaImage::Picture {
    QImage image;
};

namespace {
// With no format given, QImageReader detects the type from the bytes. The limit is in MiB and is
// set before read(), so a picture that needs more comes back null and ends as none.
std::optional<QImage> decode(const QByteArray &data, const char *format = nullptr)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAllocationLimit(largestArtworkMiB);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

std::optional<QByteArray> encode(const QImage &image, const char *format, int quality = -1)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image))
        return std::nullopt;
    return bytes;
}
} // namespace

MediaImage::MediaImage(QImage image, QByteArray jpeg)
    : MediaImage(std::make_shared<const Picture>(Picture{std::move(image)}), std::move(jpeg))
{}

MediaImage::MediaImage(std::shared_ptr<const Picture> picture, QByteArray jpeg)
    : m_picture(std::move(picture)), m_jpeg(std::move(jpeg)), m_tiff(std::make_shared<TiffCache>())
{}

const QImage &MediaImage::image() const
{
    return m_picture->image;
}

// Pixels alone decide: two pictures with equal images match even if one carries a JPEG stream.
bool MediaImage::operator==(const MediaImage &other) const
{
    return image() == other.image();
}

std::optional<MediaImage> MediaImage::fromData(const QByteArray &data)
{
    // No stream is passed on, even for JPEG data, so this picture's TIFF is encoded from its
    // pixels.
    if (auto image = decode(data))
        return MediaImage(std::move(*image));
    return std::nullopt;
}

std::optional<QByteArray> MediaImage::tiffRepresentation() const
{
    // Concurrent callers wait here for the first one; after that data is not written again and can
    // be read without a lock. A failed attempt stays none and is not repeated.
    std::call_once(m_tiff->made, [this] {
        const QImage &pixels = image();
        if (!m_jpeg.isEmpty() && !pixels.isNull())
            m_tiff->data = tiffWrappingJpeg(m_jpeg);
        // Without alpha, three bytes a pixel: smaller, and much quicker to write.
        if (!m_tiff->data)
            m_tiff->data
                = encode(pixels.hasAlphaChannel() ? pixels : pixels.convertToFormat(QImage::Format_RGB888), "tiff");
    });
    return m_tiff->data;
}

std::optional<MediaImage> MediaImage::recompressed(double factor) const
{
    // The image is a bitmap already: no round through TIFF to get one.
    if (!std::isfinite(factor))
        return std::nullopt;
    // The factor is clamped, then scaled to Qt's 0…100 and rounded: 0.756 gives 76, 1.7 gives 100.
    const auto jpeg = encode(image(), "jpeg", int(std::lround(std::clamp(factor, 0.0, 1.0) * 100)));
    if (!jpeg)
        return std::nullopt;
    // Reading the JPEG back makes image() show the compressed pixels, the same ones that the TIFF
    // around this stream holds.
    if (auto image = decode(*jpeg, "jpeg"))
        return MediaImage(std::move(*image), *jpeg);
    return std::nullopt;
}

} // namespace orvane
