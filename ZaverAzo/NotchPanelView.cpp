/*
 * Draws the panel's black outline and moves it on springs between the shapes the panel asks for. A
 * changed() from the panel or a new content size leads to update(), which sets new targets for six
 * animated values; a timer then repaints until they have come to rest. Painting and the shape
 * queries read those values at the clock's current time, whereas input and the close button use
 * the target layout. Pointer events go to the panel, whose changed() closes the loop.
 */
#include "ZaverAzo/NotchPanelView.h"

#include <QMouseEvent>
#include <QPainter>

namespace orvane {

namespace {
// The open panel's shadows reach this far out.
constexpr double shadowReach = 20;

// Corners are rounded to whole pixels, so the region only approximates the antialiased outline.
QRegion regionOf(const QPainterPath &path)
{
    QRegion out;
    for (const QPolygonF &polygon : path.toFillPolygons())
        out += QRegion(polygon.toPolygon());
    return out;
}

void paintCloseSymbol(QPainter &p, const QRectF &square)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawRoundedRect(square, 3.5, 3.5);
    QPen cross(Qt::black, 1.8, Qt::SolidLine, Qt::RoundCap);
    p.setPen(cross);
    // In a 16-point square this inset leaves a cross 7 points on a side.
    const QRectF x = square.adjusted(4.5, 4.5, -4.5, -4.5);
    p.drawLine(x.topLeft(), x.bottomRight());
    p.drawLine(x.topRight(), x.bottomLeft());
}
} // namespace

NotchPanelView::NotchPanelView(NotchPanel &panel, QWidget *parent, Clock &clock)
    : QWidget(parent), m_panel(panel), m_clock(clock)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Its content draws in the dark scheme: light on the black panel.
    QPalette dark = palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(role, Qt::white);
    setPalette(dark);
    // About 60 frames a second. The timer only asks for repaints; the values come from m_clock, so
    // a late tick skips ahead and does not slow the motion.
    m_frames.setInterval(16);
    connect(&m_frames, &QTimer::timeout, this, &NotchPanelView::frame);
    connect(&m_panel, &NotchPanel::changed, this, [this] { update(true); });
    update(false);
}

void NotchPanelView::setContentSize(const QSizeF &size, bool moving)
{
    if (size == m_contentSize)
        return;
    m_contentSize = size;
    update(true, moving);
}

NotchPanelLayout NotchPanelView::targetLayout() const
{
    return m_panel.layout(width(), m_contentSize);
}

// This overload hides QWidget::update(), which is why the repaint calls name the base class.
void NotchPanelView::update(bool animated, bool followContent)
{
    const NotchPanelLayout l = targetLayout();
    const NotchMaskGeometry m = m_panel.mask();
    // The first geometry is where the panel starts, not a change.
    const bool spring = animated && m_placed;
    const std::optional<Spring> s = spring ? std::optional(Spring::response(0.5, m.dampingFraction)) : std::nullopt;
    const Duration t = m_clock.now();
    auto move = [&](Animated<double> &value, double target) {
        // Setting the same target again would restart a running spring, and changed() also comes
        // for things that leave the outline as it is, such as the close button.
        if (value.target() != target)
            value.animateTo(target, s, t);
    };
    // Chasing a size that moves each frame, a spring would start afresh
    // every frame and trail far behind; the outline takes it as it is,
    // unless a spring of its own still runs.
    auto follow = [&](Animated<double> &value, double target) {
        if (followContent && m_placed && !value.isAnimating(t))
            value.jumpTo(target);
        else
            move(value, target);
    };
    // Only width and height depend on the content's size; the four values below come from the
    // panel's mask and always go through move.
    follow(m_width, l.mask.width());
    follow(m_height, l.mask.height());
    move(m_topRadii, m.topRadii);
    move(m_bottomRadii, m.bottomRadii);
    move(m_offsetY, m.offsetY);
    move(m_shadow, m.shadowRadius2);
    m_placed = true;
    // Starting an active QTimer restarts its interval, so frequent updates could keep putting off
    // the next frame.
    if (isAnimating() && !m_frames.isActive())
        m_frames.start();
    QWidget::update();
    emit shapeChanged();
}

void NotchPanelView::frame()
{
    // The frame that finds everything at rest still repaints below, so the final values get drawn.
    if (!isAnimating())
        m_frames.stop();
    QWidget::update();
    emit shapeChanged();
}

