#pragma once

#include "Platform/Settings/SettingCodec.h"

#include <QHashFunctions>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace orvane {

enum class HorizontalAlignment {
    leading,
    center,
    trailing
};

// `oneQuarter` is the HUD's own vertical guide: 0.8 of the height from the top
// (the name is historical; the value is 0.8).
enum class VerticalAlignment {
    top,
    center,
    bottom,
    oneQuarter
};

// Where the oneQuarter guide of a view of this height lies, from its top.
double oneQuarterGuide(double height);

enum class Edge : std::uint8_t {
    top = 0,
    leading = 1,
    bottom = 2,
    trailing = 3
};
enum class Axis {
    horizontal,
    vertical
};

// An edge from a rotation angle in radians, by exact equality: -π/2 leading,
// π top, 0 bottom, π/2 trailing; anything else none.
std::optional<Edge> edgeFromRotation(double radians);

// A HUD position: a horizontal and a vertical part.
struct Alignment {
    HorizontalAlignment horizontal = HorizontalAlignment::center;
    VerticalAlignment vertical = VerticalAlignment::center;

    bool operator==(const Alignment &) const = default;

    static constexpr Alignment leading() { return {HorizontalAlignment::leading, VerticalAlignment::center}; }
    static constexpr Alignment center() { return {HorizontalAlignment::center, VerticalAlignment::center}; }
    static constexpr Alignment trailing() { return {HorizontalAlignment::trailing, VerticalAlignment::center}; }
    static constexpr Alignment topLeading() { return {HorizontalAlignment::leading, VerticalAlignment::top}; }
    static constexpr Alignment top() { return {HorizontalAlignment::center, VerticalAlignment::top}; }
    static constexpr Alignment topTrailing() { return {HorizontalAlignment::trailing, VerticalAlignment::top}; }
    static constexpr Alignment bottomLeading() { return {HorizontalAlignment::leading, VerticalAlignment::bottom}; }
    static constexpr Alignment bottom() { return {HorizontalAlignment::center, VerticalAlignment::bottom}; }
    static constexpr Alignment bottomTrailing() { return {HorizontalAlignment::trailing, VerticalAlignment::bottom}; }
    // The HUD position the settings call "Center".
    static constexpr Alignment oneQuarterCenter()
    {
        return {HorizontalAlignment::center, VerticalAlignment::oneQuarter};
    }

    // The nine positions a user can pick, in picker order. No plain centre.
    static const std::array<Alignment, 9> &allCases();

    // "Left" … "Bottom Right"; centre and oneQuarterCenter are both "Center";
    // any other alignment is "?".
    QString rawValue() const;
    // Exact, case-sensitive; "Center" gives oneQuarterCenter.
    static std::optional<Alignment> fromRawValue(const QString &raw);
    // The English word, translated, for pickers.
    QString description() const;

    // The screen edge a HUD at this position sits at.
    std::optional<Edge> edge() const;
    std::optional<Axis> axis() const;

    std::optional<QJsonValue> toSetting() const { return QJsonValue(rawValue()); }
    static std::optional<Alignment> fromSetting(const QJsonValue &stored);
};

// Hashing goes by the raw string, so centre and oneQuarterCenter hash alike.
inline size_t qHash(const Alignment &a, size_t seed = 0)
{
    return qHash(a.rawValue(), seed);
}

// 0 leading, 1 center, 2 trailing; reading anything else gives leading.
int horizontalAlignmentStoredValue(HorizontalAlignment a);
HorizontalAlignment horizontalAlignmentFromStoredValue(qint64 stored);

template <>
struct SettingCodec<HorizontalAlignment> {
    static std::optional<QJsonValue> encode(HorizontalAlignment a)
    {
        return QJsonValue(horizontalAlignmentStoredValue(a));
    }
    static std::optional<HorizontalAlignment> decode(const QJsonValue &j)
    {
        auto n = SettingCodec<qint64>::decode(j);
        if (!n)
            return std::nullopt;
        return horizontalAlignmentFromStoredValue(*n);
    }
};

template <>
struct SettingCodec<Edge> {
    static std::optional<QJsonValue> encode(Edge e) { return QJsonValue(int(e)); }
    static std::optional<Edge> decode(const QJsonValue &j)
    {
        auto n = SettingCodec<qint64>::decode(j);
        if (!n || *n < 0 || *n > 3)
            return std::nullopt;
        return Edge(*n);
    }
};

} // namespace orvane
