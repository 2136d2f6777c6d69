/*
 * Paints the bar HUD glyphs and animates their turn and mute slash. An environment change sets new
 * spring targets, and each paint then reads the springs at the current time, so painting changes
 * no state. The widget, IconView and the symbol catalogue's drawings all end in paintBarGlyph,
 * which keeps their glyphs alike. follow has to run before the angle means anything for a
 * position.
 */
#include "Helpers/IconView.h"

#include "Glyphs/KeyboardIcon.h"
#include "Glyphs/SunShape.h"
#include "Glyphs/VolumeGlyphs.h"
#include "Platform/Symbols/SymbolCatalogue.h"

#include <QPaintEvent>

#include <algorithm>

namespace orvane {

double IconView::rotation(bool autoRotate, Alignment alignment)
{
    if (!autoRotate)
        return 0;
    if (alignment == Alignment::leading())
        return -90;
    if (alignment == Alignment::trailing())
        return 90;
    return 0;
}

QRectF IconView::glyphFrame(BarHUDKind kind)
{
    switch (kind) {
    case BarHUDKind::volume: return {2, 2, 26, 26};
    case BarHUDKind::brightness: return {5, 5, 20, 20};
    case BarHUDKind::keyboardBrightness: return {3, 7, 24, 16};
    }
    return {};
}

void IconView::follow(const HUDEnvironment &env, Duration now)
{
    const double target = rotation(m_autoRotate, env.displayAlignment);
    if (!m_following) {
        m_angle.jumpTo(target); // the first position is where it starts
        m_following = true;
    } else if (target != m_angle.target()) {
        // Compared with the target rather than the current angle: environment changes that leave
        // the position alone would otherwise restart the spring in the middle of a turn.
        m_angle.animateTo(target, halfSecondSpring(), now);
    }
}

void paintBarGlyph(QPainter &painter, const QRectF &frame, BarHUDKind kind, float value, double slash, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    switch (kind) {
    case BarHUDKind::volume: paintAnimatedSlashSpeaker(painter, frame, value, slash, color); break;
    case BarHUDKind::brightness:
        // The sun and keyboard paths are built from a size alone, so the origin moves to the
        // frame's corner; the speaker is handed the frame itself.
        painter.translate(frame.topLeft());
        painter.fillPath(SunShape{double(value), 2, 0.2, 0.45}.path(frame.size()), color);
        break;
    case BarHUDKind::keyboardBrightness:
        painter.translate(frame.topLeft());
        painter.fillPath(animatableKBIcon(value).path(frame.size()), color);
        break;
    }
    painter.restore();
}

void IconView::paint(QPainter &painter, const QRectF &box, BarHUDKind kind, float value, double slash,
                     const QColor &color, Duration now) const
{
    painter.save();
    const QPointF c = box.center();
    // Turns about the box's centre. Without the two translations the glyph would swing round the
    // painter's origin and leave its box.
    painter.translate(c);
    painter.rotate(angle(now));
    painter.translate(-c);
    paintBarGlyph(painter, glyphFrame(kind).translated(box.topLeft()), kind, value, slash, color);
    painter.restore();
}

void paintAppearing(QPainter &painter, QPointF centre, double shown, double scale,
                    const std::function<void(QPainter &)> &draw)
{
    // A spring passed in may overshoot; clamping keeps the opacity in range and the size at or
    // below scale.
    shown = std::clamp(shown, 0.0, 1.0);
    if (shown <= 0.0)
        return;
    painter.save();
    painter.setOpacity(painter.opacity() * shown);
    // Half shown at scale 1 gives 0.2 + 0.8 × 0.5 = 0.6 of full size.
    const double s = scale * mix(0.2, 1.0, shown);
    painter.translate(centre);
    painter.scale(s, s);
    painter.translate(-centre);
    draw(painter);
    painter.restore();
}

void registerGlyphSymbols()
{
    // The returned drawing captures by value, because it is kept and called after these arguments
    // are gone.
    auto glyph = [](BarHUDKind kind, float value, double slash) {
        return [=](QPainter &p, const QRectF &r, const QColor &c) {
            // The glyph's own 30-point proportions, scaled to the icon.
            p.save();
            p.translate(r.topLeft());
            // Each axis scales by itself: a 60 × 30 rectangle doubles the width and leaves the
            // height, so only a square keeps the proportions.
            p.scale(r.width() / IconView::size.width(), r.height() / IconView::size.height());
            paintBarGlyph(p, IconView::glyphFrame(kind), kind, value, slash, c);
            p.restore();
        };
    };
    Symbols::registerDrawing("speaker.3", glyph(BarHUDKind::volume, 1, 0));
    Symbols::registerDrawing("speaker.fill", glyph(BarHUDKind::volume, 0, 0));
    Symbols::registerDrawing("speaker.slash.fill", glyph(BarHUDKind::volume, 0, 1));
    Symbols::registerDrawing("sun.max", glyph(BarHUDKind::brightness, 1, 0));
    Symbols::registerDrawing("sun.min", glyph(BarHUDKind::brightness, 0, 0));
    Symbols::registerDrawing("light.max", glyph(BarHUDKind::keyboardBrightness, 1, 0));
    Symbols::registerDrawing("light.min", glyph(BarHUDKind::keyboardBrightness, 0, 0));
}

namespace {
// Wherever the glyphs are linked in, the symbol catalogue can draw them.
[[maybe_unused]] const bool glyphSymbolsRegistered = (registerGlyphSymbols(), true);
} // namespace

IconViewWidget::IconViewWidget(bool autoRotate, QWidget *parent, Clock &clock)
    : ThemeWidget(parent, clock), m_icon(autoRotate)
{}

void IconViewWidget::environmentChanged(const HUDEnvironment &old, bool initial)
{
    m_icon.follow(environment(), now());
    // Starts the slash only when the mute state changes, or at first, when having no spring makes
    // it jump: a HUD that opens muted shows the full slash at once.
    if (environment().hudValueDisabled != old.hudValueDisabled || initial)
        m_slash.animateTo(environment().hudValueDisabled ? 1.0 : 0.0,
                          initial ? std::nullopt : std::optional(halfSecondSpring()), now());
    // Asked after both targets are set, so one call covers the turn and the slash.
    if (isAnimating())
        animationStarted();
}

bool IconViewWidget::isAnimating() const
{
    return m_icon.isAnimating(now()) || m_slash.isAnimating(now());
}

void IconViewWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Centres the box in the widget: a width of 50 leaves 10 at each side, and one of 20 starts it
    // at -5, cutting both edges.
    const QRectF box(QPointF(width() - IconView::size.width(), height() - IconView::size.height()) / 2, IconView::size);
    const HUDEnvironment &env = environment();
    m_icon.paint(p, box, env.hudKind, env.hudValue, m_slash.value(now()), palette().color(QPalette::WindowText), now());
}

} // namespace orvane
