#include "Helpers/Drawing.h"

#include <QPaintDevice>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace orvane {

QColor brightened(const QColor &color, double amount)
{
    const QColor c = color.toRgb();
    auto up = [amount](float v) { return std::clamp(float(v + amount), 0.0f, 1.0f); };
    return QColor::fromRgbF(up(c.redF()), up(c.greenF()), up(c.blueF()), c.alphaF());
}

QColor thickMaterialDark()
{
    return QColor::fromRgbF(0.16f, 0.16f, 0.17f, 0.92f);
}

namespace {

// Widths of three box passes whose sum approximates a Gaussian of sigma.
std::array<int, 3> boxWidths(double sigma)
{
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m = std::round((12 * sigma * sigma - 3 * lower * lower - 4 * 3 * lower - 3 * 3) / (-4 * lower - 4));
    std::array<int, 3> out{};
    for (int i = 0; i < 3; ++i)
        out[i] = i < m ? lower : upper;
    return out;
}

// One box pass along a line of n pixels, `stride` apart (in quint32s).
void boxLine(quint32 *line, int n, int stride, int radius, std::vector<quint32> &scratch)
{
    scratch.resize(n);
    for (int i = 0; i < n; ++i)
        scratch[i] = line[i * stride];
    const int width = 2 * radius + 1;
    std::array<int, 4> sum{};
    auto add = [&sum](quint32 p, int sign) {
        sum[0] += sign * int(p >> 24);
        sum[1] += sign * int((p >> 16) & 0xff);
        sum[2] += sign * int((p >> 8) & 0xff);
        sum[3] += sign * int(p & 0xff);
    };
    for (int i = 0; i <= std::min(radius, n - 1); ++i)
        add(scratch[i], 1);
    for (int i = 0; i < n; ++i) {
        quint32 out = 0;
        for (int c = 0; c < 4; ++c)
            out = (out << 8) | quint32((sum[c] + width / 2) / width);
        line[i * stride] = out;
        const int in = i + radius + 1, gone = i - radius;
        if (in < n)
            add(scratch[in], 1);
        if (gone >= 0)
            add(scratch[gone], -1);
    }
}

} // namespace

QImage blurred(const QImage &source, double radius)
{
    QImage img = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const double sigma = radius / 2 * img.devicePixelRatio();
    if (sigma < 0.3 || img.isNull())
        return img;
    const auto widths = boxWidths(sigma);
    std::vector<quint32> scratch;
    const int w = img.width(), h = img.height();
    auto *bits = reinterpret_cast<quint32 *>(img.bits());
    const int stride = int(img.bytesPerLine() / 4);
    for (int box : widths) {
        const int r = (box - 1) / 2;
        for (int y = 0; y < h; ++y)
            boxLine(bits + y * stride, w, 1, r, scratch);
        for (int x = 0; x < w; ++x)
            boxLine(bits + x, h, stride, r, scratch);
    }
    return img;
}

double blurScale(double radius, double deviceScale)
{
    // blurred() spreads by sigma = radius / 2 points; three pixels of it.
    constexpr double spread = 3.0;
    return radius > 0 ? std::min(deviceScale, spread * 2 / radius) : deviceScale;
}

void keepOnePaintThread()
{
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    QThreadPool::globalInstance()->setExpiryTimeout(-1);
}

