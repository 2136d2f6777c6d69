#pragma once

#include "Helpers/Animated.h"
#include "OrvaneCore/PopupTransition.h"

#include <QPainter>

#include <QImage>

#include <functional>

class QWidget;

namespace orvane {

// Paints content in the states of a transition as paintTransitioned does,
// with the blur made cheap. A blur as wide as a transition's costs more than
// the frame it is in, so the content at the transition's full blur is made
// once, at the low resolution such a blur leaves room for, and kept; each
// frame blends it with the sharp content by how far the blur has gone, at
// the device's resolution, and scales the blend as the transition says. The
// eye sees the same soft picture sharpening (or softening) over the few
// frames a transition lasts. forget() drops the kept picture: a new show or
// hide has begun. Once a frame is sharp, or the transition has ended,
// nothing is kept: a HUD shown or hidden holds no pictures of its
// transitions.
class TransitionPainter {
public:
    void forget()
    {
        m_blurred = QImage();
        m_softSharpSized = QImage();
    }
    // Drops the kept picture and the buffers of the frames.
    void release()
    {
        forget();
        m_sharp = QImage();
        m_mix = QImage();
    }
    // Bytes of pictures and buffers kept.
    qsizetype keptBytes() const
    {
        return m_blurred.sizeInBytes() + m_softSharpSized.sizeInBytes() + m_sharp.sizeInBytes() + m_mix.sizeInBytes();
    }
    // fullBlur: the blur at the transition's far end, in view points.
    void paint(QPainter &painter, const QRectF &viewRect, const QRectF &bounds, const TransitionEffect &state,
               double progress, double fullBlur, const std::function<void(QPainter &)> &paint);

private:
    const QImage &blurredContent(const QRectF &area, double blur, double deviceScale,
                                 const std::function<void(QPainter &)> &paint);

    QImage m_blurred;
    QRectF m_blurredArea;
    double m_blurredRadius = 0;
    // The blur at the sharp picture's size, and the buffers of each frame's
    // sharp picture and blend, kept through a transition.
    QImage m_softSharpSized;
    QImage m_sharp;
    QImage m_mix;
};

// A HUD coming and going: inserted or removed with the transition of that
// moment, on a spring. Progress 1 is the HUD as it is; 0 is the transition's
// off-screen state.
class PresenceAnimation {
public:
    // viewSize: the size in points of what the transition moves (the viewRect
    // it is painted with), pixelRatio: device pixels per point. They tell how
    // far the transition moves the view on screen, so it ends once what
    // remains does not show; an empty size keeps the spring's own rest.
    void setPresent(bool present, const Transition &transition, const std::optional<Spring> &spring, Duration now,
                    QSizeF viewSize = {}, double pixelRatio = 1);

    bool isPresent() const { return m_present; }
    // Drawn at all: present, or still on its way out. Asked once a hide has
    // ended, it lets go of the pictures the transition kept.
    bool isShown(Duration now) const;
    bool isAnimating(Duration now) const { return m_progress.isAnimating(now); }
    // When the show or hide ends.
    Duration endsAt() const { return m_progress.restsAt(); }
    double progress(Duration now) const { return m_progress.value(now); }
    // The least change of progress that shows in the current show or hide
    // (visibleProgressStep); 0: not known. Where translucency does not show
    // (translucencyShows), its fade and blur change nothing on screen: only
    // its moves and scales count.
    double visibleStep() const { return m_visibleStep; }
    double visibleStep(bool translucencyShows) const { return translucencyShows ? m_visibleStep : m_opaqueStep; }
    // Counts the shows and hides begun: frames of different ones differ.
    quint64 generation() const { return m_generation; }
    // The state to draw now.
    TransitionEffect effect(Duration now) const;
    // Lets go of what the transition keeps for its frames.
    void releasePictures() { m_painter.release(); }
    // Where paint() would draw the content now as one picture, moved and
    // scaled (transform, in the coordinates of viewRect) and faded
    // (opacity), into something whose translucency shows or not; none
    // while a blur is part of the frame, or a fade of a scaled frame.
    struct WholeFrame {
        QTransform transform;
        double opacity = 1.0;
    };
    std::optional<WholeFrame> wholeFrame(const QRectF &viewRect, Duration now, bool translucencyShows) const;
    // What is drawn is no longer seen (its window hid): a hide still on its
    // way ends at once, so a show after it starts from hidden.
    void endUnseenHide()
    {
        if (!m_present)
            m_progress.jumpTo(0.0);
    }
    // Paints content as it stands in the transition now (paintTransitioned),
    // its blur made once per show or hide. Drawn into a translucent window
    // whose translucency does not show (translucencyShows), the content is
    // drawn whole: moved and scaled, neither faded nor blurred.
    void paint(QPainter &painter, const QRectF &viewRect, const QRectF &bounds, Duration now,
               const std::function<void(QPainter &)> &paint);

private:
    const TransitionEffect &side() const { return m_present ? m_transition.insertion : m_transition.removal; }

