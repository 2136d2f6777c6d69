/*
 * Draws a rounded panel with a bar and an icon, and springs it from one state to the next.
 * currentLayout() and currentColors() compute the targets afresh from the environment, the
 * settings and the palette. Changes of these end in layoutChanged(), which starts the animations,
 * moves the hit area and asks for a redraw. Painting then reads the animated values at now()
 * through drawnLayout(), so drawing lags behind the targets while the hit area doesn't. Geometry
 * is in panel coordinates, centred on the panel and unturned, until panelToView takes it to the
 * view.
 */
#include "ClassicTheme/ClassicTheme.h"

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
// drawExtent() reserves twice this radius around the panel, so a larger shadow widens the drawn
// area with it.
constexpr double panelShadowRadius = 10;
constexpr double smallShadowRadius = 5;

QColor shadowColor()
{
    return QColor::fromRgbF(0, 0, 0, 0.33f);
}

// NaN and infinities become 0, so the glyph's animation is given a finite target to move to.
double drawableValue(float value)
{
    return std::isfinite(value) ? value : 0.0;
}

// A key that says which glyph picture a shadow is of; steps of 1/32 keep
// a moving value from making one every frame.
quint64 glyphKey(BarHUDKind kind, double value, double slash, double picture)
{
    // The clamp and the offset of 1024 keep each field positive and inside its 16 bits. A value of
    // 0.5 at 32 steps gives 16 + 1024 = 1040, and the lowest, -4, gives -128 + 1024 = 896.
    const auto q = [](double v, double steps) { return quint64(std::llround(std::clamp(v, -4.0, 4.0) * steps) + 1024); };
    return (quint64(kind) << 48) | (q(value, 32) << 32) | (q(slash, 8) << 16) | q(picture, 8);
}
} // namespace

// The order matters: m_interaction has to exist before settingsChanged() runs, as that call hands
// it the drag switches. The three functions given to it ask for the environment, the bar's size
// and the layout anew on each call, so it works with the present turn and place of the panel.
ClassicTheme::ClassicTheme(QWidget *parent, Clock &clock) : ThemeWidget(parent, clock)
{
    // Makes every key before listening to changes: making one announces its default.
    m_settings = ClassicSettings::read();
    // Sets the colour without a fade. The layoutChanged() reached at the end of the constructor
    // then finds the target already in place and starts no animation from a default colour.
    m_foreground.jumpTo(currentColors().foreground);

    // The whole panel takes the pointer; the bar's reported size sets the scale.
    m_interaction = new BarInteraction(this,
                                       {[this]() -> const HUDEnvironment & { return environment(); },
                                        [this] { return m_bar.size(); },
                                        [this](QPointF p) { return currentLayout().panelToView.inverted().map(p); }});

    m_settingsChanges = SettingsStore::standard().changedKeys().subscribe([this](const QString &key) {
        if (ClassicSettings::isKey(key))
            settingsChanged();
    });
    settingsChanged();
}

ClassicTheme::~ClassicTheme() = default;

// True when the setting is on and there is an image that isn't null. Layout, cross-fade and glyph
// frame all ask here, so they switch together.
bool ClassicTheme::showsPicture() const
{
    const auto &image = environment().altImage;
    return m_settings.showOutputDeviceIcon && image && !image->isNull();
}

// Nothing is cached: each call lays the panel out for the widget's size, environment and settings
// as they stand. The first relayout and the end point of a running one both come from here.
ClassicLayout ClassicTheme::currentLayout() const
{
    const HUDEnvironment &env = environment();
    ClassicLayoutInput in;
    in.area = size();
    in.kind = env.hudKind;
    in.value = env.hudValue;
    in.position = env.displayAlignment;
    in.deviceIcon = showsPicture();
    in.settings = m_settings;
    return classicLayout(in);
}

ClassicColors ClassicTheme::currentColors() const
{
    const HUDEnvironment &env = environment();
    return classicColors(env.hudValue, m_settings.useAccentColor, palette().color(QPalette::Highlight),
                         colorScheme(palette()));
}

