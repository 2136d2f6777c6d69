#pragma once

#include "Helpers/Animated.h"
#include "Helpers/IconView.h"
#include "Helpers/ThemeWidget.h"
#include "Helpers/Transitions.h"
#include "IOSTheme/IOSLayout.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainterPath>

#include <array>
#include <optional>
#include <utility>

namespace orvane {

class BarInteraction;

// The iOS-like HUD: a pill-shaped slider with a dark translucent track, a
// white fill that grows with the value and the HUD's glyph (and optionally
// the value as a number) knocked out of the fill. Upright at the left and
// right middle of the screen, filling from the bottom there. It can shrink to
// a thin strip after a number of changes, stretches while the value is pushed
// past its end, stays up while the pointer rests on it, and lets the user
// drag or scroll the value.
class IOSHUDView : public ThemeWidget {
    Q_OBJECT
public:
    explicit IOSHUDView(QWidget *parent = nullptr, Clock &clock = Clock::main());
    ~IOSHUDView() override;

    // The smallest area that holds the whole pill at the current position.
    QSize sizeHint() const override;
    QRect contentRect() const override;
    // The full pill's place with room for its stretch, shadow and transition.
    QRect drawExtent() const override;
    // Without the shadow: the pill as it shows this moment (full or the
    // strip, stretched, in its transition). The hit area: the full pill's
    // place while the HUD shows.
    QRegion drawnShape(bool withShadow) const override;
    QRegion hitShape() const override;

    // The layout of this moment (targets, not the in-between of animations).
    IOSLayout currentLayout() const;
    const IOSViewState &state() const { return m_state; }
    const IOSSettings &settings() const { return m_settings; }
    // Where the pill's hit area is (hover and drag), for tests and hosts.
    QWidget *hitArea() const;
    // Frames in which only the fill moves are drawn from two kept pictures
    // of the pill, its fill empty and full; off, each such frame paints the
    // whole pill (the reference tests and benchmarks compare with).
    void setKeepsFillPictures(bool keep) { m_keepsFillPictures = keep; }
    // How often the whole pill has been painted, kept pictures included.
    quint64 pillPaints() const { return m_pillPaints; }
    // Bytes of the pictures kept to make frames cheap (none while hidden).
    qsizetype keptPictureBytes() const;

protected:
    void environmentChanged(const HUDEnvironment &old, bool initial) override;
    bool isAnimating() const override;
    std::optional<Duration> stillUntil() const override;
    std::optional<QRegion> changedContent() override;
    std::optional<PictureFrame> pictureFrame() override;
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void changeEvent(QEvent *) override;
    void releasePictures() override;

private:
    void settingsChanged();
    void stateChanged(bool initial = false);
    void placeHitArea();
    QFont labelFont() const;
    QSizeF labelSize() const;
    // The label's text for the value of the moment, made once per value.
    const QString &labelText() const;

