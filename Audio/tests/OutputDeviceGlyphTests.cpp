#include "Audio/OutputDeviceIdentification.h"
#include "Glyphs/VolumeGlyphs.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace orvane;

// The output device's own picture through the volume glyph's template drawing.
TEST(AudioOutputIcon, RenderedDeviceIconWithAndWithoutTheMuteSlash)
{
    const QString out = QDir::current().absoluteFilePath("test-output/volume-glyph");
    QDir().mkpath(out);
    const QImage logo = DeviceImage::appImage("logo.bluetooth").icon().pixmap(QSize(28, 28)).toImage();
    ASSERT_FALSE(logo.isNull());
    for (bool bare : {false, true}) {
        for (bool muted : {false, true}) {
            QImage img(QSize(40, 40), QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
            QPainter p(&img);
            paintAudioOutputIcon(p, QRectF(0, 0, 40, 40), bare ? logo.scaled(24, 24) : logo, muted ? 1 : 0, Qt::white,
                                 bare);
            p.end();
            const QString name = QString("output-%1%2.png").arg(bare ? "bare" : "framed", muted ? "-muted" : "");
            ASSERT_TRUE(img.save(out + "/" + name));
            // The bar starts at the frame's corner: the first stretch of the
            // diagonal is painted only when muted (the logo stays clear of it).
            const QRectF frame
                = audioOutputIconLayout(QRectF(0, 0, 40, 40), bare ? QSizeF(24, 24) : QSizeF(28, 28), bare).frame;
            const QPointF onSlash = frame.topLeft() + QPointF(3, 3) * (frame.height() / frame.width());
            EXPECT_EQ(qAlpha(img.pixel(onSlash.toPoint())) > 128, muted) << name.toStdString();
            // Drawn as a template: only the foreground colour.
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (const QRgb px = img.pixel(x, y); qAlpha(px) == 255) {
                        ASSERT_EQ(px, qRgba(255, 255, 255, 255));
                    }
        }
    }
}