namespace {
// Blends the corner and the size separately; t = 0 gives a and t = 1 gives b.
QRectF mixed(const QRectF &a, const QRectF &b, double t)
{
    return {mix(a.topLeft(), b.topLeft(), t), QSizeF(mix(a.width(), b.width(), t), mix(a.height(), b.height(), t))};
}

// Whether the panel's parts stand elsewhere.
bool movedParts(const ClassicLayout &a, const ClassicLayout &b)
{
    // The origin is the panel's centre, so mapping it through panelToView tells where the panel
    // stands in the view. This catches a panel that moves while its parts keep their places inside
    // it.
    return a.panelRect != b.panelRect || a.barRect != b.barRect || a.iconRect != b.iconRect || a.angle != b.angle
        || a.panelToView.map(QPointF()) != b.panelToView.map(QPointF());
}
} // namespace

namespace {
// to, with its parts, turn and centre t of the way from from. The panel
// itself takes its new size at once: its kept picture is not made anew for
// every frame of the way.
ClassicLayout blendedLayout(const ClassicLayout &from, ClassicLayout to, double t)
{
    to.barRect = mixed(from.barRect, to.barRect, t);
    to.iconRect = mixed(from.iconRect, to.iconRect, t);
    to.glyphRect = mixed(from.glyphRect, to.glyphRect, t);
    to.angle = mix(from.angle, to.angle, t);
    // The opposite turn at each step keeps the glyph upright on the way too: halfway from 0 to 90
    // degrees the panel stands at 45 and the icon at -45.
    to.iconTurn = -to.angle;
    const QPointF centre = mix(from.panelToView.map(QPointF()), to.panelToView.map(QPointF()), t);
    // Points are turned about the panel's centre first and moved to the view after that, as Qt
    // puts the later call nearer to the point. hitRect is then derived again, being the upright
    // box around the turned panel.
    to.panelToView = QTransform::fromTranslate(centre.x(), centre.y()).rotate(to.angle);
    to.hitRect = to.panelToView.mapRect(to.panelRect);
    return to;
}
} // namespace

// Blends from the stored start to a freshly computed layout, so the way ends at the present target
// even if that has shifted a little since the relayout began.
ClassicLayout ClassicTheme::drawnLayout() const
{
    const Duration t = now();
    if (!m_relayout.isAnimating(t))
        return currentLayout();
    return blendedLayout(m_laidOutFrom, currentLayout(), m_relayout.value(t));
}

// The panel stands upright in the view when the alignment's axis is horizontal, so width and
// height trade places, with the short side doubled to 122.
QSize ClassicTheme::sizeHint() const
{
    if (environment().displayAlignment.axis() == Axis::horizontal)
        return QSize(2 * 61, 200);
    return QSize(200, 61);
}

// An empty rectangle means that nothing is on show.
QRect ClassicTheme::contentRect() const
{
    return m_presence.isShown(now()) ? drawExtent() : QRect();
}

QRect ClassicTheme::drawExtent() const
{
    const ClassicLayout l = drawnLayout();
    const HUDEnvironment &env = environment();
    // Joins the place drawn now with the place the panel is heading for, so the extent covers both
    // ends of a relayout.
    QRectF area = l.hitRect | currentLayout().hitRect;
    // Where the transition's far ends put the panel: moved from its edge, scaled.
    const Transition transition = orvane::transition(env.windowTransition, l.transitionEdge, env.screenSafeAreaInsets);
    // Progress 0 is the far end of an effect, where the panel is furthest from its resting place.
    for (const TransitionEffect &end : {transition.insertion, transition.removal})
        area |= transitionTransform(l.hitRect, end, 0).mapRect(l.hitRect);
    // Room for the stretch, the shadow and a blurred transition.
    const double grow = 0.05 * l.panelRect.width() + 2 * panelShadowRadius + 20;
    // A panel 200 wide grows the area by 10 + 20 + 20 = 50 on each side, before it is cut to the
    // widget. The 0.05 matches the stretch of 1.05 in environmentChanged() and has to follow it.
    return area.adjusted(-grow, -grow, grow, grow).toAlignedRect().intersected(rect());
}

