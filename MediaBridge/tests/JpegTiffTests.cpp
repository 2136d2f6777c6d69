#include "MediaBridge/JpegTiff.h"
#include "MediaBridge/MediaImage.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <gtest/gtest.h>

using namespace orvane;

namespace {
// A cover with detail in every 8×8 block, so that the JPEG is not trivial.
QImage cover(QImage::Format format = QImage::Format_RGB32)
{
    QImage image(120, 90, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7) % 256, (y * 11) % 256, ((x ^ y) * 5) % 256));
    return image.convertToFormat(format);
}

QByteArray jpeg(const QImage &image, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(50);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

QImage read(const QByteArray &bytes, QByteArray *format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    *format = reader.format();
    return reader.read();
}
} // namespace

// The TIFF holds the stream as it is: a TIFF reader gets the very pixels a
// JPEG reader gets, in colour and in grey.
TEST(JpegTiff, ReadsBackAsTheSamePixels)
{
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_Grayscale8}) {
        SCOPED_TRACE(format);
        const QByteArray stream = jpeg(cover(format));
        const auto tiff = tiffWrappingJpeg(stream);
        ASSERT_TRUE(tiff);
        EXPECT_LT(tiff->size(), stream.size() + 200);
        QByteArray readAs;
        const QImage fromTiff = read(*tiff, &readAs);
        EXPECT_EQ(readAs, "tiff");
        ASSERT_EQ(fromTiff.size(), QSize(120, 90));
        const QImage fromJpeg = QImage::fromData(stream, "jpeg");
        EXPECT_EQ(fromTiff.convertToFormat(QImage::Format_RGB32), fromJpeg.convertToFormat(QImage::Format_RGB32));
    }
}

TEST(JpegTiff, StreamsItCannotDescribeGiveNone)
{
    const QByteArray stream = jpeg(cover());
    QByteArray adobe = stream;
    // An Adobe segment (colour transform) right after the start of image.
    adobe.insert(2, QByteArray::fromHex("ffee000e41646f626500640000000000"));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    cover().save(&buffer, "PNG");
    const std::vector<std::pair<const char *, QByteArray>> cases = {
        {"empty", QByteArray()},
        {"a PNG", png},
        {"progressive", jpeg(cover(), true)},
        {"Adobe's colour transform", adobe},
        {"cut before the frame header", stream.left(30)},
        {"a segment running past the end", stream.left(4) + QByteArray::fromHex("ffff")},
    };
    for (const auto &[what, bytes] : cases)
        EXPECT_FALSE(tiffWrappingJpeg(bytes)) << what;
}

// What the helper sends: a recompressed cover's TIFF is the small JPEG one
// and reads back as the picture the helper holds; a picture made from a
// bitmap still goes as an uncompressed TIFF.
TEST(JpegTiff, RecompressedPicturesTravelAsTheirJpeg)
{
    const auto recompressed = MediaImage(cover()).recompressed(0.5);
    ASSERT_TRUE(recompressed);
    const auto tiff = recompressed->tiffRepresentation();
    ASSERT_TRUE(tiff);
    EXPECT_LT(tiff->size(), 120 * 90 * 3 / 4);
    const auto back = MediaImage::fromData(*tiff);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->image().convertToFormat(QImage::Format_RGB32),
              recompressed->image().convertToFormat(QImage::Format_RGB32));

    const MediaImage bitmap(cover());
    const auto plain = bitmap.tiffRepresentation();
    ASSERT_TRUE(plain);
    EXPECT_GT(plain->size(), 120 * 90 * 3);
    const auto plainBack = MediaImage::fromData(*plain);
    ASSERT_TRUE(plainBack);
    EXPECT_EQ(plainBack->image().convertToFormat(QImage::Format_RGB32), cover());
}
