#pragma once

#include "Async/Clock.h"
#include "Helpers/Animated.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace orvane {

// Shows a small spinner for a delay, then fades over 0.5 s to its content.
// Made with the wait already passed, it shows the content at once and never
// waits. The wait belongs to the spinner: gone before the delay ends, the
// view changes nothing afterwards.
class DelayedProgressView : public QWidget {
    Q_OBJECT
public:
    static inline const Duration fadeTime = std::chrono::milliseconds(500);

    DelayedProgressView(Duration delay, bool delayPassed, QWidget *content, QWidget *parent = nullptr,
                        Clock &clock = Clock::main());

    bool delayPassed() const { return m_delayPassed; }
    // 0 while the spinner shows, 1 once the content has faded in.
    double contentOpacity() const;
    QWidget *content() const { return m_content; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void pass();
    void applyOpacity();

    QPointer<QWidget> m_content;
    Clock &m_clock;
    bool m_delayPassed;
    Duration m_passedAt{0};
    ScopedTask m_wait;
    QTimer m_frames;
};

} // namespace orvane