// The anchor is in panel coordinates, so this has to be applied before panelToView.
QTransform ClassicTheme::overshootTransform(Duration t) const
{
    return scaledAbout(m_overshootAnchor, m_overshootScale.value(t));
}

// Panel coordinates → view coordinates at time t: stretched, turned, then
// moved by the transition in screen terms.
QTransform ClassicTheme::panelTransform(const ClassicLayout &l, Duration t) const
{
    return overshootTransform(t) * l.panelToView
        * transitionTransform(l.hitRect, m_presence.effect(t), m_presence.progress(t));
}

// With the shadow the answer is the plain content rectangle. Without it, the rounded panel is
// carried through the same stretch, turn and transition as the painting, rounded to whole pixels
// and cut to the widget. A hidden or fully transparent panel gives an empty region.
QRegion ClassicTheme::drawnShape(bool withShadow) const
{
    if (withShadow)
        return contentRect();
    const Duration t = now();
    if (!m_presence.isShown(t) || m_presence.effect(t).opacity <= 0.0)
        return {};
    const ClassicLayout l = drawnLayout();
    QPainterPath panel;
    panel.addRoundedRect(l.panelRect, l.cornerRadius, l.cornerRadius);
    return QRegion(panel.toFillPolygon(panelTransform(l, t)).toPolygon()) & rect();
}

QRegion ClassicTheme::hitShape() const
{
    return m_interaction->hitShape();
}

QWidget *ClassicTheme::hitArea() const
{
    return m_interaction->hitArea();
}

// Compares old and new field by field, so an unchanged value doesn't restart its animation. On the
// initial call each comparison is overridden and the animations get no spring, so the HUD starts
// in its state instead of moving there. layoutChanged() comes last and handles what depends on the
// layout.
void ClassicTheme::environmentChanged(const HUDEnvironment &old, bool initial)
{
    const HUDEnvironment &env = environment();
    const Duration t = now();
    auto animation = [initial](const Spring &spring) { return initial ? std::nullopt : std::optional(spring); };
    if (!sameHUDValue(env.hudValue, old.hudValue) || initial) {
        // Each comes to rest once what is left of its move is below half a
        // device pixel.
        const ClassicLayout l = currentLayout();
        const double pixels = devicePixelRatioF();
        const float barValue = classicBarValue(env.hudValue);
        // A NaN leaves the bar at its former target, while the glyph goes to 0 through
        // drawableValue().
        if (!std::isnan(barValue))
            m_barValue.animateTo(barValue, animation(Animation::hudSpring()), t,
                                 halfPixelStep(std::max(l.barRect.width(), l.barRect.height()) * pixels));
        m_glyphValue.animateTo(drawableValue(env.hudValue), animation(halfSecondSpring()), t,
                               halfPixelStep(std::max(l.glyphRect.width(), l.glyphRect.height()) * pixels));
    }
    if (env.showWindow != old.showWindow || initial) {
        const ClassicLayout l = currentLayout();
        m_presence.setPresent(env.showWindow, transition(env.windowTransition, l.transitionEdge, env.screenSafeAreaInsets),
                              initial ? std::nullopt : showAnimation(), t, l.hitRect.size(), devicePixelRatioF());
    }
    // Wider by 5 % and flatter by 5 % in panel coordinates, so on a turned panel the stretch runs
    // along the screen's vertical.
    if (env.overshoot != old.overshoot || initial)
        m_overshootScale.animateTo(env.overshoot ? QPointF(1.05, 0.95) : QPointF(1, 1), animation(halfSecondSpring()), t);
    if (env.hudValueDisabled != old.hudValueDisabled || initial)
        m_slash.animateTo(env.hudValueDisabled ? 1.0 : 0.0, animation(halfSecondSpring()), t);
    layoutChanged(initial);
}

// Reads all settings again whichever key changed; layoutChanged() then animates just what differs.
void ClassicTheme::settingsChanged()
{
    m_settings = ClassicSettings::read();
    m_interaction->setDraggable(m_settings.draggable);
    m_interaction->setTwoFingerDrag(m_settings.twofingerDrag);
    layoutChanged();
}

