#include "Glyphs/VolumeGlyphs.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

namespace orvane {

int volumeWaveCount(float volume)
{
    if (volume == 0.0f)
        return 0;
    if (volume > 0.0f && volume < 0.33f)
        return 1;
    if (volume >= 0.33f && volume < 0.66f)
        return 2;
    return 3; // 0.66 and above, negative, NaN
}

double volumeIconOffsetDivisor(int waves)
{
    switch (waves) {
    case 0: return 50;
    case 1: return 14;
    case 2: return 6;
    default: return 4;
    }
}

QPainterPath SlashShape::path(const QRectF &rect) const
{
    const double w = rect.width(), h = rect.height(), m = rect.bottom();
    const double t = asClipShape ? 3 * m / 20 : 3 * m / 40;
    const double theta = std::atan2(h, w);
    QPainterPath bar;
    bar.addRoundedRect(QRectF(asClipShape ? -t / 4 : 0, -t / 2, std::hypot(w, h) * animatableData, t), t / 2, t / 2);
    QTransform rotate;
    rotate.rotateRadians(theta);
    QPainterPath out = rotate.map(bar);
    if (asClipShape) {
        out.addRect(rect);
        out.setFillRule(Qt::OddEvenFill);
    }
    return out;
}

namespace {
// Our own filled speaker: a magnet block and a cone opening to the right,
// 0.8 as wide as high.
QPainterPath speakerShape(const QRectF &r)
{
    const double x = r.left(), y = r.top(), w = r.width(), h = r.height();
    QPainterPath p;
    p.addRoundedRect(QRectF(x, y + h * 0.3, w * 0.36, h * 0.4), w * 0.06, w * 0.06);
    QPolygonF cone;
    cone << QPointF(x + w * 0.28, y + h * 0.3) << QPointF(x + w, y) << QPointF(x + w, y + h)
         << QPointF(x + w * 0.28, y + h * 0.7);
    p.addPolygon(cone);
    p.closeSubpath();
    p.setFillRule(Qt::WindingFill);
    return p.simplified();
}

// The upper stretch of a circle (0.62…0.88 of its outline, starting at the
// rightmost point and running clockwise on screen) turned a quarter turn so
// it stands right of the speaker: a ")" around the circle's right side.
QPainterPath waveArc(QPointF centre, double radius, double shift)
{
    constexpr double from = 0.62, to = 0.88;
    // Clockwise on screen from 3 o'clock is increasing angle with y down;
    // the quarter turn adds 90°.
    const double start = from * 360 + 90, span = (to - from) * 360;
    QPainterPath arc;
    const QRectF box(centre.x() + shift - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // QPainterPath angles run counter-clockwise with y up: negate.
    arc.arcMoveTo(box, -start);
    arc.arcTo(box, -start, -span);
    QPainterPathStroker stroker;
    stroker.setWidth(1.5);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(arc);
}
} // namespace

VolumeIconGeometry volumeIconGeometry(const QRectF &offered, int waves)
{
    VolumeIconGeometry g;
    const double side = std::min(offered.width(), offered.height());
    g.square = QRectF(offered.center().x() - side / 2, offered.center().y() - side / 2, side, side);
    const double H = side;
    const QPointF c = g.square.center();
    const double speakerH = H * 0.5, speakerW = speakerH * 0.8;
    g.speaker = speakerShape(QRectF(c.x() - speakerW / 2, c.y() - speakerH / 2, speakerW, speakerH));
    constexpr std::array<double, 3> divisors = {3.0, 1.8, 1.3};
    // Each wave is a stretch of a circle that fills a square H / (d · 1.05)
    // high, so the larger divisors give the inner, smaller waves.
    for (int i = 0; i < std::clamp(waves, 0, 3); ++i) {
        const double radius = H / (divisors[i] * 1.05) / 2;
        g.waves.push_back(waveArc(c, radius, 3 + 2 * (i + 1)));
    }
    g.xOffset = -side / volumeIconOffsetDivisor(waves);
    return g;
}

namespace {
// A HUD paints its speaker again on every frame of its animations, at the
// same place with the same waves; the shapes (path unions) are made once.
const VolumeIconGeometry &keptVolumeIconGeometry(const QRectF &rect, int waves)
{
    struct Kept {
        QRectF rect;
        int waves;
        VolumeIconGeometry geometry;
    };
    static std::array<std::optional<Kept>, 4> kept;
    static size_t next = 0;
    for (const auto &k : kept)
        if (k && k->rect == rect && k->waves == waves)
            return k->geometry;
    auto &slot = kept[next++ % kept.size()];
    slot = Kept{rect, waves, volumeIconGeometry(rect, waves)};
    return slot->geometry;
}
} // namespace

void paintAnimatedSlashSpeaker(QPainter &painter, const QRectF &rect, float volume, double slash, const QColor &color)
{
    const VolumeIconGeometry &g = keptVolumeIconGeometry(rect, volumeWaveCount(volume));
    const QRectF local(QPointF(0, 0), rect.size());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Slash coordinates start at the rectangle's corner. The clip always
    // applies: with no slash it is the rectangle itself.
    painter.translate(rect.topLeft());
    painter.setClipPath(SlashShape{slash, true}.path(local));
    painter.translate(-rect.topLeft() + QPointF(g.xOffset, 0));
    painter.fillPath(g.speaker, color);
    for (const auto &wave : g.waves)
        painter.fillPath(wave, color);
    painter.restore();
    if (slash > 0) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(rect.topLeft());
        painter.fillPath(SlashShape{slash, false}.path(local.adjusted(1, 1, -1, -1)), color);
        painter.restore();
    }
}

AudioOutputIconLayout audioOutputIconLayout(const QRectF &offered, const QSizeF &imageSize, bool bare)
{
    const double padding = bare ? 1 : 6;
    QSizeF size = imageSize;
    if (!bare) {
        const QSizeF room = offered.adjusted(padding, padding, -padding, -padding).size().expandedTo(QSizeF(0, 0));
        size = imageSize.isEmpty() ? room : imageSize.scaled(room, Qt::KeepAspectRatio);
    }
    const QRectF image(offered.center() - QPointF(size.width() / 2, size.height() / 2), size);
    return {image, image.adjusted(-padding, -padding, padding, padding)};
}

void paintAudioOutputIcon(QPainter &painter, const QRectF &rect, const QImage &image, double slash, const QColor &color,
                          bool bare)
{
    const AudioOutputIconLayout layout
        = audioOutputIconLayout(rect, QSizeF(image.size()) / image.devicePixelRatio(), bare);
    // The picture as a template: its shape in the foreground colour.
    QImage tinted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&tinted);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(tinted.rect(), color);
    }
    const QRectF local(QPointF(0, 0), layout.frame.size());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(layout.frame.topLeft());
    painter.setClipPath(SlashShape{slash, true}.path(local));
    painter.drawImage(layout.image.translated(-layout.frame.topLeft()), tinted);
    painter.setClipping(false);
    if (slash > 0)
        painter.fillPath(SlashShape{slash, false}.path(local.adjusted(1, 1, -1, -1)), color);
    painter.restore();
}

} // namespace orvane
