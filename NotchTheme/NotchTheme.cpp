/*
 * Shows a value as a row of glyph, bar and optional number that comes and goes at the notch.
 * Changes to the environment, settings, size or palette set targets on animated values, and
 * painting samples these at the current time. The layout is computed afresh on each request, so
 * painting, the pointer area and the drawn shape agree. Changes to environment, settings and size
 * end in changed(), which places the pointer area again and asks for a redraw.
 */
#include "NotchTheme/NotchTheme.h"

#include "Glyphs/VolumeGlyphs.h"
#include "Helpers/BarInteraction.h"
#include "Helpers/Drawing.h"
#include "Helpers/IconView.h"

#include <QEvent>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {
QFont labelFont()
{
    QFont f;
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    return f;
}

// Keeps NaN and infinity from becoming an animation target. Finite values outside 0 to 1 pass
// unchanged.
double drawableValue(float value)
{
    return std::isfinite(value) ? value : 0.0;
}

// The part of a capsule from its left end to width: its left cap and a
// straight cut.
QPainterPath leftPart(const QPainterPath &capsule, const QRectF &bar, double width)
{
    const double r = bar.height() / 2;
    // Near either end a straight cut meets a rounded cap, so the exact shape needs an
    // intersection. In between, the cap and three lines give the same shape without one: for a bar
    // 5 high and 100 wide, that holds for widths from 2.5 to 97.5.
    if (width < r || width > bar.width() - r) {
        QPainterPath cut;
        cut.addRect(QRectF(bar.left(), bar.top(), width, bar.height()));
        return capsule.intersected(cut);
    }
    QPainterPath part;
    part.moveTo(bar.left() + width, bar.top());
    part.lineTo(bar.left() + r, bar.top());
    // Qt counts angles anticlockwise from the right, so this runs from the top over the left end
    // to the bottom.
    part.arcTo(QRectF(bar.left(), bar.top(), 2 * r, 2 * r), 90, 180);
    part.lineTo(bar.left() + width, bar.bottom());
    part.closeSubpath();
    return part;
}

// Comes and goes scaling from 0.8, blurred by 10 and faded.
Transition notchTransition()
{
    TransitionEffect away;
    away.opacity = 0;
    away.scale = 0.8;
    away.blur = 10;
    return {away, away};
}
} // namespace

// m_interaction must exist before settingsChanged() runs at the end, since that passes the drag
// settings to it and places it. The callbacks given to it compute the layout when called, so they
// follow later changes of size or settings.
NotchTheme::NotchTheme(QWidget *parent, Clock &clock) : ThemeWidget(parent, clock), m_label(labelFont())
{
    m_settings = NotchSettings::read();
    m_fillColor.jumpTo(primary());
    m_inside.displayAlignment = Alignment::bottom();

    // Only the bar (and 5 points around it) takes the pointer, wheel events too.
    m_interaction = new BarInteraction(this,
                                       {[this]() -> const HUDEnvironment & { return m_inside; },
                                        [this] { return currentLayout().barRect.size(); },
                                        [this](QPointF p) { return p - currentLayout().barRect.topLeft(); }});
    connect(m_interaction, &BarInteraction::draggingChanged, this, [this](bool dragging) { m_isDragging = dragging; });

    m_settingsChanges = SettingsStore::standard().changedKeys().subscribe([this](const QString &key) {
        if (NotchSettings::isKey(key))
            settingsChanged();
    });
    settingsChanged();
}

NotchTheme::~NotchTheme() = default;

QColor NotchTheme::primary() const
{
    return palette().color(QPalette::WindowText);
}

// The setting alone is not enough: without a usable image the ordinary glyph stays. The layout's
// left inset and the crossfade both depend on this answer.
bool NotchTheme::showsPicture() const
{
    const auto &image = environment().altImage;
    return m_settings.showOutputDevice && image && !image->isNull();
}

NotchLayout NotchTheme::currentLayout() const
{
    const HUDEnvironment &env = environment();
    std::optional<QSizeF> published;
    // The published size is only a candidate: notchRowWidth uses it when the environment has no
    // usable notchWidth of its own.
    if (env.geometryNamespace)
        published = env.geometryNamespace->sourceSize(QStringLiteral("NotchSize"));
    NotchLayoutInput in;
    in.area = size();
    in.position = env.displayAlignment;
    in.width = notchRowWidth(env.notchSize, env.notchWidth, published);
    in.deviceIcon = showsPicture();
    in.showsLabel = m_settings.showPercentageLabel;
    const QString text = labelText();
    // The label is measured from the current text, so a longer number makes the bar shorter.
    in.labelSize = QSizeF(m_label.width(text), m_label.height());
    return notchLayout(in);
}

