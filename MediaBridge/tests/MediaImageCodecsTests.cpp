// The helper's pictures (libjpeg and libpng): what it sends must read back in
// the app as the app's own recompression would, a JPEG at the same size.
#include "MediaBridge/MediaImage.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <cmath>

using namespace orvane;

namespace {
// Detail in every 8×8 block, so that the JPEG is not trivial.
QImage cover(QImage::Format format)
{
    // Drawn in ARGB32 whatever format is asked for, so that each case starts from the same pixels:
    // opaque where x < 60, alpha 128 from there on. Converting to a format without alpha, such as
    // RGB32, drops that difference.
    QImage image(120, 90, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba((x * 7) % 256, (y * 11) % 256, ((x ^ y) * 5) % 256, x < 60 ? 255 : 128));
    return image.convertToFormat(format);
}

// Encodes through Qt alone, so the inputs do not depend on the code under test. A quality of -1
// leaves the choice to Qt's writer.
QByteArray write(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

QImage read(const QByteArray &bytes, QByteArray *format = nullptr)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The format is asked for before read(), while the device still stands at the start of the
    // picture.
    if (format)
        *format = reader.format();
    return reader.read();
}

// The largest difference of a colour channel between the two pictures.
int largestDifference(const QImage &a, const QImage &b)
{
    // The bounds of a drive the loops, so b must be at least as large. Alpha is not compared.
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max(
                {largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}
} // namespace

TEST(MediaImageCodecs, PicturesTravelAsTheAppsOwnRecompression)
{
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"PNG, colour", write(cover(QImage::Format_RGB32), "png")},
        {"PNG, with alpha", write(cover(QImage::Format_ARGB32), "png")},
        {"PNG, grey", write(cover(QImage::Format_Grayscale8), "png")},
        {"PNG, 16 bits a sample", write(cover(QImage::Format_RGBA64), "png")},
        {"PNG, a palette", write(cover(QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8), "png")},
        {"JPEG, colour", write(cover(QImage::Format_RGB32), "jpeg", 90)},
        {"JPEG, grey", write(cover(QImage::Format_Grayscale8), "jpeg", 90)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto picture = MediaImage::fromData(c.bytes);
        ASSERT_TRUE(picture);
        EXPECT_TRUE(*picture == *MediaImage::fromData(c.bytes));
        const auto recompressed = picture->recompressed(0.5);
        ASSERT_TRUE(recompressed);
        const auto tiff = recompressed->tiffRepresentation();
        ASSERT_TRUE(tiff);
        QByteArray format;
        const QImage sent = read(*tiff, &format);
        EXPECT_EQ(format, "tiff");
        ASSERT_EQ(sent.size(), QSize(120, 90));
        // 120 × 90 is 10,800, one byte a pixel: even a grey bitmap would not stay below it, and
        // colour at three bytes a pixel would need 32,400.
        EXPECT_LT(tiff->size(), 120 * 90) << "a JPEG inside, not a bitmap";
        // What the app's build makes of the same bytes: Qt's JPEG at quality 50.
        const QImage own = read(write(read(c.bytes), "jpeg", 50));
        // Two JPEG encoders may round differently, so a channel may be off by up to 12 and the
        // pictures are not compared for equality.
        EXPECT_LE(largestDifference(sent, own), 12);
        EXPECT_EQ(sent.isGrayscale(), own.isGrayscale());
    }
}

TEST(MediaImageCodecs, WhatIsNoPictureOrTooBigGivesNone)
{
    // At four bytes a pixel 2048 × 2048 is 16,777,216 bytes, exactly the limit and still accepted;
    // one more column adds 8,192 bytes and is refused. The flat fill keeps the encoded files
    // small, so it is the decoded size that decides.
    QImage largest(2048, 2048, QImage::Format_RGB32), wider(2049, 2048, QImage::Format_RGB32);
    largest.fill(Qt::darkCyan);
    wider.fill(Qt::darkCyan);
    EXPECT_TRUE(MediaImage::fromData(write(largest, "png"))) << "16 MiB decoded";
    EXPECT_TRUE(MediaImage::fromData(write(largest, "jpeg")));
    EXPECT_FALSE(MediaImage::fromData(write(wider, "png"))) << "over 16 MiB decoded";
    EXPECT_FALSE(MediaImage::fromData(write(wider, "jpeg")));

    const QByteArray png = write(cover(QImage::Format_RGB32), "png"), jpeg = write(cover(QImage::Format_RGB32), "jpeg");
    // Cut-off files count as no picture even when they begin correctly, and so does a whole BMP,
    // which Qt itself could read.
    for (const QByteArray &bytes : {QByteArray(), QByteArray("not a picture"), png.left(60), jpeg.left(4),
                                    QByteArray("\x89PNG\r\n\x1a\n"), write(cover(QImage::Format_RGB32), "bmp")})
        EXPECT_FALSE(MediaImage::fromData(bytes)) << bytes.left(16).toHex().toStdString();

    const auto picture = MediaImage::fromData(png);
    ASSERT_TRUE(picture);
    // NaN has no place in an order, so it cannot be clamped as -3 is; it gives no picture.
    EXPECT_FALSE(picture->recompressed(std::nan("")));
    EXPECT_TRUE(picture->recompressed(-3)) << "clamped to the lowest quality";
    EXPECT_TRUE(picture->tiffRepresentation()) << "never recompressed: a JPEG at the highest quality";
}