    // What a frame of the pill is drawn from, to tell what the next one
    // changes.
    struct PillFrame {
        bool moving = true; // coming or going, or not shown
        QTransform toView;
        QRectF visible;
        quint64 look = 0;
        int kind = 0;
        qint64 picture = 0;
        QRectF glyphRect, labelRect;
        double cornerRadius = 0, trackOpacity = 0, glyphTurn = 0;
        double fillStart = 0, fillEdge = 0; // along the pill
        QRgb fillColor = 0;
        std::array<double, 3> glyph{}; // value, slash, picture shown
        bool iconMoving = false;
        QString label;
        // Where the show or hide stands, and which one it is.
        double presence = 0;
        quint64 presenceGeneration = 0;
        // All but the fill and the glyph row are as in other.
        bool sameOutline(const PillFrame &o) const
        {
            return toView == o.toView && visible == o.visible && look == o.look && kind == o.kind
                && picture == o.picture && glyphRect == o.glyphRect && labelRect == o.labelRect
                && cornerRadius == o.cornerRadius && trackOpacity == o.trackOpacity && glyphTurn == o.glyphTurn;
        }
        // All but where the fill's edge stands.
        bool sameButFillEdge(const PillFrame &o) const
        {
            return sameOutline(o) && fillStart == o.fillStart && fillColor == o.fillColor && glyph == o.glyph
                && !iconMoving && !o.iconMoving && label == o.label;
        }
        // The fill and the glyph row too.
        bool samePill(const PillFrame &o) const { return sameButFillEdge(o) && fillEdge == o.fillEdge; }
    };
    // The pill with its fill empty and full, at device resolution: a frame
    // in which only the fill moves is the full one on the fill's side of
    // its edge, the empty one beyond, the pixels the edge cuts mixed.
    struct FillPictures {
        PillFrame frame; // what they show, their fill aside
        QTransform toDevice;
        QImage empty, full;
        QPoint at; // their top left in device pixels
        mutable QImage line; // the pixels the edge cuts, mixed
    };
    // Only the show or hide moved since last, by less than shows.
    bool transitionStill(const PillFrame &f, const PillFrame &last) const;
    // Only the fill's edge and the glyph's value moved since last, each by
    // less than a device pixel, and they are still moving.
    bool fillStill(const PillFrame &f, const PillFrame &last) const;
    PillFrame pillFrame(const IOSLayout &l, Duration t) const;
    // Whether anything in the pill itself moves (its coming and going aside).
    bool pillMoving(Duration t) const;
    // Whether the fill's edge is all that moves (the glyph's value too, while
    // the picture it makes stays).
    bool onlyFillMoves(Duration t) const;
    std::optional<Duration> fillStillUntil(Duration t) const;
    double fillFraction(Duration t) const;
    // Where the fill's edge stands along the pill, at fraction (now's when none).
    double fillEdge(const IOSLayout &l, Duration t, std::optional<double> fraction = std::nullopt) const;
    // Whether the fill's edge crosses the glyph or the label: the light glyph
    // over the track and the fill under it don't mix linearly at their rims.
    bool fillEdgeInGlyphRow(const IOSLayout &l, Duration t) const;
    // The pill painted at rest, in the device pixels of toDevice (pill
    // coordinates to the painter's device); made again after a change.
    const QImage &restingPill(const IOSLayout &l, const QTransform &toDevice, QPoint &at);
    // The kept pictures for this look and device transform, made when
    // missing; none where the pill's layers don't lie on whole device pixels.
    const FillPictures *fillPictures(const IOSLayout &l, const QTransform &toDevice);
    // The pixels the pill's pictures cover, for toDevice.
    QRect picturePixels(const IOSLayout &l, const QTransform &toDevice) const;
    // Paints the pill into image (which covers pixels) with its fill at fill.
    void paintPicture(QImage &image, const QRect &pixels, const QTransform &toDevice, const IOSLayout &l, double fill) const;
    void paintFromFillPictures(QPainter &p, const FillPictures &pictures, const IOSLayout &l) const;
    QTransform overshootTransform(Duration t) const;
    QRectF visibleRect(const IOSLayout &l, Duration t) const;
    QPainterPath pillShape(const IOSLayout &l, Duration t) const;
    void paintPill(QPainter &p, const IOSLayout &l, double fill) const;
    void paintGlyphRow(QPainter &p, const IOSLayout &l, const QColor &color) const;
    void paintLabel(QPainter &p, const IOSLayout &l, const QColor &color) const;
    QImage tintedPicture(const QColor &color, double scale) const;

    IOSSettings m_settings;
    IOSViewState m_state;
    IconView m_icon{true};
    PresenceAnimation m_presence;
    Animated<double> m_fillFraction{0.0};
    Animated<QColor> m_fillColor;
    Animated<double> m_visibleHeight{1.0}; // of the thickness: 1, or 0.2 for the strip
    Animated<QPointF> m_overshootScale{QPointF(1, 1)};
    QPointF m_overshootAnchor;
    Animated<double> m_glyphValue{0.0};
    Animated<double> m_slash{0.0};
    Animated<double> m_pictureShown{0.0}; // 0 the icon view, 1 the output device's picture

    BarInteraction *m_interaction = nullptr;
    Subscription m_settingsChanges;
    mutable QHash<QString, QImage> m_pictureCache;
    // The last drawn shape, by what it was made of.
    struct ShapeKey {
        QTransform toView;
        QRectF visible;
        double cornerRadius = 0;
        QRect area;
        bool operator==(const ShapeKey &) const = default;
    };
    mutable std::optional<std::pair<ShapeKey, QRegion>> m_shape;
    struct LabelMeasure {
        QString text;
        QFont font;
        QSizeF size;
        // What the text and font were made from.
        float value = 0;
        quint64 look = 0;
    };
    mutable std::optional<LabelMeasure> m_labelMeasure;
    mutable std::optional<std::pair<IOSLayoutInput, IOSLayout>> m_layout;
    // The resting pill: transition frames and repaints at rest are blits of
    // it. m_pillGeneration counts what may change its look.
    quint64 m_pillGeneration = 0;
    // Counts changes of the pill's colours, fonts, size and settings.
    quint64 m_lookGeneration = 0;
    std::optional<PillFrame> m_lastPillFrame;
    quint64 m_restingGeneration = ~quint64(0);
    QTransform m_restingTransform;
    QImage m_resting;
    QPoint m_restingAt;
    // Kept while the fill moves, let go once it rests or the HUD hides.
    std::optional<FillPictures> m_fillPictures;
    bool m_keepsFillPictures = true;
    // Where translucency does not show, the window's shape leaves the
    // shadow out: it is not drawn at all (nor its blur made).
    bool m_drawsShadow = true;
    mutable quint64 m_pillPaints = 0;
};

} // namespace orvane
