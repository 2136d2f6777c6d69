#pragma once

#include "Async/Clock.h"
#include "Helpers/Animated.h"

#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace orvane {

class NowPlayingViewModel;

// What the progress bar reads and where its seeks go.
struct MediaProgressSource {
    // The active player's own position when it gives one, else the model's elapsed time.
    std::function<std::optional<double>()> position;
    std::function<std::optional<double>()> elapsedTime;
    std::function<std::optional<double>()> duration;
    std::function<void(double seconds)> seek;
};
// A model's: the position of its active player (the last active source's,
// else the first), its elapsed time, its item's duration, and its seek.
MediaProgressSource mediaProgressSource(NowPlayingViewModel &model);

// Minutes and two-digit seconds, rounded to the second (65 → "1:05", 3700 →
// "61:40"); "-:-" for no time or one that is not a number.
QString positionLabel(std::optional<double> seconds);
// The played share, 0...1; 0 without a position or a usable duration.
double mediaProgress(std::optional<double> position, std::optional<double> duration);

// The progress bar's state apart from drawing: the played share, the labels,
// and the drags that seek. While a drag runs and for 0.5 s after it ends the
// bar shows the dragged share. A fast drag (its end predicted 10 points or
// more away) seeks only on every tenth change. A zero or missing duration
// shows "-:-" and takes no drags; every seek is clamped to the track.
class MediaProgress : public QObject {
    Q_OBJECT
public:
    static inline const Duration holdAfterDrag = std::chrono::milliseconds(500);

    explicit MediaProgress(MediaProgressSource source, QObject *parent = nullptr, Clock &clock = Clock::main());

    double progress() const;
    // What the bar fills: the dragged share while there is one.
    double shownFraction() const { return m_draggingProgress.value_or(progress()); }
    std::optional<double> draggingProgress() const { return m_draggingProgress; }
    int counter() const { return m_counter; }
    QString elapsedLabel() const;
    QString durationLabel() const;
    bool takesDrags() const;

    // x and predictedEndX in the bar's coordinates, width the bar's.
    void dragChanged(double x, double width, double predictedEndX);
    void dragEnded(double x, double width);

signals:
    void changed();

private:
    std::optional<double> usableDuration() const;
    void seekTo(double fraction);

    MediaProgressSource m_source;
    Clock &m_clock;
    int m_counter = 0;
    std::optional<double> m_draggingProgress;
};

// The playback-position bar of both now-playing styles: a capsule filled as
// far as the track has played, optionally with the elapsed time and the
// duration under it. It redraws every second while it is shown (hidden, it
// keeps no timer running: the app is idle then), grows from 5 to 10 points
// under the pointer when asked to, and seeks on drags and clicks.
class MediaProgressView : public QWidget {
    Q_OBJECT
public:
    MediaProgressView(MediaProgressSource source, bool showSeconds = true, bool expandOnHover = true,
                      QWidget *parent = nullptr, Clock &clock = Clock::main());

    // The pace of the fill's animation frames.
    static constexpr int frameInterval = 16; // ms

    MediaProgress &state() { return m_state; }
    bool hovering() const { return m_hovering; }
    // The bar's rectangle and where it takes the pointer (5 more around it).
    QRectF barRect() const;
    QRectF hitRect() const { return barRect().adjusted(-5, -5, 5, 5); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void setHovering(bool hovering);
    void tick();
    double barX(double x) const { return x - barRect().left(); }

    MediaProgress m_state;
    const bool m_showSeconds;
    const bool m_expandOnHover;
    Clock &m_clock;
    bool m_hovering = false;
    bool m_pressed = false;
    double m_lastX = 0;
    Animated<double> m_fill{0.0};
    ScopedTask m_tick;
    QTimer m_nextFrame;
};

} // namespace orvane
