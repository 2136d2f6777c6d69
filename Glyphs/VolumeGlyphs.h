#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRectF>

#include <vector>

class QPainter;

namespace orvane {

// How many sound waves the speaker shows for a volume: none at exactly 0,
// one below 0.33, two below 0.66, three from there on (and for a negative or
// not-a-number value).
int volumeWaveCount(float volume);

// The speaker group moves left by W / this, so it looks centred whatever the
// number of waves.
double volumeIconOffsetDivisor(int waves);

// The mute slash along a rectangle's diagonal. animatableData is how much of
// it is drawn (0 none … 1 complete). As a clip shape it is the rectangle with
// a wider bar cut out (fill it with the odd-even rule), so the slash stands
// apart from what it crosses.
struct SlashShape {
    double animatableData = 0;
    bool asClipShape = false;
    QPainterPath path(const QRectF &rect) const;
};

// The speaker with its waves, laid out in the largest square that fits.
struct VolumeIconGeometry {
    QRectF square; // where the icon sits, before the shift
    QPainterPath speaker; // filled
    std::vector<QPainterPath> waves; // stroked outlines, filled
    double xOffset = 0; // applied to the whole group
};
VolumeIconGeometry volumeIconGeometry(const QRectF &offered, int waves);

// The HUD's speaker glyph: waves by volume, the slash while muted.
// slash: 0 when not muted, 1 when muted (in between while animating).
void paintAnimatedSlashSpeaker(QPainter &painter, const QRectF &rect, float volume, double slash, const QColor &color);

// Where an output device's picture goes in the space offered: the framed
// icon scales it to fit and pads it by 6, the bare one keeps its size and
// pads it by 1; both are centred. The slash follows the padded frame.
struct AudioOutputIconLayout {
    QRectF image;
    QRectF frame;
};
AudioOutputIconLayout audioOutputIconLayout(const QRectF &offered, const QSizeF &imageSize, bool bare);

// An output device's picture with the same slash, drawn as a template in
// the given colour (its own colours are dropped, as a symbol's are).
void paintAudioOutputIcon(QPainter &painter, const QRectF &rect, const QImage &image, double slash, const QColor &color,
                          bool bare = false);

} // namespace orvane
