/*
 * Animates and paints the circular badge. A change in the environment or settings only sets new
 * targets for the animated values; each paint then reads them all at the current time, lays the
 * badge out afresh and draws shadows and material, gauge, icon and label in that order. The
 * presence animation wraps the whole badge, so it moves and fades as one. The gauge, shadow and
 * picture caches are changed while painting, although the paint methods are const.
 */
#include "CircularTheme/CircularTheme.h"

#include "Glyphs/VolumeGlyphs.h"
#include "Helpers/Drawing.h"

#include <QEvent>

#include <cmath>

namespace orvane {

namespace {
constexpr double bounceSeconds = 0.4;
constexpr double bounceHeight = 4;

QColor shadowColor()
{
    return QColor::fromRgbF(0, 0, 0, 0.33f);
}

QFont labelFont(double pointSize)
{
    QFont f;
    f.setPointSizeF(pointSize);
    return f;
}

// Infinity becomes 0 just as NaN does. This runs before the clamping to 0…1, which would otherwise
// turn an infinite level into a full ring.
double drawableValue(float value)
{
    return std::isfinite(value) ? value : 0.0;
}
} // namespace

CircularTheme::CircularTheme(QWidget *parent, Clock &clock)
    : ThemeWidget(parent, clock), m_normalLabel(labelFont(12)), m_largerLabel(labelFont(13))
{
    m_settings = CircularSettings::read();
    // Any key of the circular settings causes all of them to be read again, so m_settings is
    // replaced as a whole.
    m_settingsChanges = SettingsStore::standard().changedKeys().subscribe([this](const QString &key) {
        if (CircularSettings::isKey(key))
            settingsChanged();
    });
}

// Decides both which picture the icon fades to and whether an overshoot may bounce. The setting
// alone isn't enough: without a usable image the glyph stays.
bool CircularTheme::showsPicture() const
{
    const auto &image = environment().altImage;
    return m_settings.showOutputDevice && image && !image->isNull();
}

CircularLayout CircularTheme::currentLayout() const
{
    return circularLayout(size(), environment().displayAlignment, m_settings);
}

CircularLook CircularTheme::currentLook() const
{
    return circularLook(m_settings, colorScheme(palette()), palette().color(QPalette::Highlight));
}

QRect CircularTheme::contentRect() const
{
    return m_presence.isShown(now()) ? drawExtent() : QRect();
}

QRect CircularTheme::drawExtent() const
{
    const CircularLayout l = currentLayout();
    const HUDEnvironment &env = environment();
    QRectF area = l.badgeRect;
    // Where the transition's far ends put the badge: moved from its edge, scaled.
    const Transition transition
        = orvane::transition(env.windowTransition, env.displayAlignment.edge(), env.screenSafeAreaInsets);
    // Progress 0 is the far end of a transition. Both ends are joined with the resting badge
    // because arrival and departure may use different effects.
    for (const TransitionEffect &end : {transition.insertion, transition.removal})
        area |= transitionTransform(l.badgeRect, end, 0).mapRect(l.badgeRect);
    // Room for the shadows and a blurred transition.
    return area.adjusted(-40, -40, 40, 40).toAlignedRect().intersected(rect());
}

QRegion CircularTheme::drawnShape(bool withShadow) const
{
    // With the shadow the answer is the whole content rectangle; without it, only the badge's
    // ellipse, moved by the transition as it stands now.
    if (withShadow)
        return contentRect();
    const Duration t = now();
    if (!m_presence.isShown(t) || m_presence.effect(t).opacity <= 0.0)
        return {};
    const CircularLayout l = currentLayout();
    QPainterPath badge;
    badge.addEllipse(l.badgeRect);
    const QTransform m = transitionTransform(l.badgeRect, m_presence.effect(t), m_presence.progress(t));
    return QRegion(badge.toFillPolygon(m).toPolygon()) & rect();
}

double CircularTheme::bounceOffset() const
{
    if (!m_bounceStart)
        return 0;
    const double elapsed = toSeconds(now() - *m_bounceStart);
    if (elapsed < 0 || elapsed >= bounceSeconds)
        return 0;
    // Half a sine wave: 0 at the start, about 2.8 points after 0.1 s, the full 4 at 0.2 s and back
    // to 0 at 0.4 s. A negative result means downwards.
    return (m_bounceUp ? 1 : -1) * bounceHeight * std::sin(M_PI * elapsed / bounceSeconds);
}

void CircularTheme::environmentChanged(const HUDEnvironment &old, bool initial)
{
    const HUDEnvironment &env = environment();
    const Duration t = now();
    // The first environment gets no spring, so the values jump to where they belong instead of
    // moving there from their defaults.
    const auto spring = initial ? std::nullopt : std::optional(halfSecondSpring());
    if (!sameHUDValue(env.hudValue, old.hudValue) || initial) {
        // Each comes to rest once what is left of its move is below half a
        // device pixel: the gauge's value along its circle.
        const CircularLayout l = currentLayout();
        const double pixels = devicePixelRatioF();
        // A full change of the value travels the frame's circumference: 50 points wide at a pixel
        // ratio of 2 makes about 314 device pixels. The glyph's travel is measured by its scaled
        // box instead, 60 pixels for the normal size.
        const double around = M_PI * std::max(l.gaugeRect.width(), l.gaugeRect.height()) * pixels;
        const double glyph = std::max(l.iconRect.width(), l.iconRect.height()) * l.iconScale * pixels;
        m_value.animateTo(std::clamp(drawableValue(env.hudValue), 0.0, 1.0), spring, t, halfPixelStep(around));
        // Unlike the gauge's value, this one is not limited to 0…1.
        m_glyphValue.animateTo(drawableValue(env.hudValue), spring, t, halfPixelStep(glyph));
    }
    if (env.showWindow != old.showWindow || initial)
        m_presence.setPresent(
            env.showWindow, transition(env.windowTransition, env.displayAlignment.edge(), env.screenSafeAreaInsets),
            initial ? std::nullopt : showAnimation(), t, currentLayout().badgeRect.size(), devicePixelRatioF());
    if (env.hudValueDisabled != old.hudValueDisabled || initial)
        m_slash.animateTo(env.hudValueDisabled ? 1.0 : 0.0, spring, t);
    // Pushed past an end: the device's picture bounces once, up above the middle.
    if (env.overshoot && !old.overshoot && !initial && showsPicture()) {
        // Only the change into overshoot gets here, so an overshoot that lasts doesn't start the
        // bounce again. The start time is never cleared; the bounce ends by its age.
        m_bounceStart = t;
        m_bounceUp = env.hudValue > 0.5f;
    }
    // The environment may have brought or taken away the device's picture, so the fade and the gap
    // are brought up to date here too, along with the redraw.
    changed(initial);
}

void CircularTheme::settingsChanged()
{
    m_settings = CircularSettings::read();
    changed();
}

void CircularTheme::changed(bool initial)
{
    const double gap = ringGap(m_settings.circleStyle);
    // The comparison is with the target and not the current value, so a call in the middle of a
    // move doesn't restart its spring.
    if (gap != m_gap.target() || initial)
        m_gap.animateTo(gap, initial ? std::nullopt : std::optional(halfSecondSpring()), now());
    const double picture = showsPicture() ? 1.0 : 0.0;
    if (picture != m_pictureShown.target() || initial)
        m_pictureShown.animateTo(picture, initial ? std::nullopt : std::optional(halfSecondSpring()), now());
    redraw();
}

void CircularTheme::changeEvent(QEvent *event)
{
    // The palette supplies both the view's colour scheme and the accent, and these are read anew
    // at each paint, so a redraw is enough.
    if (event->type() == QEvent::PaletteChange)
        redraw();
    ThemeWidget::changeEvent(event);
}

bool CircularTheme::isAnimating() const
{
    const Duration t = now();
    // The bounce's offset is 0 at its very first moment, so the elapsed time is tested as well;
    // otherwise the animation could stop before it had begun.
    return m_presence.isAnimating(t) || m_value.isAnimating(t) || m_glyphValue.isAnimating(t) || m_slash.isAnimating(t)
        || m_pictureShown.isAnimating(t) || m_gap.isAnimating(t) || bounceOffset() != 0
        || (m_bounceStart && toSeconds(t - *m_bounceStart) < bounceSeconds);
}

void CircularTheme::paintEvent(QPaintEvent *)
{
    const Duration t = now();
    if (!m_presence.isShown(t))
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const CircularLayout l = currentLayout();
    m_presence.paint(p, l.badgeRect, QRectF(drawExtent()), t, [&](QPainter &q) { paintBadge(q, l); });
}

void CircularTheme::paintBadge(QPainter &p, const CircularLayout &l) const
{
    const Duration t = now();
    const CircularLook look = currentLook();
    const QColor material = materialColor(look.material, look.backgroundScheme);
    // The width in 64ths of a point fills the upper 32 bits and the material's colour with its
    // alpha the lower ones: a 62-point badge gives 3968 above the colour. A new size or colour
    // thus makes a new key, a new position doesn't.
    const auto key = quint64(l.badgeRect.width() * 64) << 32 | material.rgba();
    // Local coordinates: the kept shadows follow the badge wherever it stands.
    p.save();
    p.translate(l.badgeRect.topLeft());
    const QRectF badge(QPointF(0, 0), l.badgeRect.size());
    auto disc = [&](QPainter &q) {
        q.setPen(Qt::NoPen);
        q.setBrush(Qt::black);
        q.drawEllipse(badge);
    };
    // The badge's material stands on its shadows in one kept picture.
    m_shadows.paint(p, badge, 10, shadowColor(), key, disc, 4, [&](QPainter &q) {
        q.setPen(Qt::NoPen);
        q.setBrush(material);
        q.drawEllipse(badge);
    });
    p.restore();

    // The animated gap is passed here and not the layout's, which is already the final one; with
    // l.gap the ring would jump when the style changes.
    m_gauge.paint(p, l.gaugeRect, m_settings.useDot, drawnGap(), m_value.value(t), look.gauge, look.track);
    paintIcon(p, l, look.gauge);
    if (l.showsLabel) {
        const MonospacedNumber &label = m_settings.themeSize == ThemeSize::larger ? m_largerLabel : m_normalLabel;
        const QString text = labelText();
        const double width = label.width(text);
        // The number is centred across the gauge, and its box ends 2 points below the gauge's
        // frame, whatever the height of the font.
        const QPointF topLeft(l.gaugeRect.center().x() - width / 2, l.gaugeRect.bottom() + 2 - label.height());
        label.paint(p, topLeft, text, look.track);
    }
}

void CircularTheme::paintIcon(QPainter &p, const CircularLayout &l, const QColor &color) const
{
    const Duration t = now();
    const HUDEnvironment &env = environment();
    // The glyph and the picture share one weight, 1 - picture and picture, so one fades out as the
    // other comes in. The clamp keeps both within 0…1 if the animated value strays outside.
    const double picture = std::clamp(m_pictureShown.value(t), 0.0, 1.0);
    const double slash = m_slash.value(t);
    const QPointF c = l.iconRect.center();
    paintAppearing(p, c, 1.0 - picture, l.iconScale, [&](QPainter &q) {
        paintBarGlyph(q, IconView::glyphFrame(env.hudKind).translated(l.iconRect.topLeft()), env.hudKind,
                      float(m_glyphValue.value(t)), slash, color);
    });
    paintAppearing(p, c, picture, l.iconScale, [&](QPainter &q) {
        // A positive offset means up while y grows downwards, hence the minus. Only the device's
        // picture is moved; the glyph stays in place.
        const QRectF box = l.iconRect.translated(0, -bounceOffset());
        paintAudioOutputIcon(q, box, m_picture.picture(env.altImage, QSize(28, 28), color, paintScale(q)), slash, color,
                             true);
    });
}

} // namespace orvane
