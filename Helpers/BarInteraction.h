#pragma once

#include "OrvaneCore/HUDEnvironment.h"

#include <QObject>
#include <QRegion>
#include <QSizeF>

#include <functional>

class QWidget;

namespace orvane {

class ValueChanger;

// What the pointer does on a HUD's bar: a hit area over it (placed by the
// view's layout), where hovering a draggable bar keeps the HUD up (10 s from
// entering, 1 s after leaving) and a drag or a scroll changes the value.
class BarInteraction : public QObject {
    Q_OBJECT
public:
    struct Bar {
        std::function<const HUDEnvironment &()> environment;
        // The bar's size in its own, unturned coordinates.
        std::function<QSizeF()> size;
        // A point of the view in the bar's own coordinates.
        std::function<QPointF(QPointF)> toBar;
    };
    // scrollArea: where wheel events scroll (the view itself unless given).
    BarInteraction(QWidget *view, Bar bar, QWidget *scrollArea = nullptr);

    void setDraggable(bool on);
    void setTwoFingerDrag(bool on);
    // Where the bar takes the pointer, in the view; only while the HUD shows.
    void place(const QRect &rect, bool shown);

    QWidget *hitArea() const { return m_hitArea; }
    QRegion hitShape() const;
    bool isDragging() const;

signals:
    void draggingChanged(bool dragging);
    // A hover that counted (the bar is draggable): whether the pointer is on
    // the bar now; false when the HUD had already gone.
    void hoverChanged(bool inside);

private:
    void hover(bool inside);

    QWidget *m_view;
    Bar m_bar;
    QWidget *m_hitArea;
    ValueChanger *m_changer;
    bool m_draggable = true;
};

} // namespace orvane
