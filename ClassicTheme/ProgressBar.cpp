/*
 * Turns a bar's value and alignment into the rectangle of its fill and paints that over a fainter
 * track. paint draws nothing until setGeometry has given a non-empty rectangle; it then takes the
 * fill from progressFillRect, the same function the geometry tests measure.
 */
#include "ClassicTheme/ProgressBar.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace orvane {

QRectF progressFillRect(const QRectF &track, double value, HorizontalAlignment alignment)
{
    const double width = track.width() * value;
    switch (alignment) {
    case HorizontalAlignment::leading: return {track.left(), track.top(), width, track.height()};
    case HorizontalAlignment::center: return {track.center().x() - width / 2, track.top(), width, track.height()};
    case HorizontalAlignment::trailing: return {track.right() - width, track.top(), width, track.height()};
    }
    return {};
}

void ProgressBar::setValue(double value)
{
    // A NaN would slip past both width checks in paint and reach the path, so the last number
    // stays.
    if (!std::isnan(value))
        m_value = value;
}

namespace {
// A rounded rectangle of radius 45, as round as its size allows.
void addRounded(QPainterPath &path, const QRectF &rect)
{
    // Half the shorter side caps the radius: 2.5 on a bar of 140 by 5.
    const double r = std::min({45.0, rect.width() / 2, rect.height() / 2});
    path.addRoundedRect(rect, r, r);
}
} // namespace

void ProgressBar::paint(QPainter &painter, const QColor &color) const
{
    if (m_rect.isEmpty())
        return;
    QPainterPath track;
    addRounded(track, m_rect);
    QColor trackColor = color;
    // Scales the colour's own alpha: 0.9 gives a track at 0.27.
    trackColor.setAlphaF(color.alphaF() * 0.3f);
    painter.fillPath(track, trackColor);
    const QRectF fill = fillRect();
    if (fill.width() <= 0)
        return;
    // A fill wider than the track is the track, clipped.
    if (fill.width() >= m_rect.width()) {
        painter.fillPath(track, color);
        return;
    }
    QPainterPath fillShape;
    addRounded(fillShape, fill);
    painter.fillPath(fillShape, color);
}

} // namespace orvane
