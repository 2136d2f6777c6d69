#pragma once

#include "Async/Clock.h"
#include "OrvaneCore/PopupTransition.h"
#include "ThemeSettings/Theme.h"

#include <QIcon>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

namespace orvane {

class ThemeWidget;

// What a preview's made-up values come from: a clock, a uniform random
// source over 0…1 and the names of the output-device symbols it may show.
struct PreviewSamples {
    Clock *clock = &Clock::main();
    std::function<float()> random;
    QStringList deviceSymbols; // after "headphones", "airplayaudio", "display"
};
// A uniform source over 0…1 seeded from the system's.
std::function<float()> uniformRandom();

// One live preview cell: the theme's real HUD view fed made-up values that
// change every second while the window it is in is the active one (and
// stand still otherwise). It takes no input: the themes' drags and scrolls
// never act here, and clicks reach the picker cell around it. The Notch
// theme hangs from a black notch outline at the top, as on a notched screen.
class ThemePreview : public QWidget {
    Q_OBJECT
public:
    struct SampleState {
        bool isDisabled = false;
        float value = 0.6f;
        std::optional<QIcon> altImage;
        QString altSymbol; // which symbol altImage shows, for tests
    };

    ThemePreview(Theme theme, PreviewSamples samples, QWidget *parent = nullptr);

    Theme theme() const { return m_theme; }
    const SampleState &sampleState() const { return m_state; }
    ThemeWidget *hudView() const { return m_view; }

    void setShowPreview(bool show);
    void setWindowTransition(PopupTransition transition);
    // The loop runs while the window is active; the cell follows its
    // window's activation, and hosts and tests may say it.
    void setWindowActive(bool active);
    bool isLooping() const { return m_loop.isPending(); }

    QSize sizeHint() const override { return QSize(220, 100); }

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void tick();
    void publish();

    Theme m_theme;
    PreviewSamples m_samples;
    SampleState m_state;
    bool m_showPreview = true;
    PopupTransition m_transition = PopupTransition::blurGrow;
    ThemeWidget *m_view;
    ScopedTask m_loop;
};

} // namespace orvane
