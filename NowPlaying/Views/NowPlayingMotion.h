#pragma once

#include "Async/Clock.h"
#include "Helpers/Animated.h"
#include "OrvaneCore/PopupTransition.h"
#include "OrvaneCore/Spring.h"

#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace orvane {

// The springs and transitions of the now-playing views.
namespace NowPlayingMotion {
// Changes of play state, item and visibility in the notch row, and the
// play/pause symbol's swap: response 0.5 s, damping fraction 0.7.
const Spring &rowSpring();
// The notch row under the pointer: response 0.5 s, damping fraction 0.5.
const Spring &hoverSpring();
// The artwork held down: response 0.2 s, damping fraction 0.85.
const Spring &pressSpring();
// The classic panel shown, hidden, expanded or collapsed: response 0.4 s,
// critically damped.
const Spring &panelSpring();
// The notch row and its placeholder come and go faded, blurred by 10 and
// scaled to 0.8.
Transition rowTransition();
// The play/pause symbol leaves and enters faded and scaled to 0.5.
Transition swapTransition();
// A title or artist line that changes: the old text fades out as the new one
// fades in, briefly (response 0.3 s, critically damped).
const Spring &textSpring();
// A child widget (the progress bar, the buttons) drawn into its view's
// picture at its place, so that it comes and goes with the view.
void paintChild(QPainter &painter, QWidget *child);
} // namespace NowPlayingMotion

// Draws a view's frames while any of its animations runs: one paint request
// per frame of the clock, and nothing scheduled once everything rests, so an
// idle view never wakes. moving tells whether anything still moves at the
// clock's time; onFrame marks what the frame must draw afresh.
class FrameDriver {
public:
    FrameDriver(QWidget &view, Clock &clock, std::function<bool()> moving, std::function<void()> onFrame);

    // Something began to move: a frame now, then one per frame interval
    // until nothing moves.
    void start();
    bool isRunning() const { return m_task.isPending(); }
    // Frames drawn so far (for tests and benchmarks).
    int frames() const { return m_frames; }

    static constexpr Duration interval = std::chrono::nanoseconds(1'000'000'000 / 60);

private:
    void frame();

    QPointer<QWidget> m_view;
    Clock &m_clock;
    std::function<bool()> m_moving;
    std::function<void()> m_onFrame;
    ScopedTask m_task;
    int m_frames = 0;
};

// A symbol that changes with a transition: the one that was shown leaves
// while the new one enters, both on one spring. At rest only the current
// symbol is drawn, exactly as without animation.
class SymbolSwap {
public:
    // The symbol to show from now; a change runs the swap on spring (none:
    // at once).
    void set(const QString &symbol, const std::optional<Spring> &spring, Duration now);
    const QString &symbol() const { return m_current; }
    bool isAnimating(Duration now) const { return m_progress.isAnimating(now); }

    struct Layer {
        QString symbol;
        double opacity = 1;
        double scale = 1;
    };
    // What to draw now, outgoing first; one layer at rest.
    std::vector<Layer> layers(Duration now) const;

private:
    QString m_current;
    QString m_previous;
    Animated<double> m_progress{1.0};
};

} // namespace orvane