bool NotchPanelView::isAnimating() const
{
    const Duration t = m_clock.now();
    return m_width.isAnimating(t) || m_height.isAnimating(t) || m_topRadii.isAnimating(t)
        || m_bottomRadii.isAnimating(t) || m_offsetY.isAnimating(t) || m_shadow.isAnimating(t);
}

QRectF NotchPanelView::currentMaskRect() const
{
    const Duration t = m_clock.now();
    // A spring with damping below 1 can overshoot its target, and a negative size would turn the
    // rectangle inside out.
    const double w = std::max(0.0, m_width.value(t)), h = std::max(0.0, m_height.value(t));
    return QRectF((width() - w) / 2, m_offsetY.value(t), w, h);
}

QPainterPath NotchPanelView::outline() const
{
    const Duration t = m_clock.now();
    const NotchShape shape{m_topRadii.value(t), m_bottomRadii.value(t), true};
    return shape.path(currentMaskRect());
}

double NotchPanelView::shadowMargin() const
{
    // The upper limit keeps the shadow within the reach that drawExtent() allows for, even while
    // the spring overshoots.
    return std::clamp(m_shadow.value(m_clock.now()), 0.0, shadowReach);
}

QRegion NotchPanelView::visibleShape(bool withShadow) const
{
    const QPainterPath path = outline();
    QRegion shape = regionOf(path);
    if (withShadow && shadowMargin() > 0) {
        const double d = shadowMargin();
        // The shadow is added as a rectangle around the whole outline, which covers the strokes of
        // paintEvent more simply than their exact shape.
        shape += path.boundingRect().adjusted(-d, -d, d, d).toAlignedRect();
    }
    return shape & rect();
}

QRegion NotchPanelView::inputShape() const
{
    const NotchPanelLayout l = targetLayout();
    // The target layout is used, so the area that takes input switches at once when the panel
    // opens or closes. The ears lie outside the stack and take none.
    return QRegion((m_panel.show() ? l.stack : l.notch).toAlignedRect()) & rect();
}

QRect NotchPanelView::drawExtent() const
{
    const double d = shadowReach;
    const NotchPanelLayout l = targetLayout();
    // The outline can rise 10 points above its rectangle, hence the extra room at the top.
    const QRectF target = l.mask.adjusted(0, -10, 0, 0);
    const QRectF now = outline().boundingRect();
    return (target | now).adjusted(-d, -d, d, d).toAlignedRect() & rect();
}

void NotchPanelView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = outline();
    // The soft edge of the open panel: a few widening strokes, fading out.
    if (const double d = shadowMargin(); d > 0) {
        // With d at 20 the pens are 40, 30, 20 and 10 wide. Half of each lies outside the path, so
        // they reach 20, 15, 10 and 5 points out and overlap most near the edge. The black fill
        // must come afterwards to cover the inner halves.
        for (int i = 4; i >= 1; --i) {
            QPen pen(QColor(0, 0, 0, int(0.33 * 255 / 4)), d * i / 4 * 2);
            pen.setJoinStyle(Qt::RoundJoin);
            p.strokePath(path, pen);
        }
    }
    p.fillPath(path, Qt::black);
    if (m_panel.closeButtonVisible()) {
        const QRectF button = targetLayout().closeButton;
        const double pad = m_panel.closeButtonPadding();
        // The square sits at the left of the button's rectangle, which leaves the extra 4 points
        // on its right. The 16 has to match closeSymbolWidth in the layout.
        paintCloseSymbol(p, QRectF(button.left() + pad, button.top() + pad, 16, 16));
    }
}

void NotchPanelView::enterEvent(QEnterEvent *event)
{
    m_panel.setHovering(true);
    QWidget::enterEvent(event);
}

void NotchPanelView::leaveEvent(QEvent *event)
{
    m_panel.setHovering(false);
    QWidget::leaveEvent(event);
}

void NotchPanelView::mousePressEvent(QMouseEvent *event)
{
    if (m_panel.closeButtonVisible() && targetLayout().closeButton.contains(event->position())) {
        m_panel.close();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void NotchPanelView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // currentMaskRect() centres on the new width by itself; this call repaints and reports the
    // regions, which are clipped to the widget.
    update(false);
}

} // namespace orvane