NotchFill NotchTheme::currentFill() const
{
    return notchFill(environment().hudValue, primary());
}

QRect NotchTheme::contentRect() const
{
    return m_presence.isShown(now()) ? drawExtent() : QRect();
}

QRect NotchTheme::drawExtent() const
{
    // Room for the blur of the transition (which only shrinks the row).
    return currentLayout().frame.adjusted(-24, -24, 24, 24).toAlignedRect().intersected(rect());
}

QRegion NotchTheme::drawnShape(bool withShadow) const
{
    if (withShadow)
        return contentRect();
    const Duration t = now();
    // A row that is present but still fully transparent has no shape either.
    if (!m_presence.isShown(t) || m_presence.effect(t).opacity <= 0.0)
        return {};
    const NotchLayout l = currentLayout();
    // The rectangles go through the same transition as the painted row, so the shape shrinks and
    // grows with it.
    const QTransform m = transitionTransform(l.rowRect, m_presence.effect(t), m_presence.progress(t));
    // The glyph, the bar and the number, not the row around them: the row is
    // as wide as the panel it stands in, whose rounded bottom corners would
    // show square without a compositor.
    QRegion shape = QRegion(m.mapRect(l.glyphRect).toAlignedRect()) + QRegion(m.mapRect(l.barRect).toAlignedRect());
    if (l.showsLabel)
        shape += QRegion(m.mapRect(l.labelRect).toAlignedRect());
    return shape & rect();
}

QRegion NotchTheme::hitShape() const
{
    return m_interaction->hitShape();
}

QWidget *NotchTheme::hitArea() const
{
    return m_interaction->hitArea();
}

// On the initial call every value jumps to its place, as there is nothing to animate from. Later
// calls touch only the animations whose input changed, which leaves the others running
// undisturbed. m_inside is copied first, because the interaction reads it, and changed() comes
// last, once all the targets are set.
void NotchTheme::environmentChanged(const HUDEnvironment &old, bool initial)
{
    const HUDEnvironment &env = environment();
    m_inside = env;
    m_inside.displayAlignment = Alignment::bottom();
    const Duration t = now();
    const auto spring = initial ? std::nullopt : std::optional(halfSecondSpring());
    if (!sameHUDValue(env.hudValue, old.hudValue) || initial) {
        // While dragging the fill follows the pointer directly.
        const auto valueSpring = initial || m_isDragging ? std::nullopt : std::optional(Animation::hudSpring());
        // The fraction and colour are taken from the same fill, so the bar changes colour along
        // with its length when the value crosses 0 or 1.
        const NotchFill fill = currentFill();
        // Each comes to rest once what is left of its move is below half a
        // device pixel (a level, for the colour).
        const NotchLayout l = currentLayout();
        const double pixels = devicePixelRatioF();
        m_fraction.animateTo(fill.fraction, valueSpring, t, halfPixelStep(l.barRect.width() * pixels));
        m_fillColor.animateTo(brightened(fill.color, fill.brightness), valueSpring, t, 1.0 / 255);
        // Unlike the bar, the glyph keeps its spring during a drag.
        m_glyphValue.animateTo(drawableValue(env.hudValue), spring, t,
                               halfPixelStep(std::max(l.glyphRect.width(), l.glyphRect.height()) * pixels));
    }
    if (env.showWindow != old.showWindow || initial)
        m_presence.setPresent(env.showWindow, notchTransition(), initial ? std::nullopt : showAnimation(), t,
                              currentLayout().rowRect.size(), devicePixelRatioF());
    if (env.hudValueDisabled != old.hudValueDisabled || initial)
        m_slash.animateTo(env.hudValueDisabled ? 1.0 : 0.0, spring, t);
    changed(initial);
}

// The drag switches go to the interaction, while changed() takes care of the settings that alter
// the picture and the layout.
void NotchTheme::settingsChanged()
{
    m_settings = NotchSettings::read();
    m_interaction->setDraggable(m_settings.draggable);
    m_interaction->setTwoFingerDrag(m_settings.twofingerDrag);
    changed();
}

