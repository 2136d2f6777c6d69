#pragma once

#include "Async/Clock.h"
#include "Helpers/Animated.h"
#include "NowPlaying/Views/NowPlayingMotion.h"
#include "Orvane/HUDWindows/HUDView.h"
#include "OrvaneCore/WindowPreferences.h"
#include "ZaverAzo/NotchEnvironment.h"

#include <QPointer>

namespace orvane {

class NowPlayingContentView;

// A now-playing view as its HUD window holds it: shaped to the view while
// it shows or leaves, and nothing otherwise.
class NowPlayingHUDView final : public HUDView {
    Q_OBJECT
public:
    explicit NowPlayingHUDView(NowPlayingContentView *content, QWidget *parent = nullptr);

    void setEnvironment(const HUDEnvironment &environment) override;
    QRegion visibleShape(bool withShadow) const override;
    QRegion inputShape() const override;
    NowPlayingContentView *content() const { return m_content; }
    // The view no longer asks to show but stays for its leaving transition.
    void setLeaving(bool leaving) { m_leaving = leaving; }
    bool isLeaving() const { return m_leaving; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    NowPlayingContentView *m_content;
    bool m_leaving = false;
};

// One now-playing view of a screen, in the notch or as a classic panel: the
// view owns its model, and this layer owns the view. It hands the view its
// environment and passes the view's requests on: the window's visibility
// and, in the notch, its hide actions. With keepWhileLeaving(), a view that
// stops asking to show stays up, shaped as it draws itself, for the delay
// its windowVisibility() names, so its leaving transition is seen; a show
// meanwhile keeps it. Without (the notch closes its own panel), it goes at
// once.
class NowPlayingLayer : public HUDNode {
    Q_OBJECT
public:
    explicit NowPlayingLayer(NowPlayingContentView *content, QObject *parent = nullptr);
    ~NowPlayingLayer() override;

    void setEnvironment(const HUDEnvironment &environment) override;
    // Places the view at frame in host.
    void place(QWidget *host, const QRect &frame) override;

    NowPlayingContentView *content() const;
    NowPlayingHUDView *view() const { return m_view; }
    QSizeF contentSize() const;
    // The view asks to show.
    bool shows() const;
    void keepWhileLeaving(Clock &clock);

signals:
    // What the view shows or asks for changed.
    void changed();

private:
    void report();
    void followLeaving(const WindowVisibilityPreference::Key &wish);
    void updateView();

    QPointer<NowPlayingHUDView> m_view;
    Clock *m_leavingClock = nullptr;
    bool m_asked = false; // the view asked to show at the last report
    ScopedTask m_hide;
    PreferenceReporter<WindowVisibilityPreference> m_windowVisibility{this};
    PreferenceReporter<NotchHideBindingPreference> m_hideActions{this};
};

// The classic now-playing view in a screen's plain layers: at the
// now-playing position, inside the screen's margins. A new position moves
// the shown view there on a spring (0.5 s, critically damped) of clock; a
// view that stops showing stays for its leaving transition.
class ClassicNowPlayingLayer final : public HUDNode, public PreferenceHost<SafeAreaIgnoreAxisPreference> {
    Q_OBJECT
public:
    explicit ClassicNowPlayingLayer(NowPlayingContentView *content, QObject *parent = nullptr,
                                    Clock &clock = Clock::main());

    void setEnvironment(const HUDEnvironment &environment) override;
    void place(QWidget *host, const QRect &frame) override;
    PreferenceCollector<SafeAreaIgnoreAxisPreference> &preferences() override { return m_insets.contentPreferences(); }
    NowPlayingLayer *layer() const { return m_layer; }
    // Where the view stands in the window's layout frame at rest.
    QRect viewRect() const;
    // Where it stands now (on its way while it moves); null when not placed
    // at the now-playing position.
    QRect placedRect() const { return m_placed; }
    bool isMoving() const { return m_move.isAnimating(m_clock.now()); }
    const FrameDriver &frames() const { return *m_frames; }

private:
    void layout();
    bool moveFrom(const QPoint &from, const QPoint &to);

    Clock &m_clock;
    NowPlayingLayer *m_layer;
    SafeAreaInsetManager m_insets;
    HUDEnvironment m_environment;
    std::vector<Subscription> m_settings;
    Alignment m_position;
    QRect m_placed;
    Animated<double> m_move{1.0};
    QPointF m_moveFrom;
    std::unique_ptr<FrameDriver> m_frames;
};

} // namespace orvane
