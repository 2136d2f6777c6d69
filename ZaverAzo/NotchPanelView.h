#pragma once

#include "Async/Clock.h"
#include "Helpers/Animated.h"
#include "ZaverAzo/NotchPanel.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace orvane {

// Draws a notch panel: black, cut to the notch outline, at the top centre of
// the area it is given (the width of its screen, from the screen's top edge),
// with the close button at its top trailing corner. The outline springs
// between the closed and the open panel as the panel's mask says. Its
// content views are its children, placed in contentRect(), so the pointer on
// them is still on the panel. It tells the panel when the pointer enters and
// leaves.
class NotchPanelView : public QWidget {
    Q_OBJECT
public:
    explicit NotchPanelView(NotchPanel &panel, QWidget *parent = nullptr, Clock &clock = Clock::main());

    // The size the content shows now; empty when it shows nothing. A size
    // that moves on the content's own springs (moving) is followed as it is,
    // so the outline stays around the content; other changes spring.
    void setContentSize(const QSizeF &size, bool moving = false);
    QSizeF contentSize() const { return m_contentSize; }
    // Where the parts go once the outline has come to rest.
    NotchPanelLayout targetLayout() const;
    QRect contentRect() const { return targetLayout().content.toAlignedRect(); }

    // The outline as drawn now, in the view's coordinates.
    QPainterPath outline() const;
    // What is drawn now, with the open panel's soft shadow or without.
    QRegion visibleShape(bool withShadow) const;
    // The open panel; the notch alone while closed.
    QRegion inputShape() const;
    // Where the panel may draw until its outline comes to rest.
    QRect drawExtent() const;
    bool isAnimating() const;

signals:
    // visibleShape(), inputShape() or drawExtent() may have changed.
    void shapeChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void update(bool animated, bool followContent = false);
    void frame();
    QRectF currentMaskRect() const;
    double shadowMargin() const;

    NotchPanel &m_panel;
    Clock &m_clock;
    QSizeF m_contentSize;
    bool m_placed = false;
    Animated<double> m_width{0.0};
    Animated<double> m_height{0.0};
    Animated<double> m_topRadii{5.0};
    Animated<double> m_bottomRadii{11.0};
    Animated<double> m_offsetY{0.0};
    Animated<double> m_shadow{0.0};
    QTimer m_frames;
};

} // namespace orvane
