#pragma once

#include "Async/Clock.h"
#include "OrvaneCore/HUDEnvironment.h"
#include "OrvaneCore/Spring.h"
#include "Platform/PictureFrames/PictureFrames.h"

#include <QRegion>
#include <QWidget>

#include <optional>

namespace orvane {

// The base of every HUD theme view. A theme takes nothing but the HUD
// environment its container hands it (setEnvironment), its own settings and
// what its widget knows (its window, screen and palette, the accent colour
// being the palette's highlight);
// its geometry comes from pure layout functions and paintEvent draws what
// they computed. Animations are functions of the injected clock's time: while
// one runs the view repaints every frame, and a test's manual clock moves them
// exactly. It paints at most once per display frame: a change after a quiet
// frame is drawn at once (a key press reaches the screen in the frame it came
// in), further changes in the same frame wait for the next one. A repaint
// covers what the HUD covers, not the whole view.
//
// A host gives the view the whole area in which the HUD may stand (its
// screen's usable area); the view places its HUD in it by displayAlignment.
class ThemeWidget : public QWidget {
    Q_OBJECT
public:
    explicit ThemeWidget(QWidget *parent = nullptr, Clock &clock = Clock::main());
    ~ThemeWidget() override;

    const HUDEnvironment &environment() const { return m_env; }
    void setEnvironment(HUDEnvironment env);
    // Only the HUD state changed (a key press): the window's entries and the
    // callbacks stay as the last environment gave them.
    void setState(const HUDState &state);

    // The spring under which changes of showWindow play (the containers'
    // window spring); none: the HUD comes and goes at once.
    void setShowAnimation(std::optional<Spring> spring) { m_showAnimation = std::move(spring); }
    const std::optional<Spring> &showAnimation() const { return m_showAnimation; }

    Clock &clock() const { return m_clock; }
    Duration now() const { return m_clock.now(); }

    // Where the view draws now, in its own coordinates (shadows and
    // transitions included): what a repaint covers. Empty while nothing is
    // drawn.
    virtual QRect contentRect() const { return rect(); }
    // Where the view may draw while its HUD shows, at any moment of its
    // animations and transitions: what a window must hold of it.
    virtual QRect drawExtent() const { return rect(); }
    // What the view draws on now, so a window can shape itself to it:
    // withShadow, everything; without, only the HUD itself, for a desktop
    // that cannot blend a soft shadow over what lies below.
    virtual QRegion drawnShape(bool withShadow) const
    {
        Q_UNUSED(withShadow);
        return contentRect();
    }
    // Where the view takes the pointer now.
    virtual QRegion hitShape() const { return drawnShape(false); }

signals:
    // contentRect(), drawnShape() or hitShape() may have changed.
    void contentChanged();

protected:
    // The environment has just changed from old. The first one a view is
    // handed is initial: what it shows then appears without animation, as
    // when a view first comes into being.
    virtual void environmentChanged(const HUDEnvironment &old, bool initial)
    {
        Q_UNUSED(old);
        Q_UNUSED(initial);
    }
    // Whether anything still moves at the clock's time now.
    virtual bool isAnimating() const { return false; }
    // While it animates: the clock's time before which no frame would show
    // a change (a fade where translucency does not show), so none is made
    // until then; none: the next frame may show one. A change asked for
    // meanwhile is painted as usual.
    virtual std::optional<Duration> stillUntil() const { return std::nullopt; }
    // Asked once per frame: what of the content changed since the last
    // frame, where the view knows it to be less than all of it (a fill's
    // moving edge); none, all of it. Only that is painted and sent to the
    // screen while the content's place stays; its shapes (drawnShape,
    // hitShape) stay too, unless a change was asked for (redraw). Empty on an
    // animation's frame: nothing visibly moved, and the frame costs nothing
    // (no shape, no paint); the view then compares the next frame with the
    // last one painted.
    virtual std::optional<QRegion> changedContent() { return std::nullopt; }
    // Asked on an animation's frame: the frame as one picture moved, scaled
    // or faded whole, exactly as paintEvent would draw it; none: it is
    // painted.
    virtual std::optional<PictureFrame> pictureFrame() { return std::nullopt; }
    // Call after starting an animation: repaints every frame until none runs.
    void animationStarted() { redraw(); }
    // What the view draws changed: painted at the next frame.
    void redraw();
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // Hidden (its window too, when the HUD has gone): let go of the pictures
    // kept to make frames cheap; the next show makes them again.
    virtual void releasePictures() {}
    // Between two frames of the display.
    Duration frameInterval() const;

private:
    // asked: a change or a show, not only an animation's next frame.
    void frame(bool asked);
    // Draws the frame over region as pictureFrame gives it; false: nothing
    // drawn.
    bool drawPictureFrame(const QRegion &region);

    HUDEnvironment m_env;
    // What m_env was before the change being handled, equal to it otherwise:
    // a state change rewrites the state in both, never copies the whole.
    HUDEnvironment m_old;
    bool m_initial = true;
    Clock &m_clock;
    ScopedTask m_frameTask;
    bool m_waitingOutStill = false; // m_frameTask is stillUntil's
    std::optional<Duration> m_lastFrame;
    bool m_changing = false; // in environmentChanged
    bool m_asked = false; // redrawn while a frame was coming
    QRect m_lastContent;
    // Where frames went past Qt's backing store (drawPictureFrame) since
    // the last repaint: the next repaint covers it too.
    QRect m_drawnAsPicture;
    std::optional<Spring> m_showAnimation = Animation::windowSpring();
};

// Whether two HUD values are the same for change handlers (two NaNs are).
bool sameHUDValue(float a, float b);
// Whether two optional images are the same picture.
bool sameImage(const std::optional<QIcon> &a, const std::optional<QIcon> &b);

} // namespace orvane