void NotchTheme::changed(bool initial)
{
    const double picture = showsPicture() ? 1.0 : 0.0;
    // This runs on every resize and environment change, so a crossfade starts only when its target
    // differs. Otherwise each call would start the running one again.
    if (picture != m_pictureShown.target() || initial)
        m_pictureShown.animateTo(picture, initial ? std::nullopt : std::optional(halfSecondSpring()), now());
    const NotchLayout l = currentLayout();
    // Rounding outwards to whole pixels keeps the full margin around the bar inside the pointer
    // area.
    m_interaction->place(l.hitRect.toAlignedRect(), environment().showWindow);
    redraw();
}

void NotchTheme::resizeEvent(QResizeEvent *)
{
    changed();
}

void NotchTheme::changeEvent(QEvent *event)
{
    // m_fillColor holds a finished colour, which for values from 0 to 1 comes from the palette, so
    // it has to be worked out again. It jumps, as a new palette is not a change of value. The
    // other colours are read from the palette while painting.
    if (event->type() == QEvent::PaletteChange) {
        const NotchFill fill = currentFill();
        m_fillColor.jumpTo(brightened(fill.color, fill.brightness));
        redraw();
    }
    ThemeWidget::changeEvent(event);
}

// Each value animated here has to be listed, including the crossfade, as they can come to rest at
// different times.
bool NotchTheme::isAnimating() const
{
    const Duration t = now();
    return m_presence.isAnimating(t) || m_fraction.isAnimating(t) || m_fillColor.isAnimating(t)
        || m_glyphValue.isAnimating(t) || m_slash.isAnimating(t) || m_pictureShown.isAnimating(t);
}

void NotchTheme::paintEvent(QPaintEvent *)
{
    const Duration t = now();
    if (!m_presence.isShown(t))
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const NotchLayout l = currentLayout();
    // m_presence applies the transition around paintRow, which therefore draws the row as if it
    // were fully present.
    m_presence.paint(p, l.rowRect, QRectF(drawExtent()), t, [&](QPainter &q) { paintRow(q, l); });
}

void NotchTheme::paintRow(QPainter &p, const NotchLayout &l) const
{
    const Duration t = now();
    const HUDEnvironment &env = environment();
    const QColor primaryColor = primary();

    // A spring can overshoot its target, and the two amounts below must stay between 0 and 1. At
    // 0.25 the glyph appears at 0.75 and the picture at 0.25, both about the same centre.
    const double picture = std::clamp(m_pictureShown.value(t), 0.0, 1.0);
    const double slash = m_slash.value(t);
    const QPointF c = l.glyphRect.center();
    paintAppearing(p, c, 1.0 - picture, 1.0, [&](QPainter &q) {
        paintBarGlyph(q, IconView::glyphFrame(env.hudKind).translated(l.glyphRect.topLeft()), env.hudKind,
                      float(m_glyphValue.value(t)), slash, primaryColor);
    });
    paintAppearing(p, c, picture, 1.0, [&](QPainter &q) {
        paintAudioOutputIcon(q, l.glyphRect, m_picture.picture(env.altImage, QSize(30, 30), primaryColor, paintScale(q)),
                             slash, primaryColor);
    });

    // The bar: the fill, then the rest of the track at half the foreground.
    const QRectF bar = l.barRect;
    const double radius = bar.height() / 2;
    QColor track = primaryColor;
    track.setAlphaF(primaryColor.alphaF() * 0.5f);
    p.setPen(Qt::NoPen);
    // The fraction can exceed 1, from a value above 2 or an overshooting spring. A fraction of 1.5
    // fills the whole bar and no more.
    const double fillWidth = bar.width() * std::clamp(m_fraction.value(t), 0.0, 1.0);
    QPainterPath capsule;
    capsule.addRoundedRect(bar, radius, radius);
    // The track covers the whole capsule and the fill is painted over it, so the order of the two
    // matters.
    p.fillPath(capsule, track);
    if (fillWidth > 0)
        p.fillPath(leftPart(capsule, bar, fillWidth), m_fillColor.value(t));

    if (l.showsLabel)
        m_label.paint(p, l.labelRect.topLeft(), labelText(), primaryColor);
}

} // namespace orvane