    Animated<double> m_progress{0.0};
    bool m_present = false;
    Transition m_transition;
    // A cache of the current transition's pictures.
    mutable TransitionPainter m_painter;
    double m_visibleStep = 0;
    double m_opaqueStep = 0;
    quint64 m_generation = 0;

public:
    // For tests: bytes the transition keeps for its next frame.
    qsizetype keptBytes() const { return m_painter.keptBytes(); }
};

// Where a show's first frame stands: the content has come this far from
// the transition's off-screen state. What lies before (a faint, small,
// blurred ghost) is skipped, so the first frame a person sees is the HUD,
// its outline and glyph; the frames after are those of the spring as it
// goes on from there.
inline constexpr double firstShownProgress = 0.4;
// The seconds after which spring has come `part` of its way: what a show
// skips (0 for a spring slower than a second).
double secondsToReach(const Spring &spring, double part);

// Whether what a translucent window draws blends with what lies below it: a
// compositing manager runs (true until told otherwise; the HUD windows tell,
// main thread only). Without one the X server shows a partly transparent
// pixel darker, not see-through, so a fade or a blur would show as a dark
// shape the HUD does not have.
void setTranslucencyShows(bool shows);
bool translucencyShows();
// The same for what painter draws on: a widget of a translucent window
// follows translucencyShows(); anything else (an image, an opaque window)
// shows its translucency.
bool translucencyShows(const QPainter &painter);
bool translucencyShows(const QWidget &widget);

// The least change of a transition's progress that shows, for a view of
// viewSize points at pixelRatio going to or from state: half a device pixel
// of travel (scale, offset, move, blur radius) and one level of opacity,
// whichever comes first; 1 when nothing changes at all. 0: not known (an
// empty size while the state scales or moves).
double visibleProgressStep(const TransitionEffect &state, QSizeF viewSize, double pixelRatio);

// Where a move from an edge puts a view of size viewSize at progress (0 = a
// whole view size towards the edge, 1 = in place).
QPointF moveOffset(std::optional<Edge> edge, const QSizeF &viewSize, double progress);

// A scale about an anchor point (a HUD's stretch while its value is pushed
// past an end).
QTransform scaledAbout(QPointF anchor, QPointF scale);

// Where a transition state puts what is drawn in viewRect: scaled about its
// centre, offset, moved from its edge by its size.
QTransform transitionTransform(const QRectF &viewRect, const TransitionEffect &state, double progress);

// Paints content as it looks in a transition state: scaled about the centre
// of viewRect, offset, moved from its edge by viewRect's size, with group
// opacity and blur. paint draws in view coordinates inside bounds.
void paintTransitioned(QPainter &painter, const QRectF &viewRect, const QRectF &bounds, const TransitionEffect &state,
                       double progress, const std::function<void(QPainter &)> &paint);

} // namespace orvane