// Follows what the environment and settings make of the panel: colours,
// the icon's branch, the bar's place and the hit area.
void ClassicTheme::layoutChanged(bool initial, bool animate)
{
    const Duration t = now();
    const ClassicLayout l = currentLayout();
    // m_laidOutTo is empty on the first call, so the first layout is taken without a move.
    if (m_laidOutTo && movedParts(l, *m_laidOutTo)) {
        // Moves from where it is drawn now, also from midway.
        if (m_relayout.isAnimating(t))
            m_laidOutFrom = blendedLayout(m_laidOutFrom, *m_laidOutTo, m_relayout.value(t));
        else
            m_laidOutFrom = *m_laidOutTo;
        // Restarts the way at 0 from the start point set above. Without the jump, a finished
        // relayout would already be at 1 and the parts would leap.
        m_relayout.jumpTo(0.0);
        m_relayout.animateTo(1.0, initial || !animate ? std::nullopt : std::optional(halfSecondSpring()), t);
    }
    // Has to follow the block above, which still needs the former target.
    m_laidOutTo = l;
    // Doesn't look at animate: colours and fades keep their spring during a resize, and just the
    // move of the parts is skipped.
    const auto spring = initial ? std::nullopt : std::optional(halfSecondSpring());
    const QColor foreground = currentColors().foreground;
    if (foreground != m_foreground.target() || initial)
        m_foreground.animateTo(foreground, spring, t);
    const double icon = l.showsIcon ? 1.0 : 0.0;
    if (icon != m_iconShown.target() || initial)
        m_iconShown.animateTo(icon, spring, t);
    const double picture = showsPicture() ? 1.0 : 0.0;
    if (picture != m_pictureShown.target() || initial)
        m_pictureShown.animateTo(picture, spring, t);
    // Kept as it is once the overshoot ends, so the panel relaxes about the same point it was
    // stretched from.
    if (environment().overshoot)
        m_overshootAnchor = l.overshootAnchor;
    // The bar reports its size once it has been laid out.
    if (m_laidOut)
        m_bar.setGeometry(l.barRect);
    m_bar.setAlignment(l.barAlignment);
    // Takes the target layout, so the pointer finds the panel at its new place while the drawing
    // is still on its way.
    m_interaction->place(l.hitRect.toAlignedRect(), environment().showWindow);
    redraw();
}

void ClassicTheme::resizeEvent(QResizeEvent *)
{
    m_laidOut = true;
    // The parts follow a new view size at once instead of trailing behind it.
    layoutChanged(false, false);
}

void ClassicTheme::changeEvent(QEvent *event)
{
    // The accent and the light or dark scheme are read from the palette.
    if (event->type() == QEvent::PaletteChange)
        layoutChanged();
    ThemeWidget::changeEvent(event);
}

bool ClassicTheme::isAnimating() const
{
    const Duration t = now();
    // Lists the presence and each animated member. One added to the class has to be added here
    // too, or its motion doesn't count as animation.
    return m_presence.isAnimating(t) || m_barValue.isAnimating(t) || m_foreground.isAnimating(t)
        || m_glyphValue.isAnimating(t) || m_slash.isAnimating(t) || m_overshootScale.isAnimating(t)
        || m_iconShown.isAnimating(t) || m_pictureShown.isAnimating(t) || m_relayout.isAnimating(t);
}

void ClassicTheme::paintEvent(QPaintEvent *)
{
    const Duration t = now();
    if (!m_presence.isShown(t))
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ClassicLayout l = drawnLayout();
    m_presence.paint(p, l.hitRect, QRectF(drawExtent()), t, [&](QPainter &q) {
        // The transition is left to m_presence, so this holds just the stretch and the turn.
        // Multiplying in panelTransform() here would apply the transition twice.
        q.setTransform(overshootTransform(t) * l.panelToView, true);
        paintPanel(q, l);
    });
}

