#pragma once

#include <QPainterPath>

#include <utility>
#include <vector>

namespace orvane::test {

// The (start, end) points of a path made of separate line segments.
inline std::vector<std::pair<QPointF, QPointF>> lineSegments(const QPainterPath &p)
{
    std::vector<std::pair<QPointF, QPointF>> out;
    for (int i = 0; i + 1 < p.elementCount(); i += 2)
        out.emplace_back(QPointF(p.elementAt(i)), QPointF(p.elementAt(i + 1)));
    return out;
}

} // namespace orvane::test
