#pragma once

#include <QImage>

#include <algorithm>
#include <cstdlib>

namespace orvane::test {

// How many pixels of either image have no like pixel (within a rounding's
// levels in every channel) at their place or next to it in the other: two
// renderers that sample a pixel whose centre falls exactly on a pixel's edge
// each their own way differ there, no more.
inline int pixelsUnlike(const QImage &a, const QImage &b)
{
    auto alike = [](QRgb p, QRgb q) {
        return std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)),
                         std::abs(qAlpha(p) - qAlpha(q))})
            <= 3;
    };
    auto near = [&](const QImage &in, int x, int y, QRgb p) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (in.valid(x + dx, y + dy) && alike(in.pixel(x + dx, y + dy), p))
                    return true;
        return false;
    };
    int unlike = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            unlike += !near(b, x, y, a.pixel(x, y)) || !near(a, x, y, b.pixel(x, y));
    return unlike;
}

} // namespace orvane::test