double paintScale(const QPainter &painter)
{
    // The painter's transform already carries the device's pixel ratio (a
    // painter on a 2× image or widget starts scaled by 2), so it alone tells
    // how many device pixels a point covers; multiplying by the ratio again
    // doubled the resolution at every nested layer.
    const QTransform t = painter.combinedTransform();
    const double scale = std::max(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
    return scale > 0 ? scale : 1.0;
}

OffscreenLayer::OffscreenLayer(const QRectF &bounds, const QPainter &target, Extent extent)
    : OffscreenLayer(bounds, paintScale(target),
                     extent == Extent::visiblePart && target.hasClipping() ? std::optional(target.clipBoundingRect())
                                                                           : std::nullopt)
{}

OffscreenLayer::OffscreenLayer(const QRectF &bounds, double scale) : OffscreenLayer(bounds, scale, std::nullopt) {}

OffscreenLayer::OffscreenLayer(const QRectF &bounds, double scale, const std::optional<QRectF> &clip)
{
    const double s = std::clamp(scale, 0.05, 16.0);
    const QSize whole(std::max(1, int(std::ceil(bounds.width() * s))), std::max(1, int(std::ceil(bounds.height() * s))));
    // The part of the whole layer's pixels to make, and where they go: the
    // whole layer's pixels are drawn over bounds.
    QRect part(QPoint(0, 0), whole);
    if (clip) {
        const QRectF c = clip->translated(-bounds.topLeft());
        const QRect inPixels(QPoint(int(std::floor(c.left() * s)), int(std::floor(c.top() * s))),
                             QPoint(int(std::ceil(c.right() * s)) - 1, int(std::ceil(c.bottom() * s)) - 1));
        // A pixel more each way: a layer drawn back at a fractional place
        // reads its neighbours.
        part &= inPixels.adjusted(-1, -1, 1, 1);
        if (part.isEmpty())
            part = QRect(0, 0, 1, 1);
    }
    const double rx = bounds.width() / whole.width(), ry = bounds.height() / whole.height();
    m_bounds
        = QRectF(bounds.left() + part.left() * rx, bounds.top() + part.top() * ry, part.width() * rx, part.height() * ry);
    m_image = QImage(part.size(), QImage::Format_ARGB32_Premultiplied);
    m_image.fill(Qt::transparent);
    m_painter = std::make_unique<QPainter>(&m_image);
    m_painter->setRenderHint(QPainter::Antialiasing);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Scaled here rather than through the image's pixel ratio, which a
    // painter follows only above 1 (a blur's picture is made below).
    m_painter->scale(s, s);
    m_painter->translate(-bounds.topLeft() - QPointF(part.left() / s, part.top() / s));
    if (clip)
        m_painter->setClipRect(QRectF(bounds.topLeft() + QPointF(part.left() / s, part.top() / s), part.size() / s));
    m_scale = s;
}

QImage &OffscreenLayer::finish()
{
    if (m_painter && m_painter->isActive())
        m_painter->end();
    m_image.setDevicePixelRatio(m_scale);
    return m_image;
}

void OffscreenLayer::drawOnto(QPainter &target, double opacity)
{
    finish();
    target.save();
    target.setOpacity(target.opacity() * opacity);
    target.setRenderHint(QPainter::SmoothPixmapTransform);
    target.drawImage(m_bounds, m_image);
    target.restore();
}

namespace {
struct ShadowCacheKey {
    QRectF bounds;
    double radius;
    QRgb color;
    QPainterPath shape;
    bool operator==(const ShadowCacheKey &) const = default;
};
// The shadow of the same shape is the same picture at any scale (a
// transition's grow included); HUD frames repeat it constantly.
struct KeptShadow {
    ShadowCacheKey key{};
    QImage picture;
};
KeptShadow &keptShadow()
{
    static KeptShadow kept;
    return kept;
}
} // namespace

void releaseKeptShadow()
{
    keptShadow() = {};
}

qsizetype keptShadowBytes()
{
    return keptShadow().picture.sizeInBytes();
}

void paintShadow(QPainter &painter, const QPainterPath &shape, double radius, const QColor &color)
{
    KeptShadow &kept = keptShadow();
    const double margin = radius * 2;
    const QRectF bounds = shape.boundingRect().adjusted(-margin, -margin, margin, margin);
    const ShadowCacheKey key{bounds, radius, color.rgba(), shape};
    if (!(key == kept.key) || kept.picture.isNull()) {
        // One picture for every scale the painter passes through (a
        // transition's grow): made at twice the points, as a HiDPI screen
        // shows it.
        OffscreenLayer layer(bounds, 2.0);
        layer.painter().fillPath(shape, color);
        kept.picture = blurred(layer.finish(), radius);
        kept.key = key;
    }
    const QImage &cached = kept.picture;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // At its own size: the picture's whole pixels reach a little past bounds.
    painter.drawImage(QRectF(bounds.topLeft(), cached.deviceIndependentSize()), cached);
    painter.restore();
}

} // namespace orvane
