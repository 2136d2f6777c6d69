#pragma once

#include <QImage>

#include <functional>

class QPaintEvent;
class QPainter;
class QWidget;

namespace orvane {

// A view's picture kept between paints: painted again only after
// invalidate() or a change of size or pixel ratio, otherwise copied for the
// area a paint covers. A child that repaints on its own (a progress bar's
// tick) then costs a copy of what lies under it, not a frame.
class KeptFrame {
public:
    void invalidate() { m_image = {}; }
    void paint(QWidget &view, QPaintEvent &event, const std::function<void(QPainter &)> &draw);
    // How many times the picture was painted (for tests and benchmarks).
    int renders() const { return m_renders; }

private:
    QImage m_image;
    int m_renders = 0;
};

} // namespace orvane
