#pragma once

#include "Platform/Settings/SettingCodec.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>

#include <array>
#include <cstdint>
#include <optional>

namespace orvane {

// Whether the ring is open at the bottom and whether the number stands in
// the opening. Stored by raw value (its position).
enum class CircleStyle : std::int8_t {
    labeled,
    noLabel,
    noLabelNoGap
};
inline constexpr std::array<CircleStyle, 3> allCircleStyles
    = {CircleStyle::labeled, CircleStyle::noLabel, CircleStyle::noLabelNoGap};

// The colouring of the Circular HUD. Stored by raw value.
enum class CircleColorScheme : std::int8_t {
    light,
    dark,
    automatic,
    reverse
};
inline constexpr std::array<CircleColorScheme, 4> allCircleColorSchemes
    = {CircleColorScheme::light, CircleColorScheme::dark, CircleColorScheme::automatic, CircleColorScheme::reverse};

// The size of the Circular HUD. Stored by raw value.
enum class ThemeSize {
    normal,
    larger
};

// "Labeled", "No Label", "No Label, No Gap"; "Light", "Dark", "Automatic",
// "Reverse" (translated).
QString description(CircleStyle style);
QString description(CircleColorScheme scheme);

// A case from its raw value; none for any other number.
std::optional<CircleStyle> circleStyleFromRawValue(qint64 raw);
std::optional<CircleColorScheme> circleColorSchemeFromRawValue(qint64 raw);
std::optional<ThemeSize> themeSizeFromRawValue(qint64 raw);

// The fraction of the circle left open on each side of the bottom point.
double ringGap(CircleStyle style);

// A part of a circle's outline: the circle inset by inset, drawn from
// start to end, fractions of its length measured clockwise on screen from
// the bottom point. Fractions outside 0…1 count as the nearer end.
struct TrimmedCircle {
    double start = 0;
    double end = 1;
    double inset = 0;
    bool operator==(const TrimmedCircle &) const = default;

    // A copy with its inset replaced (not added to).
    TrimmedCircle insetBy(double amount) const { return {start, end, amount}; }
    // The point at fraction f of the outline in rect.
    QPointF point(const QRectF &rect, double f) const;
    QPainterPath path(const QRectF &rect) const;
};

// Where the dot stands on the ring for a value (clamped to 0…1).
double dotFraction(double gap, double value);
// Where the fill arc ends: (1 − gap) − (1 − 2 gap + 0.02)(1 − v), 0.02 less
// again at exactly 0, so that nothing of it shows before the track starts.
double fillEndFraction(double gap, double value);

// The open ring of the Circular HUD: a 5-point track from gap to 1 − gap in
// the track colour, with either a dot riding on it at the value (a gap cut
// into the track around it) or a fill from the track's start to the value.
// It keeps the shapes it last made, so a frame at rest makes none.
class CircularGauge {
public:
    static constexpr double lineWidth = 5;

    void paint(QPainter &painter, const QRectF &frame, bool useDot, double gap, double value, const QColor &color,
               const QColor &trackColor);
    // The fill as drawn (empty when nothing of it shows), for tests.
    QPainterPath fillShape(const QRectF &frame, double gap, double value);

private:
    const QPainterPath &track(const QRectF &frame, double gap);

    struct TrackKey {
        QRectF frame;
        double gap = -1;
        bool operator==(const TrackKey &) const = default;
    };
    TrackKey m_trackKey;
    QPainterPath m_track; // the track's stroke as a filled shape
    std::pair<TrackKey, double> m_cutKey{{}, -1};
    QPainterPath m_cutTrack; // the track with the dot's gap cut out
    std::pair<TrackKey, double> m_fillKey{{}, -1};
    QPainterPath m_fill;
};

template <>
struct SettingCodec<CircleStyle> {
    static std::optional<QJsonValue> encode(CircleStyle s) { return QJsonValue(int(s)); }
    static std::optional<CircleStyle> decode(const QJsonValue &j)
    {
        const auto n = SettingCodec<qint64>::decode(j);
        return n ? circleStyleFromRawValue(*n) : std::nullopt;
    }
};
template <>
struct SettingCodec<CircleColorScheme> {
    static std::optional<QJsonValue> encode(CircleColorScheme s) { return QJsonValue(int(s)); }
    static std::optional<CircleColorScheme> decode(const QJsonValue &j)
    {
        const auto n = SettingCodec<qint64>::decode(j);
        return n ? circleColorSchemeFromRawValue(*n) : std::nullopt;
    }
};
template <>
struct SettingCodec<ThemeSize> {
    static std::optional<QJsonValue> encode(ThemeSize s) { return QJsonValue(int(s)); }
    static std::optional<ThemeSize> decode(const QJsonValue &j)
    {
        const auto n = SettingCodec<qint64>::decode(j);
        return n ? themeSizeFromRawValue(*n) : std::nullopt;
    }
};

} // namespace orvane