void ClassicTheme::paintPanel(QPainter &p, const ClassicLayout &l) const
{
    const Duration t = now();
    // The panel's material stands on its shadow in one kept picture.
    const QColor material
        = materialColor(m_settings.reduceTranslucency ? Material::bar : Material::thin, colorScheme(palette()));
    // Width and height in 1/64 steps fill the upper half and the colour the lower 32 bits. A panel
    // of 200 × 61 gives 12800 and 3904, so a new size or a new material changes the key.
    const quint64 panelKey
        = quint64(l.panelRect.width() * 64) << 48 | quint64(l.panelRect.height() * 64) << 32 | material.rgba();
    auto panel = [&](const QColor &color) {
        return [&l, color](QPainter &q) {
            q.setBrush(color);
            q.setPen(Qt::NoPen);
            q.drawRoundedRect(l.panelRect, l.cornerRadius, l.cornerRadius);
        };
    };
    m_panelShadow.paint(p, l.panelRect, panelShadowRadius, shadowColor(), panelKey, panel(Qt::black), 0, panel(material));

    const QColor foreground = m_foreground.value(t);
    // Done while painting, which is why m_bar is mutable; progressBar() thus reports the value
    // last drawn.
    m_bar.setValue(m_barValue.value(t));
    const QRectF bar = l.barRect;
    const auto barSize = quint64(bar.width() * 64) << 24 | quint64(bar.height() * 64);
    m_barShadow.paint(p, bar, smallShadowRadius, shadowColor(), barSize, [&](QPainter &q) {
        q.setBrush(QColor::fromRgbF(0, 0, 0, 0.3f));
        q.setPen(Qt::NoPen);
        q.drawRoundedRect(bar, bar.height() / 2, bar.height() / 2);
    });
    // The copy takes the blended place. m_bar itself keeps the target geometry, whose size
    // m_interaction reads as the scale for dragging.
    ProgressBar drawn = m_bar;
    drawn.setGeometry(bar);
    drawn.paint(p, foreground);

    if (!l.iconRect.isEmpty()) {
        const QPointF c = l.iconRect.center();
        paintAppearing(p, c, m_iconShown.value(t), 1.0, [&](QPainter &q) {
            // Moving the centre to the origin and back makes the icon turn about its own middle.
            q.translate(c);
            q.rotate(l.iconTurn);
            q.translate(-c);
            paintIcon(q, l, foreground);
        });
    }
}

void ClassicTheme::paintIcon(QPainter &p, const ClassicLayout &l, const QColor &color) const
{
    const Duration t = now();
    const QRectF shadowArea = l.iconRect;
    // The box's width goes in as well, because a glyph's box (37) and a picture's (40) place the
    // same glyph differently.
    const quint64 key = glyphKey(environment().hudKind, m_glyphValue.value(t), m_slash.value(t), m_pictureShown.value(t))
        ^ (quint64(shadowArea.width()) << 56);
    m_iconShadow.paint(p, shadowArea, smallShadowRadius, shadowColor(), key,
                       [&](QPainter &q) { paintGlyph(q, l, Qt::black); });
    paintGlyph(p, l, color);
}

// The kind's glyph and the output device's picture, cross-fading while one
// replaces the other.
void ClassicTheme::paintGlyph(QPainter &p, const ClassicLayout &l, const QColor &color) const
{
    const Duration t = now();
    const HUDEnvironment &env = environment();
    // Clamped so that the two opacities below stay within 0 to 1 and add up to 1.
    const double picture = std::clamp(m_pictureShown.value(t), 0.0, 1.0);
    const double slash = m_slash.value(t);
    const QPointF c = l.iconRect.center();
    paintAppearing(p, c, 1.0 - picture, 1.0, [&](QPainter &q) {
        // In the picture's box the glyph fades out in the middle of it.
        const QRectF frame = showsPicture() ? QRectF(c - QPointF(15, 15), QSizeF(30, 30)) : l.glyphRect;
        paintBarGlyph(q, frame, env.hudKind, float(m_glyphValue.value(t)), slash, color);
    });
    paintAppearing(p, c, picture, 1.0, [&](QPainter &q) {
        const QRectF frame(c - QPointF(20, 15), QSizeF(40, 30));
        paintAudioOutputIcon(q, frame, m_picture.picture(env.altImage, QSize(40, 30), color, paintScale(q)), slash, color);
    });
}

} // namespace orvane
