/*
 * Converts HUD positions and edges to and from the strings, numbers and angles that stand for
 * them. One name table serves both directions: rawValue() searches it by alignment and
 * fromRawValue() by string, and description() and fromSetting() build on those two. Plain centre
 * shares its name with oneQuarterCenter(), so it does not survive a round trip and comes back as
 * the latter.
 */
#include "OrvaneCore/Alignment.h"

#include "OrvaneCore/CoreStrings.h"

#include <numbers>

namespace orvane {

double oneQuarterGuide(double height)
{
    return height * 0.8;
}

std::optional<Edge> edgeFromRotation(double radians)
{
    // No tolerance and no wrapping: -π or 3π/2 gives none, so callers must pass exactly these
    // constants.
    if (radians == -std::numbers::pi / 2)
        return Edge::leading;
    if (radians == std::numbers::pi)
        return Edge::top;
    if (radians == 0.0)
        return Edge::bottom;
    if (radians == std::numbers::pi / 2)
        return Edge::trailing;
    return std::nullopt;
}

const std::array<Alignment, 9> &Alignment::allCases()
{
    static const std::array<Alignment, 9> cases = {
        leading(),     oneQuarterCenter(), trailing(), topLeading(),     top(),
        topTrailing(), bottomLeading(),    bottom(),   bottomTrailing(),
    };
    return cases;
}

namespace {
struct Named {
    Alignment alignment;
    const char *raw;
};
const std::array<Named, 10> &names()
{
    // The strings double as stored settings and translation keys; after renaming one, values
    // stored under the old name read as none.
    static const std::array<Named, 10> table = {{
        {Alignment::leading(), "Left"},
        {Alignment::center(), "Center"},
        {Alignment::oneQuarterCenter(), "Center"},
        {Alignment::trailing(), "Right"},
        {Alignment::topLeading(), "Top Left"},
        {Alignment::top(), "Top"},
        {Alignment::topTrailing(), "Top Right"},
        {Alignment::bottomLeading(), "Bottom Left"},
        {Alignment::bottom(), "Bottom"},
        {Alignment::bottomTrailing(), "Bottom Right"},
    }};
    return table;
}
} // namespace

QString Alignment::rawValue() const
{
    for (const auto &n : names())
        if (n.alignment == *this)
            return QString::fromLatin1(n.raw);
    // Reached by mixes without a row, such as leading with oneQuarter; fromRawValue() does not
    // accept it back.
    return QStringLiteral("?");
}

std::optional<Alignment> Alignment::fromRawValue(const QString &raw)
{
    // Must come before the search, where the plain centre row would match first.
    if (raw == QLatin1String("Center"))
        return oneQuarterCenter();
    for (const auto &n : names())
        if (raw == QLatin1String(n.raw))
            return n.alignment;
    return std::nullopt;
}

QString Alignment::description() const
{
    return coreString(rawValue().toUtf8().constData());
}

std::optional<Edge> Alignment::edge() const
{
    // Leading and trailing first, then the rows.
    if (*this == leading())
        return Edge::leading;
    if (*this == trailing())
        return Edge::trailing;
    // Corners end up here, so topLeading() gives top, not leading. Both centres fall through to
    // none.
    if (vertical == VerticalAlignment::top)
        return Edge::top;
    if (vertical == VerticalAlignment::bottom)
        return Edge::bottom;
    return std::nullopt;
}

std::optional<Axis> Alignment::axis() const
{
    // Compares whole positions, so corners have no axis although they have an edge.
    if (*this == top() || *this == bottom())
        return Axis::vertical;
    if (*this == leading() || *this == trailing())
        return Axis::horizontal;
    return std::nullopt;
}

std::optional<Alignment> Alignment::fromSetting(const QJsonValue &stored)
{
    if (!stored.isString())
        return std::nullopt;
    return fromRawValue(stored.toString());
}

int horizontalAlignmentStoredValue(HorizontalAlignment a)
{
    switch (a) {
    case HorizontalAlignment::leading: return 0;
    case HorizontalAlignment::center: return 1;
    case HorizontalAlignment::trailing: return 2;
    }
    return 0;
}

HorizontalAlignment horizontalAlignmentFromStoredValue(qint64 stored)
{
    if (stored == 1)
        return HorizontalAlignment::center;
    if (stored == 2)
        return HorizontalAlignment::trailing;
    return HorizontalAlignment::leading;
}

} // namespace orvane
