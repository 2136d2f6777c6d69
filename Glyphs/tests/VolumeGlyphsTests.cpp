/*
 * Checks the volume glyphs in three ways: geometry is compared with numbers worked out by hand,
 * painting is checked by sampling pixels of rendered images, and the widget's animation is stepped
 * by setting its clock, so no test has to wait. Two tests also save pictures under
 * test-output/volume-glyph in the working directory.
 */
#include "Glyphs/VolumeGlyphs.h"

#include "Glyphs/VolumeGlyphWidgets.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvane;

TEST(VolumeGlyphs, WaveCountAndShiftByVolume)
{
    // NaN fails every comparison and -0.1 fits none of the ranges, so both fall through to three
    // waves.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::tuple<float, int, double>> cases = {
        {0.0f, 0, 50}, {0.001f, 1, 14}, {0.32f, 1, 14}, {0.33f, 2, 6}, {0.659f, 2, 6},
        {0.66f, 3, 4}, {1.0f, 3, 4},    {1.3f, 3, 4},   {-0.1f, 3, 4}, {nan, 3, 4},
    };
    for (const auto &[volume, waves, divisor] : cases) {
        EXPECT_EQ(volumeWaveCount(volume), waves) << volume;
        EXPECT_EQ(volumeIconOffsetDivisor(waves), divisor) << volume;
        const auto g = volumeIconGeometry(QRectF(0, 0, 26, 26), waves);
        EXPECT_EQ(int(g.waves.size()), waves);
        // The shift is negative, to the left: -26 / 50 = -0.52 without waves, -26 / 4 = -6.5 with
        // three.
        EXPECT_DOUBLE_EQ(g.xOffset, -26 / divisor);
    }
}

TEST(VolumeGlyphs, TheIconStaysSquareAndCentredInAWideSpace)
{
    const auto g = volumeIconGeometry(QRectF(0, 0, 60, 20), 3);
    // The side is min(60, 20) = 20 around the centre (30, 10), so the square starts at 30 - 10 =
    // 20.
    EXPECT_EQ(g.square, QRectF(20, 0, 20, 20));
    EXPECT_NEAR(g.speaker.boundingRect().center().y(), 10, 1e-6);
    EXPECT_NEAR(g.speaker.boundingRect().height(), 10, 1e-6); // half the side
    // Waves stand right of the speaker, each further out than the last.
    double lastRight = g.speaker.boundingRect().right();
    // The loop relies on the waves being stored from the innermost outwards. The first ends near
    // 30 + 5 + 3.17 + 0.75 = 38.9 (centre, shift, radius, half the stroke), past the speaker's
    // edge at 34.
    for (const auto &wave : g.waves) {
        EXPECT_GT(wave.boundingRect().right(), lastRight);
        lastRight = wave.boundingRect().right();
    }
}

TEST(SlashShape, BarAlongTheDiagonalAndClipCutOut)
{
    const QRectF r(0, 0, 40, 30); // diagonal 50, m = 30
    const QPainterPath full = SlashShape{1, false}.path(r);
    EXPECT_TRUE(full.contains(QPointF(20, 15))); // the centre lies on the diagonal
    // This point lies 47.5 along the diagonal of 50, close to the far end.
    EXPECT_TRUE(full.contains(QPointF(38, 28.5)));
    EXPECT_FALSE(full.contains(QPointF(35, 5))); // off the diagonal
    // Half of 50 ends the bar at 25: the first point lies 12.5 along the diagonal, the second
    // 37.5.
    const QPainterPath half = SlashShape{0.5, false}.path(r);
    EXPECT_TRUE(half.contains(QPointF(10, 7.5)));
    EXPECT_FALSE(half.contains(QPointF(30, 22.5))); // grows from the top-left
    const QPainterPath none = SlashShape{0, false}.path(r);
    EXPECT_FALSE(none.contains(r.center()));
    EXPECT_FALSE(none.contains(QPointF(2, 1.5)));

    const QPainterPath clip = SlashShape{1, true}.path(r);
    EXPECT_FALSE(clip.contains(QPointF(20, 15))); // cut out where the slash runs
    EXPECT_TRUE(clip.contains(QPointF(35, 5)));
    const QPainterPath noCut = SlashShape{0, true}.path(r);
    EXPECT_TRUE(noCut.contains(QPointF(20, 15))); // nothing is hidden
    // The clip bar is twice as thick as the visible one: 3m/20 against 3m/40.
    // 1.8 off the diagonal: inside the clip's cut (half 2.25), outside the
    // visible bar (half 1.125).
    const QPointF near(20 + 0.6 * 1.8, 15 - 0.8 * 1.8);
    // The diagonal runs along (0.8, 0.6) and (0.6, -0.8) is its unit normal, so the factor 1.8 or
    // 0.9 is the distance from the diagonal.
    EXPECT_FALSE(clip.contains(near));
    EXPECT_FALSE(full.contains(near));
    EXPECT_TRUE(full.contains(QPointF(20 + 0.6 * 0.9, 15 - 0.8 * 0.9)));
}

