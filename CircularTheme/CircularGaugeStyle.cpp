/*
 * Turns a level into the shapes of an open ring and paints them, and maps stored numbers to the
 * ring's enums. Positions are fractions of the circle from the bottom point; a value is first
 * mapped into the part between the two gaps, then made into an arc, and the arc is stroked into a
 * filled outline that can be cut or intersected. The gauge keeps its last track, cut track and
 * fill, each with the key it was made for, and rebuilds one only when its key differs.
 */
#include "CircularTheme/CircularGaugeStyle.h"

#include <QCoreApplication>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {
QString text(const char *english)
{
    return QCoreApplication::translate("CircularTheme", english);
}

// NaN is caught first because std::clamp would hand it back unchanged, and it would then spread
// into the angles.
double clamped(double value)
{
    return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
}

// Gives the outline of the stroke as an area instead of drawing with a pen, which is what lets the
// callers intersect and subtract it.
QPainterPath stroked(const QPainterPath &path, Qt::PenCapStyle cap)
{
    QPainterPathStroker stroker;
    stroker.setWidth(CircularGauge::lineWidth);
    stroker.setCapStyle(cap);
    stroker.setJoinStyle(Qt::MiterJoin);
    stroker.setMiterLimit(10);
    return stroker.createStroke(path);
}

// The ring's outline, half a line width inside the frame.
TrimmedCircle ring(double start, double end)
{
    return TrimmedCircle{start, end}.insetBy(CircularGauge::lineWidth / 2);
}
} // namespace

QString description(CircleStyle style)
{
    switch (style) {
    case CircleStyle::labeled: return text("Labeled");
    case CircleStyle::noLabel: return text("No Label");
    case CircleStyle::noLabelNoGap: return text("No Label, No Gap");
    }
    return {};
}

QString description(CircleColorScheme scheme)
{
    switch (scheme) {
    case CircleColorScheme::light: return text("Light");
    case CircleColorScheme::dark: return text("Dark");
    case CircleColorScheme::automatic: return text("Automatic");
    case CircleColorScheme::reverse: return text("Reverse");
    }
    return {};
}

std::optional<CircleStyle> circleStyleFromRawValue(qint64 raw)
{
    // The range is checked on the full 64-bit number before the cast. The enum is 8 bits wide, so
    // a raw 256 cast first would turn into 0 and pass as labeled.
    return raw >= 0 && raw < qint64(allCircleStyles.size()) ? std::optional(CircleStyle(raw)) : std::nullopt;
}

std::optional<CircleColorScheme> circleColorSchemeFromRawValue(qint64 raw)
{
    return raw >= 0 && raw < qint64(allCircleColorSchemes.size()) ? std::optional(CircleColorScheme(raw)) : std::nullopt;
}

std::optional<ThemeSize> themeSizeFromRawValue(qint64 raw)
{
    return raw == 0 || raw == 1 ? std::optional(ThemeSize(raw)) : std::nullopt;
}

double ringGap(CircleStyle style)
{
    switch (style) {
    case CircleStyle::labeled: return 0.15;
    case CircleStyle::noLabel: return 0.1;
    case CircleStyle::noLabelNoGap: return 0;
    }
    return 0.15;
}

QPointF TrimmedCircle::point(const QRectF &rect, double f) const
{
    const double r = std::min(rect.width(), rect.height()) / 2 - inset;
    // Clockwise on screen (y down) from the bottom point.
    const double theta = M_PI / 2 + 2 * M_PI * f;
    // With y pointing down, f = 0 gives an angle of π/2 and so the bottom point, 0.25 the left,
    // 0.5 the top and 0.75 the right.
    return rect.center() + QPointF(r * std::cos(theta), r * std::sin(theta));
}

