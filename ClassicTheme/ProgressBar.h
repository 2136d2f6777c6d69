#pragma once

#include "OrvaneCore/Alignment.h"

#include <QColor>
#include <QPainter>
#include <QRectF>

namespace orvane {

// Where the fill of a bar W wide stands: value × W wide (not clamped), from
// the leading end, the middle or the trailing end; the track clips it.
QRectF progressFillRect(const QRectF &track, double value, HorizontalAlignment alignment);

// The Classic theme's bar: a track across its whole width and a fill that
// is the value's share of it, both rounded at the ends, in one colour (the
// track at 0.3 of it). It knows its size only once it has been laid out
// (zero before) and takes no value that is not a number.
class ProgressBar {
public:
    void setValue(double value);
    double value() const { return m_value; }
    void setAlignment(HorizontalAlignment alignment) { m_alignment = alignment; }
    HorizontalAlignment alignment() const { return m_alignment; }
    // The layout reports where the bar is.
    void setGeometry(const QRectF &rect) { m_rect = rect; }
    const QRectF &geometry() const { return m_rect; }
    QSizeF size() const { return m_rect.size(); }

    QRectF fillRect() const { return progressFillRect(m_rect, m_value, m_alignment); }
    void paint(QPainter &painter, const QColor &color) const;

private:
    double m_value = 0;
    HorizontalAlignment m_alignment = HorizontalAlignment::leading;
    QRectF m_rect;
};

} // namespace orvane
