#include "Helpers/Drawing.h"
#include "Helpers/Placement.h"
#include "Helpers/Transitions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

using namespace orvane;

namespace {
// A 100 × 100 picture with a white square at (25, 25, 50, 50) drawn through
// paintTransitioned in the given state.
QImage squareIn(const TransitionEffect &state, double progress, double dpr = 1)
{
    QImage img(QSize(100, 100) * dpr, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    QPainter p(&img);
    const QRectF square(25, 25, 50, 50);
    paintTransitioned(p, square, square, state, progress, [&](QPainter &q) { q.fillRect(square, Qt::white); });
    return img;
}
int channelDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                     std::abs(qAlpha(a) - qAlpha(b))});
}
int alphaAt(const QImage &img, double x, double y)
{
    const double s = img.devicePixelRatio();
    return qAlpha(img.pixel(int(x * s), int(y * s)));
}
} // namespace

TEST(TransitionPainting, EachEffectActsOnTheContentAsOnePicture)
{
    // In place.
    QImage plain = squareIn({}, 1);
    EXPECT_EQ(alphaAt(plain, 50, 50), 255);
    EXPECT_EQ(alphaAt(plain, 20, 50), 0);

    // Group opacity.
    EXPECT_NEAR(alphaAt(squareIn({.opacity = 0.5}, 0), 50, 50), 128, 2);
    EXPECT_EQ(alphaAt(squareIn({.opacity = 0}, 0), 50, 50), 0);

    // Scale about the square's centre: its corners stay empty.
    QImage half = squareIn({.scale = 0.5}, 0);
    EXPECT_EQ(alphaAt(half, 50, 50), 255);
    EXPECT_EQ(alphaAt(half, 30, 30), 0);
    EXPECT_EQ(alphaAt(half, 40, 40), 255);

    // Offset.
    QImage moved = squareIn({.offset = {0, 20}}, 0);
    EXPECT_EQ(alphaAt(moved, 50, 30), 0);
    EXPECT_EQ(alphaAt(moved, 50, 90), 255);

    // A move from the bottom edge by the view's own height at progress 0.
    QImage fromEdge = squareIn({.moveEdge = Edge::bottom}, 0);
    EXPECT_EQ(alphaAt(fromEdge, 50, 50), 0);
    EXPECT_EQ(alphaAt(fromEdge, 50, 85), 255);

    // Blur softens the edges both ways, at any pixel ratio.
    for (double dpr : {1.0, 2.0}) {
        QImage soft = squareIn({.blur = 10}, 0, dpr);
        EXPECT_GT(alphaAt(soft, 22, 50), 20) << dpr;
        EXPECT_LT(alphaAt(soft, 27, 50), 230) << dpr;
        EXPECT_GT(alphaAt(soft, 50, 50), 245) << dpr;
    }
}

