#pragma once

#include "OrvaneCore/HUDEnvironment.h"
#include "Platform/Settings/Key.h"

#include <QObject>
#include <QPointF>
#include <QSizeF>

#include <functional>
#include <optional>

class QWheelEvent;
class QWidget;

namespace orvane {

namespace Keys {
// Scrolling on a HUD changes the value the other way round.
const Key<bool> &reverseSwipeDirection();
} // namespace Keys

// The value a drag sets: the value when it began plus the horizontal
// translation over the bar's width (negated at the left edge of the screen),
// within 0…1. None while the bar has no usable width.
std::optional<float> dragValue(float valueBeforeDrag, double translationX, double barWidth, Alignment alignment);

// The value one scroll step sets: the horizontal delta, or the vertical one
// negated at the side positions, over the bar's width. Not clamped: the value
// source bounds what it takes. None while the bar has no usable width or a
// delta is not a number.
std::optional<float> scrollValue(float value, QPointF delta, double barWidth, Alignment alignment, bool reverse);

// A wheel event's movement in points: the pixel delta of a touchpad, else the
// wheel's turn in degrees (15 per notch). Signs as Qt gives them.
QPointF scrollDelta(const QWheelEvent &event);

// Changes a HUD's value by a click-drag across its bar and by two-finger
// scrolling (or the wheel) over it, through the environment's setHUDValue,
// and keeps the HUD up meanwhile through setHUDHideTimeout: 2 s during a
// drag and after each scroll step, 1 s when a drag ends.
class ValueChanger : public QObject {
    Q_OBJECT
public:
    struct Bar {
        // The widget that takes the drag (the bar's hit area).
        QWidget *dragArea = nullptr;
        // The widget whose wheel events scroll (the HUD's view).
        QWidget *scrollArea = nullptr;
        // The environment at the moment of an event.
        std::function<const HUDEnvironment &()> environment;
        // The bar's size in its own, unturned coordinates.
        std::function<QSizeF()> size;
        // A point of dragArea in the bar's own coordinates (turned bars).
        std::function<QPointF(QPointF)> toBar = [](QPointF p) { return p; };
    };

    explicit ValueChanger(Bar bar, QObject *parent = nullptr);

    void setDraggable(bool on);
    void setTwoFingerDrag(bool on) { m_twoFingerDrag = on; }
    bool draggable() const { return m_draggable; }
    bool isDragging() const { return m_isDragging; }

signals:
    void draggingChanged(bool dragging);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void dragChanged(QPointF barPosition);
    void dragEnded();
    void scrolled(const QWheelEvent &event);
    void setDragging(bool on);

    Bar m_bar;
    bool m_draggable = true;
    bool m_twoFingerDrag = false;
    bool m_isDragging = false;
    std::optional<float> m_valueBeforeDrag;
    QPointF m_dragStart;
};

} // namespace orvane