QPainterPath TrimmedCircle::path(const QRectF &rect) const
{
    const double from = std::clamp(start, 0.0, 1.0), to = std::clamp(end, 0.0, 1.0);
    QPainterPath p;
    if (!(to > from))
        return p;
    const double r = std::min(rect.width(), rect.height()) / 2 - inset;
    const QRectF circle(rect.center() - QPointF(r, r), QSizeF(2 * r, 2 * r));
    // Qt's angles go counter-clockwise on screen from the right.
    const double startAngle = -(90 + 360 * from);
    // For 0.15 to 0.85 the arc starts at -144 degrees, at the lower left, and sweeps -252 degrees
    // over the top to the lower right. The negative sweep is what makes it clockwise.
    p.arcMoveTo(circle, startAngle);
    p.arcTo(circle, startAngle, -360 * (to - from));
    return p;
}

double dotFraction(double gap, double value)
{
    // With a gap of 0.15, values 0, 0.5 and 1 land on 0.15, 0.5 and 0.85.
    return gap + (1 - 2 * gap) * clamped(value);
}

double fillEndFraction(double gap, double value)
{
    const double v = clamped(value);
    // With a gap of 0.15 a full value ends at 0.85 and a half at 0.49. Values near 0 approach
    // 0.13, already before the track's start, and exactly 0 gives 0.11.
    double end = (1 - gap) - (1 - 2 * gap + 0.02) * (1 - v);
    if (v == 0)
        end -= 0.02;
    return end;
}

// The reference is to the kept path, so the next call with another frame or gap changes what it
// shows. The key's initial gap of -1 keeps a first call with a real gap from matching.
const QPainterPath &CircularGauge::track(const QRectF &frame, double gap)
{
    const TrackKey key{frame, gap};
    if (!(key == m_trackKey)) {
        m_trackKey = key;
        m_track = stroked(ring(gap, 1 - gap).path(frame), Qt::RoundCap);
    }
    return m_track;
}

QPainterPath CircularGauge::fillShape(const QRectF &frame, double gap, double value)
{
    const double v = clamped(value);
    const std::pair<TrackKey, double> key{{frame, gap}, v};
    if (key == m_fillKey)
        return m_fill;
    m_fillKey = key;
    const double end = fillEndFraction(gap, v);
    if (end >= gap) {
        // Inside the track the fill is the track's own band up to its end,
        // the track's start cap included.
        m_fill = stroked(ring(gap, end).path(frame), Qt::RoundCap);
    } else {
        // Just short of the start only the fill's leading cap can reach
        // into the track's start cap.
        const QPainterPath arc = ring(gap - 0.05, end).path(frame);
        // At value 0 and gap 0.15 in a 50-point frame, the arc ends 0.04 of a 141-point circle
        // before the track, about 5.6 points. The two round caps reach 2.5 each, so they don't
        // meet and the intersection is empty.
        m_fill = arc.isEmpty() ? QPainterPath() : stroked(arc, Qt::RoundCap).intersected(track(frame, gap));
    }
    return m_fill;
}

void CircularGauge::paint(QPainter &painter, const QRectF &frame, bool useDot, double gap, double value,
                          const QColor &color, const QColor &trackColor)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    if (!useDot) {
        painter.fillPath(track(frame, gap), trackColor);
        painter.fillPath(fillShape(frame, gap, value), color);
        painter.restore();
        return;
    }
    const double f = dotFraction(gap, value);
    // The dot is placed on the full circle because its fraction already has the gap worked in;
    // using the trimmed ring would not change the point.
    const QPointF dot = ring(0, 1).point(frame, f);
    const std::pair<TrackKey, double> key{{frame, gap}, f};
    if (!(key == m_cutKey)) {
        m_cutKey = key;
        // A transparent ring 2.5 wide around the dot's 5-point disc; what
        // the track keeps under the disc the opaque dot covers.
        QPainterPath hole;
        hole.addEllipse(dot, lineWidth, lineWidth);
        m_cutTrack = track(frame, gap).subtracted(hole);
    }
    painter.fillPath(m_cutTrack, trackColor);
    painter.setBrush(color);
    painter.drawEllipse(dot, lineWidth / 2, lineWidth / 2);
    painter.restore();
}

} // namespace orvane
