#pragma once

#include "OrvaneCore/Spring.h"

#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace orvane {

// The side a new view comes in from; the old one leaves towards the other.
enum class PushEdge {
    leading,
    trailing
};

// One view at a time, filling the stack. Replacing it pushes the new view
// in from an edge along a spring while the old one slides out and is then
// deleted. Only the shown view exists once the push ends.
class PushStack : public QWidget {
    Q_OBJECT
public:
    explicit PushStack(Spring spring, QWidget *parent = nullptr);

    QWidget *current() const { return m_current; }
    // Shows view without a transition (the first view, or when hidden).
    void setCurrent(QWidget *view);
    void push(QWidget *view, PushEdge from);
    bool isAnimating() const;
    // Ends a running push at once, as if it had played.
    void finish();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place(double progress);

    Spring m_spring;
    QPointer<QWidget> m_current;
    QPointer<QWidget> m_leaving;
    PushEdge m_from = PushEdge::trailing;
    QVariantAnimation *m_animation;
};

} // namespace orvane