// A transition's blur is made once per show or hide: further frames paint the
// content sharp and blend the kept blur in by the blur of their moment. The
// kept blur looks like the blur made afresh, and the edges still soften.
TEST(TransitionPainting, TheBlurIsMadeOncePerTransitionAndLooksTheSame)
{
    const QRectF square(25, 25, 50, 50);
    TransitionPainter transition;
    int paints = 0;
    auto frame = [&](double blur) {
        QImage img(QSize(200, 200), QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(2);
        img.fill(Qt::transparent);
        QPainter p(&img);
        transition.paint(p, square, square, {.blur = blur}, 0, 10, [&](QPainter &q) {
            ++paints;
            q.fillRect(square, Qt::white);
        });
        return img;
    };
    const QImage fullBlur = frame(10);
    EXPECT_EQ(paints, 1);
    const QImage afresh = squareIn({.blur = 10}, 0, 2);
    int worst = 0;
    for (int y = 0; y < afresh.height(); ++y)
        for (int x = 0; x < afresh.width(); ++x)
            worst = std::max(worst, std::abs(qAlpha(afresh.pixel(x, y)) - qAlpha(fullBlur.pixel(x, y))));
    EXPECT_LE(worst, 16) << "the kept blur differs from one made at full resolution";

    const QImage halfway = frame(5);
    EXPECT_EQ(paints, 2) << "the sharp content only";
    EXPECT_GT(alphaAt(halfway, 22, 50), 10);
    EXPECT_GT(alphaAt(halfway, 27, 50), alphaAt(fullBlur, 27, 50));
    frame(1);
    EXPECT_EQ(paints, 3);

    transition.forget(); // the next show
    frame(5);
    EXPECT_EQ(paints, 5);
}

// The shadow kept between frames can be let go; the next frame makes the
// same picture again.
TEST(Drawing, AReleasedShadowComesBackTheSame)
{
    QPainterPath pill;
    pill.addRoundedRect(QRectF(20, 20, 120, 30), 15, 15);
    auto frame = [&] {
        QImage img(QSize(160, 70), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        paintShadow(p, pill, 6, QColor(0, 0, 0, 90));
        return img;
    };
    const QImage kept = frame();
    EXPECT_GT(keptShadowBytes(), 0);
    releaseKeptShadow();
    EXPECT_EQ(keptShadowBytes(), 0);
    EXPECT_EQ(frame(), kept);
    EXPECT_GT(keptShadowBytes(), 0);
}

// A repaint of a small region makes layers as small as the region, with the
// pixels the whole layers have there: nested, knocked out, antialiased and
// drawn back at a fractional place, at 1× and 2×.
TEST(Drawing, ALayerOfTheVisiblePartHasTheWholeLayersPixelsThere)
{
    const QRectF bounds(0, 0, 150, 40);
    auto draw = [&](double dpr, std::optional<QRect> clip, QSize &innerSize) {
        QImage img(QSize(180, 60) * dpr, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(dpr);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        if (clip)
            p.setClipRect(*clip);
        p.translate(10.3, 7.6);
        OffscreenLayer outer(bounds, p, OffscreenLayer::Extent::visiblePart);
        QPainter &o = outer.painter();
        o.fillRect(bounds, QColor(40, 40, 40, 230));
        {
            OffscreenLayer inner(bounds, o, OffscreenLayer::Extent::visiblePart);
            QPainter &i = inner.painter();
            i.setBrush(Qt::white);
            i.drawEllipse(QRectF(12.2, 4.7, 120.4, 30.1));
            i.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            i.fillRect(QRectF(60.2, 5.5, 20.3, 20), Qt::black);
            innerSize = inner.finish().size();
            inner.drawOnto(o);
        }
        outer.drawOnto(p, 0.8);
        p.end();
        return img;
    };
    for (double dpr : {1.0, 2.0}) {
        QSize wholeSize;
        const QImage whole = draw(dpr, std::nullopt, wholeSize);
        for (const QRect clip : {QRect(40, 10, 13, 30), QRect(100, 20, 200, 200), QRect(0, 0, 12, 9)}) {
            QSize partSize;
            const QImage part = draw(dpr, clip, partSize);
            const QRect inPixels(clip.topLeft() * dpr, clip.size() * dpr);
            int worst = 0, outside = 0;
            for (int y = 0; y < part.height(); ++y)
                for (int x = 0; x < part.width(); ++x) {
                    if (inPixels.contains(x, y))
                        worst = std::max(worst, channelDifference(part.pixel(x, y), whole.pixel(x, y)));
                    else
                        outside += qAlpha(part.pixel(x, y)) != 0;
                }
            // Antialiased edges may come out a level apart on a smaller device.
            EXPECT_LE(worst, 1) << dpr << " " << clip.x();
            EXPECT_EQ(outside, 0) << dpr << " " << clip.x();
            EXPECT_LT(partSize.width() * partSize.height(), wholeSize.width() * wholeSize.height() / 2)
                << dpr << " " << clip.x();
        }
    }
}

TEST(Drawing, BlurKeepsTheAmountOfInkAndSpreadsIt)
{
    QImage dot(40, 40, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::transparent);
    QPainter(&dot).fillRect(QRect(15, 15, 10, 10), Qt::black);
    const QImage soft = blurred(dot, 6);
    auto ink = [](const QImage &img) {
        long sum = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                sum += qAlpha(img.pixel(x, y));
        return sum;
    };
    EXPECT_NEAR(double(ink(soft)), double(ink(dot)), ink(dot) * 0.05);
    EXPECT_GT(qAlpha(soft.pixel(12, 20)), 0);
    EXPECT_LT(qAlpha(soft.pixel(20, 20)), 255);
    // Symmetric about the dot's centre.
    EXPECT_NEAR(qAlpha(soft.pixel(12, 20)), qAlpha(soft.pixel(27, 20)), 3);
    // Radius 0 leaves the picture alone.
    EXPECT_EQ(blurred(dot, 0), dot);
}

TEST(Drawing, BrightnessAddsToEveryChannel)
{
    EXPECT_EQ(brightened(QColor(0, 0, 0), 0.5).red(), 128);
    EXPECT_EQ(brightened(QColor(0, 122, 255), 0.7).rgb(), QColor(179, 255, 255).rgb());
    EXPECT_EQ(brightened(QColor(255, 255, 255), -1.0).rgb(), QColor(0, 0, 0).rgb());
    QColor translucent(100, 100, 100, 100);
    EXPECT_EQ(brightened(translucent, 0.1).alpha(), 100);
}

TEST(Drawing, PlacesAFrameByPosition)
{
    const QSizeF area(1000, 500), size(200, 40);
    struct Case {
        Alignment alignment;
        QPointF origin;
    };
    for (const Case &c : {Case{Alignment::bottom(), {400, 460}}, Case{Alignment::topLeading(), {0, 0}},
                          Case{Alignment::topTrailing(), {800, 0}}, Case{Alignment::leading(), {0, 230}},
                          Case{Alignment::bottomTrailing(), {800, 460}},
                          // "Center": 0.8 of the area's height meets 0.8 of the frame's.
                          Case{Alignment::oneQuarterCenter(), {400, 400 - 32}}})
        EXPECT_EQ(placedRect(area, size, c.alignment), QRectF(c.origin, size)) << c.alignment.rawValue().toStdString();
}