namespace {
QImage render(float volume, double slash)
{
    // 52 device pixels at a ratio of 2 make the 26 × 26 points that are painted below.
    QImage img(QSize(52, 52), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(2);
    // A new QImage has undefined pixels, and painted() reads their alpha.
    img.fill(Qt::transparent);
    QPainter p(&img);
    paintAnimatedSlashSpeaker(p, QRectF(0, 0, 26, 26), volume, slash, Qt::white);
    // Painting has to end before the image is returned; the painter's destructor would run only
    // after the return value is made.
    p.end();
    return img;
}
bool painted(const QImage &img, double x, double y)
{
    // pixel() counts device pixels and ignores the ratio, hence the factor 2. The glyph is opaque
    // white, so alpha above 128 means the pixel is more than half covered.
    return qAlpha(img.pixel(int(x * 2), int(y * 2))) > 128;
}
} // namespace

TEST(VolumeGlyphs, RenderedSpeakerShowsWavesAndSlash)
{
    const QString out = QDir::current().absoluteFilePath("test-output/volume-glyph");
    // QImage::save does not create missing folders.
    QDir().mkpath(out);
    struct Case {
        const char *name;
        float volume;
        double slash;
        int waves;
    };
    const std::vector<Case> cases = {
        {"0", 0, 0, 0},        {"0.32", 0.32f, 0, 1}, {"0.33", 0.33f, 0, 2},
        {"0.66", 0.66f, 0, 3}, {"1", 1, 0, 3},        {"muted", 0.5f, 1, 2},
    };
    for (const auto &c : cases) {
        const QImage img = render(c.volume, c.slash);
        ASSERT_TRUE(img.save(out + "/speaker-" + c.name + ".png")) << c.name;
        // The outermost wave's place, found from the geometry.
        const auto g = volumeIconGeometry(QRectF(0, 0, 26, 26), 3);
        // The geometry leaves the waves unshifted, so the offset for three waves is added here, as
        // painting does.
        const QRectF third = g.waves[2].boundingRect().translated(-26 / 4.0, 0);
        // The third wave ends near 13 + 9 + 9.52 + 0.75 - 6.5 = 25.8, and 0.8 inwards is the
        // middle of its 1.5 wide stroke. With two waves the glyph ends near 23.3, so this spot
        // stays empty.
        const double x = third.right() - 0.8, y = third.center().y();
        EXPECT_EQ(painted(img, x, y), c.waves == 3) << c.name;
        // The slash passes the top-left quarter of the diagonal only when muted.
        EXPECT_EQ(painted(img, 4, 4), c.slash > 0) << c.name;
    }
}

TEST(AudioOutputIcon, ThePictureAndTheSlashFollowThePaddedFrame)
{
    struct Case {
        QSizeF image;
        bool bare;
        QRectF expectedImage, expectedFrame;
    };
    // The framed room is 40 - 2 * 6 = 28 each way. 20 × 10 grows by 1.4 to 28 × 14 and, centred on
    // (20, 20), starts at (6, 13); the frame adds 6 on each side.
    const std::vector<Case> cases = {
        {QSizeF(20, 10), false, QRectF(6, 13, 28, 14), QRectF(0, 7, 40, 26)}, // scaled to fit, padded by 6
        {QSizeF(10, 10), false, QRectF(6, 6, 28, 28), QRectF(0, 0, 40, 40)},
        {QSizeF(24, 24), true, QRectF(8, 8, 24, 24), QRectF(7, 7, 26, 26)}, // its own size, padded by 1
    };
    for (const auto &c : cases) {
        const auto layout = audioOutputIconLayout(QRectF(0, 0, 40, 40), c.image, c.bare);
        EXPECT_EQ(layout.image, c.expectedImage);
        EXPECT_EQ(layout.frame, c.expectedFrame);
    }
}

TEST(AnimatedSlashSpeaker, TheSlashGrowsInsideAnAnimationAndAppearsAtOnceWithout)
{
    AnimatedSlashSpeaker speaker;
    speaker.resize(26, 26);
    HUDEnvironment env;
    env.hudValue = 0.5f;
    env.hudValueDisabled = true;
    speaker.setEnvironment(env);
    EXPECT_EQ(speaker.slash(), 1.0);

    env.hudValueDisabled = false;
    speaker.setEnvironment(env, &Animation::hudSpring());
    EXPECT_EQ(speaker.slash(), 1.0);
    // The widget reuses this one animation object, so the reference also serves the second run
    // below.
    auto &animation = speaker.slashAnimation();
    ASSERT_EQ(animation.state(), QAbstractAnimation::Running);
    // Setting the time runs the valueChanged handler directly, so slash() is up to date on the
    // next line.
    animation.setCurrentTime(animation.duration() / 4);
    EXPECT_GT(speaker.slash(), 0.0);
    EXPECT_LT(speaker.slash(), 1.0);
    animation.setCurrentTime(animation.duration());
    // An exact comparison works because the last step writes the target itself, not the spring's
    // value.
    EXPECT_EQ(speaker.slash(), 0.0);

    env.hudValueDisabled = true;
    speaker.setEnvironment(env, &Animation::hudSpring());
    EXPECT_EQ(speaker.slash(), 0.0); // grows from nothing
    animation.setCurrentTime(animation.duration());
    EXPECT_EQ(speaker.slash(), 1.0);
    QPalette palette = speaker.palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    speaker.setPalette(palette);
    // grab() paints the widget without showing it, and the colour is read from the palette during
    // that paint.
    const QImage shot = speaker.grab().toImage();
    EXPECT_TRUE(shot.save(QDir::current().absoluteFilePath("test-output/volume-glyph/speaker-widget-muted.png")));
}
