// The helper's MediaImage: PNG and JPEG through libpng and libjpeg, so that
// the helper, which only recompresses covers, loads no Qt GUI library. It
// writes what the app's build writes: a baseline JPEG (4:2:0, or grey for a
// grey picture, alpha left out) wrapped as a TIFF.
#include "MediaBridge/MediaImage.h"

#include "MediaBridge/JpegTiff.h"

#include "Platform/Mpris/MprisPlayerState.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace orvane {

// The pixels, 8 bits a sample, rows one after the other with no padding:
// grey, RGB or RGBA. A recompressed picture keeps only its size: its
// JPEG stream is what travels.
struct MediaImage::Picture {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<unsigned char> pixels;

    bool operator==(const Picture &) const = default;
};

namespace {
constexpr qint64 largestDecodedBytes = qint64(largestArtworkMiB) * 1024 * 1024;

bool fitsTheLimit(qint64 width, qint64 height)
{
    return width > 0 && height > 0 && width * height * 4 <= largestDecodedBytes;
}

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jpegFailed(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError *>(info->err)->jump, 1);
}

void jpegQuiet(j_common_ptr) {}

void quietErrors(JpegError &error)
{
    jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegFailed;
    error.manager.output_message = jpegQuiet;
}

// No object with a destructor lives between setjmp and a longjmp below:
// what must be freed is freed by the libraries' own destroy calls.
bool decodeJpeg(const QByteArray &data, MediaImage::Picture &out)
{
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = &error.manager;
    quietErrors(error);
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(data.constData()), (unsigned long)data.size());
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || !fitsTheLimit(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&info);
    out.width = int(info.output_width);
    out.height = int(info.output_height);
    out.channels = info.output_components;
    out.pixels.resize(size_t(out.width) * out.height * out.channels);
    const size_t stride = size_t(out.width) * out.channels;
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out.pixels.data() + stride * info.output_scanline;
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            break;
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

bool decodePng(const QByteArray &data, MediaImage::Picture &out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.constData(), size_t(data.size())))
        return false;
    if (!fitsTheLimit(image.width, image.height)) {
        png_image_free(&image);
        return false;
    }
    // Grey stays grey, alpha stays; 16-bit samples become 8-bit ones, taken
    // as sRGB like 8-bit ones (libpng would take them as linear light).
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    if (image.format & PNG_FORMAT_FLAG_ALPHA)
        image.format = PNG_FORMAT_RGBA;
    else if (image.format & PNG_FORMAT_FLAG_COLOR)
        image.format = PNG_FORMAT_RGB;
    else
        image.format = PNG_FORMAT_GRAY;
    out.width = int(image.width);
    out.height = int(image.height);
    out.channels = int(PNG_IMAGE_PIXEL_CHANNELS(image.format));
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

std::optional<QByteArray> encodeJpeg(const MediaImage::Picture &picture, int quality)
{
    if (picture.pixels.empty() || picture.width <= 0 || picture.height <= 0)
        return std::nullopt;
    const bool grey = picture.channels == 1;
    // A row without alpha, as the encoder takes it.
    std::vector<unsigned char> row(size_t(picture.width) * (grey ? 1 : 3));
    jpeg_compress_struct info{};
    JpegError error{};
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    info.err = &error.manager;
    quietErrors(error);
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return std::nullopt;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(picture.width);
    info.image_height = JDIMENSION(picture.height);
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const size_t stride = size_t(picture.width) * picture.channels;
    while (info.next_scanline < info.image_height) {
        const unsigned char *in = picture.pixels.data() + stride * info.next_scanline;
        if (grey || picture.channels == 3) {
            std::copy(in, in + row.size(), row.begin());
        } else {
            for (int x = 0; x < picture.width; ++x)
                std::copy(in + 4 * x, in + 4 * x + 3, row.begin() + 3 * x);
        }
        JSAMPROW rows = row.data();
        jpeg_write_scanlines(&info, &rows, 1);
    }
    jpeg_finish_compress(&info);
    QByteArray jpeg(reinterpret_cast<const char *>(buffer), qsizetype(size));
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return jpeg;
}

bool isPng(const QByteArray &data)
{
    return data.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1a\n"));
}

bool isJpeg(const QByteArray &data)
{
    return data.startsWith(QByteArrayLiteral("\xff\xd8\xff"));
}
} // namespace

MediaImage::MediaImage(std::shared_ptr<const Picture> picture, QByteArray jpeg)
    : m_picture(std::move(picture)), m_jpeg(std::move(jpeg)), m_tiff(std::make_shared<TiffCache>())
{}

bool MediaImage::operator==(const MediaImage &other) const
{
    return *m_picture == *other.m_picture && m_jpeg == other.m_jpeg;
}

std::optional<MediaImage> MediaImage::fromData(const QByteArray &data)
{
    Picture picture;
    if (!(isPng(data) ? decodePng(data, picture) : isJpeg(data) && decodeJpeg(data, picture)))
        return std::nullopt;
    return MediaImage(std::make_shared<const Picture>(std::move(picture)), {});
}

std::optional<QByteArray> MediaImage::tiffRepresentation() const
{
    std::call_once(m_tiff->made, [this] {
        if (!m_jpeg.isEmpty())
            m_tiff->data = tiffWrappingJpeg(m_jpeg);
        // A picture never recompressed (the helper sends none such) travels
        // as a JPEG of the highest quality.
        if (!m_tiff->data)
            if (const auto jpeg = encodeJpeg(*m_picture, 100))
                m_tiff->data = tiffWrappingJpeg(*jpeg);
    });
    return m_tiff->data;
}

std::optional<MediaImage> MediaImage::recompressed(double factor) const
{
    if (!std::isfinite(factor))
        return std::nullopt;
    const auto jpeg = encodeJpeg(*m_picture, int(std::lround(std::clamp(factor, 0.0, 1.0) * 100)));
    if (!jpeg)
        return std::nullopt;
    return MediaImage(
        std::make_shared<const Picture>(Picture{m_picture->width, m_picture->height, m_picture->channels, {}}), *jpeg);
}

} // namespace orvane
