#include "IOSTheme/IOSHUDView.h"

#include "Glyphs/VolumeGlyphs.h"
#include "Helpers/BarInteraction.h"
#include "Helpers/Drawing.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvane {

namespace {
constexpr double shadowRadius = 12;

QColor shadowColor()
{
    return QColor::fromRgbF(0, 0, 0, 0.33f);
}

// The value the glyphs draw: a number they can make a shape of.
double drawableValue(float value)
{
    return std::isfinite(value) ? value : 0.0;
}

// Advances of the label's characters: every digit as wide as the widest, so
// the number does not jitter as it changes.
std::vector<double> labelAdvances(const QString &text, const QFont &font)
{
    const QFontMetricsF fm(font);
    double digit = 0;
    for (QChar c = u'0'; c <= u'9'; c = QChar(c.unicode() + 1))
        digit = std::max(digit, fm.horizontalAdvance(c));
    std::vector<double> out;
    for (QChar c : text)
        out.push_back(c.isDigit() ? digit : fm.horizontalAdvance(c));
    return out;
}

// Whether m turns r by a multiple of a right angle, scales it alike both
// ways and puts its corners on whole pixels: layers painted over r then lie
// pixel for pixel on the device's pixels.
bool onWholePixels(const QTransform &m, const QRectF &r)
{
    constexpr double tolerance = 1e-6;
    const bool straight = std::abs(m.m12()) < tolerance && std::abs(m.m21()) < tolerance;
    const bool turned = std::abs(m.m11()) < tolerance && std::abs(m.m22()) < tolerance;
    if (!m.isAffine() || !(straight || turned)
        || std::abs(std::hypot(m.m11(), m.m12()) - std::hypot(m.m21(), m.m22())) > tolerance)
        return false;
    const QRectF d = m.mapRect(r);
    auto whole = [](double v) { return std::abs(v - std::round(v)) < tolerance; };
    return whole(d.left()) && whole(d.top()) && whole(d.right()) && whole(d.bottom());
}

// The pixels of line (in both pictures' coordinates) mixed into out: full
// by coverage, empty by the rest. out is made again only for another size.
void mixLine(const QImage &empty, const QImage &full, const QRect &line, double coverage, QImage &out)
{
    if (out.size() != line.size())
        out = QImage(line.size(), QImage::Format_ARGB32_Premultiplied);
    const uint a = uint(std::lround(std::clamp(coverage, 0.0, 1.0) * 255));
    auto mix = [a](QRgb e, QRgb f, int shift) {
        const uint ce = (e >> shift) & 0xff, cf = (f >> shift) & 0xff;
        return ((ce * (255 - a) + cf * a + 127) / 255) << shift;
    };
    for (int y = 0; y < line.height(); ++y) {
        const auto *e = reinterpret_cast<const QRgb *>(empty.constScanLine(line.top() + y)) + line.left();
        const auto *f = reinterpret_cast<const QRgb *>(full.constScanLine(line.top() + y)) + line.left();
        auto *o = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < line.width(); ++x)
            o[x] = mix(e[x], f[x], 24) | mix(e[x], f[x], 16) | mix(e[x], f[x], 8) | mix(e[x], f[x], 0);
    }
}
} // namespace

IOSHUDView::IOSHUDView(QWidget *parent, Clock &clock) : ThemeWidget(parent, clock)
{
    // Makes every key before listening to changes: making one announces its default.
    m_settings = IOSSettings::read();
    const IOSFill fill = iosFill(environment().hudValue);
    m_fillFraction.jumpTo(fill.fraction);
    m_fillColor.jumpTo(brightened(fill.color, fill.brightness));

    m_interaction = new BarInteraction(this,
                                       {[this]() -> const HUDEnvironment & { return environment(); },
                                        [this] {
                                            const IOSLayout l = currentLayout();
                                            return QSizeF(l.length, l.thickness);
                                        },
                                        [this](QPointF p) { return currentLayout().pillToView.inverted().map(p); }});
    connect(m_interaction, &BarInteraction::draggingChanged, this, [this](bool dragging) {
        m_state.isDragging = dragging;
        stateChanged();
    });
    connect(m_interaction, &BarInteraction::hoverChanged, this, [this](bool inside) {
        m_state.hoverState = inside;
        stateChanged();
    });

    m_settingsChanges = SettingsStore::standard().changedKeys().subscribe([this](const QString &key) {
        if (IOSSettings::isKey(key))
            settingsChanged();
    });
    settingsChanged();
}

IOSHUDView::~IOSHUDView() = default;

IOSLayout IOSHUDView::currentLayout() const
{
    const HUDEnvironment &env = environment();
    IOSLayoutInput in;
    in.area = size();
    in.value = env.hudValue;
    in.alignment = env.displayAlignment;
    in.overshoot = env.overshoot;
    in.disabled = env.hudValueDisabled;
    in.hasAltImage = env.altImage.has_value() && !env.altImage->isNull();
    in.settings = m_settings;
    in.state = m_state;
    in.labelSize = labelSize();
    // Asked several times a frame, by the frame's bookkeeping, the paint and
    // the window's shape: made again only when what it is made of changed.
    if (!m_layout || !(m_layout->first == in))
        m_layout.emplace(in, iosLayout(in));
    return m_layout->second;
}

QSize IOSHUDView::sizeHint() const
{
    const HUDEnvironment &env = environment();
    const double t = env.displayAlignment.axis() == Axis::horizontal ? 46 : 40;
    if (env.displayAlignment.axis() == Axis::horizontal)
        return QSize(int(std::ceil(1.5 * t)), 200);
    return QSize(200, int(t));
}

QRect IOSHUDView::contentRect() const
{
    if (!m_presence.isShown(now()))
        return {};
    // Where translucency does not show, the window shows the pill alone (no
    // shadow): a frame repaints no more than that.
    if (!translucencyShows(*this))
        return drawnShape(false).boundingRect().adjusted(-2, -2, 2, 2) & rect();
    return drawExtent();
}

QRect IOSHUDView::drawExtent() const
{
    const IOSLayout l = currentLayout();
    // Room for the stretch, the shadow and a blurred or scaled transition.
    const double grow = 0.1 * l.length + 2 * shadowRadius + 20;
    return l.hitRect.adjusted(-grow, -grow, grow, grow).toAlignedRect().intersected(rect());
}

QRegion IOSHUDView::drawnShape(bool withShadow) const
{
    if (withShadow)
        return contentRect();
    const Duration t = now();
    if (!m_presence.isShown(t))
        return {};
    const TransitionEffect effect = m_presence.effect(t);
    if (effect.opacity <= 0.0)
        return {};
    const IOSLayout l = currentLayout();
    const QTransform toView
        = overshootTransform(t) * transitionTransform(l.pillRect, effect, m_presence.progress(t)) * l.pillToView;
    // Asked every frame, the same while only the fill moves.
    const ShapeKey key{toView, visibleRect(l, t), l.cornerRadius, rect()};
    if (!m_shape || !(m_shape->first == key))
        m_shape.emplace(key, QRegion(pillShape(l, t).toFillPolygon(toView).toPolygon()) & rect());
    return m_shape->second;
}

QWidget *IOSHUDView::hitArea() const
{
    return m_interaction->hitArea();
}

QRegion IOSHUDView::hitShape() const
{
    return m_interaction->hitShape();
}

void IOSHUDView::environmentChanged(const HUDEnvironment &old, bool initial)
{
    const HUDEnvironment &env = environment();
    const Duration t = now();
    // What a view is first handed it shows as it is.
    auto animation = [initial](const Spring &spring) { return initial ? std::nullopt : std::optional(spring); };
    // Nobody saw the value a hidden HUD held: one that comes up shows the
    // new one at once, its fill and glyph already there.
    const bool hidden = !m_presence.isShown(t);
    auto valueAnimation = [&](const Spring &spring) { return hidden ? std::nullopt : animation(spring); };
    const double pixels = devicePixelRatioF();
    if (!sameHUDValue(env.hudValue, old.hudValue) || initial) {
        if (!initial)
            m_state.keyPresses = steppedValue(m_state.keyPresses, 1);
        const IOSFill fill = iosFill(env.hudValue);
        // While dragging the fill follows the pointer directly.
        const auto spring = m_state.isDragging ? std::nullopt : valueAnimation(Animation::hudSpring());
        // Each comes to rest once what is left of its move is below half a
        // pixel (a level, for the colour).
        const IOSLayout l = currentLayout();
        m_fillFraction.animateTo(fill.fraction, spring, t, halfPixelStep(l.length * pixels));
        m_fillColor.animateTo(brightened(fill.color, fill.brightness), spring, t, 1.0 / 255);
        const double glyphPixels = std::max(l.glyphRect.width(), l.glyphRect.height()) * pixels;
        m_glyphValue.animateTo(drawableValue(env.hudValue), valueAnimation(halfSecondSpring()), t,
                               halfPixelStep(glyphPixels));
    }
    if (env.showWindow != old.showWindow || initial) {
        if (!env.showWindow) {
            m_state.keyPresses = 0;
            m_fillPictures.reset();
        }
        const IOSLayout l = currentLayout();
        m_presence.setPresent(env.showWindow,
                              transition(env.windowTransition, l.movementEdge, env.screenSafeAreaInsets, l.insetEdge),
                              initial ? std::nullopt : showAnimation(), t, l.pillRect.size(), pixels);
    }
    if (env.overshoot != old.overshoot || initial)
        m_overshootScale.animateTo(env.overshoot ? QPointF(1.1, 0.95) : QPointF(1, 1), animation(halfSecondSpring()), t);
    if (!sameImage(env.altImage, old.altImage))
        m_pictureCache.clear();
    if (env.hudValueDisabled != old.hudValueDisabled || initial)
        m_slash.animateTo(env.hudValueDisabled ? 1.0 : 0.0, animation(halfSecondSpring()), t);
    m_icon.follow(env, t);
    stateChanged(initial);
}

void IOSHUDView::settingsChanged()
{
    ++m_lookGeneration;
    m_settings = IOSSettings::read();
    m_interaction->setDraggable(m_settings.draggable);
    m_interaction->setTwoFingerDrag(m_settings.twofingerDrag);
    stateChanged();
}

// Follows what the state, settings and environment make of the pill: its
// size, the glyph's branch, the hit area.
void IOSHUDView::stateChanged(bool initial)
{
    ++m_pillGeneration;
    const Duration t = now();
    const IOSLayout l = currentLayout();
    const auto spring = initial ? std::nullopt : std::optional(halfSecondSpring());
    const double height = l.expanded ? 1.0 : 0.2;
    if (height != m_visibleHeight.target() || initial)
        m_visibleHeight.animateTo(height, spring, t);
    const double picture = l.outputDeviceGlyph ? 1.0 : 0.0;
    if (picture != m_pictureShown.target() || initial)
        m_pictureShown.animateTo(picture, spring, t);
    if (environment().overshoot)
        m_overshootAnchor = l.overshootAnchor;
    placeHitArea();
    redraw();
}

void IOSHUDView::placeHitArea()
{
    m_interaction->place(currentLayout().hitRect.toAlignedRect(), environment().showWindow);
}

void IOSHUDView::resizeEvent(QResizeEvent *)
{
    ++m_pillGeneration;
    ++m_lookGeneration;
    placeHitArea();
    emit contentChanged();
}

void IOSHUDView::changeEvent(QEvent *event)
{
    // Colours and fonts the pill is painted with.
    ++m_pillGeneration;
    ++m_lookGeneration;
    ThemeWidget::changeEvent(event);
}

void IOSHUDView::releasePictures()
{
    // Hidden: a hide still on its way is over, and a show after it comes
    // up from hidden (with its value at once).
    m_presence.endUnseenHide();
    m_presence.releasePictures();
    m_resting = QImage();
    m_fillPictures.reset();
}

qsizetype IOSHUDView::keptPictureBytes() const
{
    qsizetype bytes = m_resting.sizeInBytes() + m_presence.keptBytes();
    if (m_fillPictures)
        bytes += m_fillPictures->empty.sizeInBytes() + m_fillPictures->full.sizeInBytes();
    return bytes;
}

bool IOSHUDView::isAnimating() const
{
    const Duration t = now();
    return m_presence.isAnimating(t) || pillMoving(t);
}

// While the fill moves: see fillStillUntil. A show or hide of the pill at
// rest: the first moment its transition has
// moved visibly (visibleStep) from the frame painted last, or its end. A
// fade where translucency does not show: its frames are all alike until
// the last. Frames in the spring's slow tail are far apart; none is made
// between them.
std::optional<Duration> IOSHUDView::stillUntil() const
{
    const Duration t = now();
    if (pillMoving(t))
        return fillStillUntil(t);
    if (!m_presence.isAnimating(t))
        return std::nullopt;
    const double step = m_presence.visibleStep(translucencyShows(*this));
    const Duration end = m_presence.endsAt();
    if (step >= 1.0)
        return end;
    if (step <= 0.0 || !m_lastPillFrame || m_lastPillFrame->presenceGeneration != m_presence.generation())
        return std::nullopt;
    const double painted = m_lastPillFrame->presence;
    // Looked for in steps of a quarter of a 60 Hz frame: a spring may turn
    // back, so no bisection.
    constexpr Duration scan = std::chrono::microseconds(4167);
    for (Duration at = t + scan; at < end; at += scan)
        if (std::abs(m_presence.progress(at) - painted) >= step)
            return at;
    return end;
}

// While only the fill and the speaker's waves move: the first frame from now
// on in which they have moved a device pixel from where the frame painted
// last has them (the frames between would paint nothing, see fillStill), or
// the one in which they come to rest. The loop sleeps until then.
std::optional<Duration> IOSHUDView::fillStillUntil(Duration t) const
{
    if (!m_lastPillFrame || m_lastPillFrame->moving || !onlyFillMoves(t))
        return std::nullopt;
    const PillFrame &last = *m_lastPillFrame;
    const IOSLayout l = currentLayout();
    const bool volume = environment().hudKind == BarHUDKind::volume;
    const double pixels = std::hypot(last.toView.m11(), last.toView.m12()) * devicePixelRatioF();
    const double glyphPixels = std::max(last.glyphRect.width(), last.glyphRect.height()) * pixels;
    const Duration rests = std::max(m_fillFraction.restsAt(), m_glyphValue.restsAt());
    const Duration interval = frameInterval();
    for (Duration at = t + interval; at < rests; at += interval) {
        const double glyph = m_glyphValue.value(at);
        const double glyphStep = std::abs((volume ? volumeWaveCount(float(glyph)) : glyph) - last.glyph[0]);
        if (std::abs(fillEdge(l, at) - last.fillEdge) * pixels >= 1.0 || glyphStep * glyphPixels >= 1.0)
            return at;
    }
    return rests;
}

QFont IOSHUDView::labelFont() const
{
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    return f;
}

QSizeF IOSHUDView::labelSize() const
{
    // Asked by every layout, several times a frame: measured once per text
    // and font, which change only with the value and the look.
    const float value = environment().hudValue;
    if (m_labelMeasure && m_labelMeasure->look == m_lookGeneration && sameHUDValue(m_labelMeasure->value, value))
        return m_labelMeasure->size;
    const QString text = percentageText(value);
    const QFont font = labelFont();
    if (m_labelMeasure && m_labelMeasure->text == text && m_labelMeasure->font == font) {
        m_labelMeasure->value = value;
        m_labelMeasure->look = m_lookGeneration;
        return m_labelMeasure->size;
    }
    double width = 0;
    for (double a : labelAdvances(text, font))
        width += a;
    m_labelMeasure = LabelMeasure{text, font, QSizeF(width, QFontMetricsF(font).height()), value, m_lookGeneration};
    return m_labelMeasure->size;
}

const QString &IOSHUDView::labelText() const
{
    labelSize();
    return m_labelMeasure->text;
}

void IOSHUDView::paintEvent(QPaintEvent *event)
{
    const Duration t = now();
    if (!m_presence.isShown(t))
        return;
    QPainter p(this);
    if (const bool shadow = translucencyShows(p); shadow != m_drawsShadow) {
        m_drawsShadow = shadow;
        ++m_pillGeneration;
        ++m_lookGeneration;
    }
    // Said to the painter, so the pill's layers are made only as large as
    // what is repainted.
    p.setClipRegion(event->region());
    p.setRenderHint(QPainter::Antialiasing);
    const IOSLayout l = currentLayout();
    p.setTransform(l.pillToView, true);
    const QTransform toDevice = p.combinedTransform();
    if (pillMoving(t)) {
        const bool kept = m_keepsFillPictures && onlyFillMoves(t) && !fillEdgeInGlyphRow(l, t);
        const FillPictures *pictures = kept ? fillPictures(l, toDevice) : nullptr;
        if (pictures) {
            const QRectF bounds = toDevice.inverted().mapRect(QRectF(pictures->at, pictures->empty.size()));
            m_presence.paint(p, l.pillRect, bounds, t, [&](QPainter &q) { paintFromFillPictures(q, *pictures, l); });
            return;
        }
        const double margin = 2 * shadowRadius + 0.1 * l.length;
        const QRectF bounds = l.pillRect.adjusted(-margin, -margin, margin, margin);
        m_presence.paint(p, l.pillRect, bounds, t, [&](QPainter &q) { paintPill(q, l, fillFraction(t)); });
        return;
    }
    m_fillPictures.reset();
    // At rest the pill is one picture, drawn pixel for pixel (or scaled and
    // blurred by its transition).
    QPoint at;
    const QImage &pill = restingPill(l, toDevice, at);
    const QTransform fromDevice = toDevice.inverted();
    const QRectF bounds = fromDevice.mapRect(QRectF(at, pill.size()));
    m_presence.paint(p, l.pillRect, bounds, t, [&](QPainter &q) {
        q.save();
        q.setTransform(fromDevice, true);
        q.drawImage(at, pill);
        q.restore();
    });
}

// A show or hide of the pill at rest: the resting pill's picture where
// paintEvent would draw it.
std::optional<PictureFrame> IOSHUDView::pictureFrame()
{
    const Duration t = now();
    const bool translucent = translucencyShows(*this);
    // A change of translucency changes the pill's look: paintEvent makes it.
    if (!m_presence.isShown(t) || pillMoving(t) || translucent != m_drawsShadow)
        return std::nullopt;
    const IOSLayout l = currentLayout();
    const std::optional<PresenceAnimation::WholeFrame> whole = m_presence.wholeFrame(l.pillRect, t, translucent);
    if (!whole)
        return std::nullopt;
    // As a painter on this view stands once it has taken the pill's
    // coordinates.
    const double ratio = devicePixelRatioF();
    const QTransform toDevice = l.pillToView * QTransform::fromScale(ratio, ratio);
    QPoint at;
    const QImage &pill = restingPill(l, toDevice, at);
    return PictureFrame{&pill,
                        QTransform::fromTranslate(at.x(), at.y()) * toDevice.inverted() * whole->transform * toDevice,
                        whole->opacity};
}

IOSHUDView::PillFrame IOSHUDView::pillFrame(const IOSLayout &l, Duration t) const
{
    const HUDEnvironment &env = environment();
    PillFrame f;
    f.moving = !m_presence.isShown(t) || m_presence.isAnimating(t);
    f.toView = overshootTransform(t) * l.pillToView;
    f.visible = visibleRect(l, t);
    f.look = m_lookGeneration;
    f.kind = int(env.hudKind);
    f.picture = env.altImage ? env.altImage->cacheKey() : 0;
    f.glyphRect = l.glyphRect;
    f.labelRect = l.showsLabel ? l.labelRect : QRectF();
    f.cornerRadius = l.cornerRadius;
    f.trackOpacity = l.trackOpacity;
    f.glyphTurn = l.glyphTurn;
    f.fillEdge = fillEdge(l, t);
    f.fillStart = fillEdge(l, t, 0.0);
    f.fillColor = m_fillColor.value(t).rgba();
    // The speaker changes only with its count of waves, not as its value
    // slides between them.
    const double glyphValue = m_glyphValue.value(t);
    f.glyph = {env.hudKind == BarHUDKind::volume ? volumeWaveCount(float(glyphValue)) : glyphValue, m_slash.value(t),
               m_pictureShown.value(t)};
    f.iconMoving = m_icon.isAnimating(t);
    f.label = l.showsLabel ? labelText() : QString();
    f.presence = m_presence.progress(t);
    f.presenceGeneration = m_presence.generation();
    return f;
}

bool IOSHUDView::transitionStill(const PillFrame &f, const PillFrame &last) const
{
    const Duration t = now();
    // Its last frame is painted whatever it moved: the HUD rests as it is.
    if (!m_presence.isShown(t) || !m_presence.isAnimating(t) || f.presenceGeneration != last.presenceGeneration)
        return false;
    // Without translucency a fade or a blur changes nothing on screen.
    const double step = m_presence.visibleStep(translucencyShows(*this));
    return f.moving && last.moving && std::abs(f.presence - last.presence) < step && f.samePill(last);
}

bool IOSHUDView::fillStill(const PillFrame &f, const PillFrame &last) const
{
    // The frame in which they come to rest is painted however little they
    // moved: the HUD rests where they stopped.
    if (f.moving || last.moving || !pillMoving(now()))
        return false;
    PillFrame moved = f;
    moved.fillEdge = last.fillEdge;
    moved.glyph[0] = last.glyph[0];
    if (!moved.samePill(last))
        return false;
    // Device pixels per unit along the pill.
    const double pixels = std::hypot(f.toView.m11(), f.toView.m12()) * devicePixelRatioF();
    const double glyphPixels = std::max(f.glyphRect.width(), f.glyphRect.height()) * pixels;
    return std::abs(f.fillEdge - last.fillEdge) * pixels < 1.0 && std::abs(f.glyph[0] - last.glyph[0]) * glyphPixels < 1.0;
}

// Against the last frame painted: while only the fill and the glyph row change, the
// strip the fill's edge crossed and the glyph row, not the shadow, the base
// and the rest of the pill.
std::optional<QRegion> IOSHUDView::changedContent()
{
    const PillFrame f = pillFrame(currentLayout(), now());
    // Kept as the last painted, so slow steps add up until they show.
    if (m_lastPillFrame && (transitionStill(f, *m_lastPillFrame) || fillStill(f, *m_lastPillFrame)))
        return QRegion();
    const std::optional<PillFrame> last = std::exchange(m_lastPillFrame, f);
    if (!last || f.moving || last->moving || !last->sameOutline(f))
        return std::nullopt;
    QRectF changed;
    const double top = f.visible.top(), bottom = f.visible.bottom();
    auto across
        = [&](double a, double b) { return QRectF(QPointF(std::min(a, b), top), QPointF(std::max(a, b), bottom)); };
    if (f.fillColor != last->fillColor)
        changed |= across(f.fillStart, f.fillEdge) | across(f.fillStart, last->fillEdge);
    else if (f.fillEdge != last->fillEdge)
        changed |= across(f.fillEdge, last->fillEdge);
    // A turned glyph reaches past its square; its picture a little too.
    const double reach = f.glyphRect.width() / 4 + 2;
    if (f.glyph != last->glyph || f.iconMoving || last->iconMoving)
        changed |= f.glyphRect.adjusted(-reach, -reach, reach, reach);
    if (f.label != last->label)
        changed |= f.labelRect.adjusted(-reach, -reach, reach, reach);
    // The pill's content is masked to its shape: nothing of it reaches out.
    changed &= f.visible;
    if (changed.isEmpty())
        return QRegion();
    // Whole pixels around what antialiasing touches.
    return QRegion(f.toView.mapRect(changed).toAlignedRect().adjusted(-2, -2, 2, 2));
}

bool IOSHUDView::pillMoving(Duration t) const
{
    return m_fillFraction.isAnimating(t) || m_fillColor.isAnimating(t) || m_visibleHeight.isAnimating(t)
        || m_overshootScale.isAnimating(t) || m_glyphValue.isAnimating(t) || m_slash.isAnimating(t)
        || m_pictureShown.isAnimating(t) || m_icon.isAnimating(t);
}

bool IOSHUDView::onlyFillMoves(Duration t) const
{
    // The speaker's picture changes only with its count of waves.
    const bool glyphStill = !m_glyphValue.isAnimating(t) || environment().hudKind == BarHUDKind::volume;
    return m_presence.isShown(t) && !m_presence.isAnimating(t) && !m_fillColor.isAnimating(t)
        && !m_visibleHeight.isAnimating(t) && !m_overshootScale.isAnimating(t) && !m_slash.isAnimating(t)
        && !m_pictureShown.isAnimating(t) && !m_icon.isAnimating(t) && glyphStill;
}

double IOSHUDView::fillFraction(Duration t) const
{
    return std::clamp(m_fillFraction.value(t), 0.0, 1.0);
}

double IOSHUDView::fillEdge(const IOSLayout &l, Duration t, std::optional<double> fraction) const
{
    const double width = fraction.value_or(fillFraction(t)) * l.length;
    return l.mirrored ? l.length / 2 - width : -l.length / 2 + width;
}

bool IOSHUDView::fillEdgeInGlyphRow(const IOSLayout &l, Duration t) const
{
    const double edge = fillEdge(l, t);
    // As far as a turned glyph reaches, and a unit for the edge's pixel.
    const double reach = l.glyphRect.width() / 4 + 3;
    auto crosses = [&](const QRectF &r) { return edge > r.left() - reach && edge < r.right() + reach; };
    return crosses(l.glyphRect) || (l.showsLabel && crosses(l.labelRect));
}

const IOSHUDView::FillPictures *IOSHUDView::fillPictures(const IOSLayout &l, const QTransform &toDevice)
{
    const Duration t = now();
    const PillFrame frame = pillFrame(l, t);
    if (m_fillPictures && m_fillPictures->toDevice == toDevice && m_fillPictures->frame.sameButFillEdge(frame))
        return &*m_fillPictures;
    // Elsewhere the layers are resampled onto the device: the edge's
    // pixels would take more than its coverage.
    if (!onWholePixels(overshootTransform(t) * toDevice, l.pillRect)) {
        m_fillPictures.reset();
        return nullptr;
    }
    // The images of the pair before are painted over when of the same size.
    if (!m_fillPictures)
        m_fillPictures.emplace();
    FillPictures &pictures = *m_fillPictures;
    const QRect pixels = picturePixels(l, toDevice);
    paintPicture(pictures.empty, pixels, toDevice, l, 0.0);
    paintPicture(pictures.full, pixels, toDevice, l, 1.0);
    pictures.frame = frame;
    pictures.toDevice = toDevice;
    pictures.at = pixels.topLeft();
    return &pictures;
}

// The fill's side of its edge from the full picture, the other side from the
// empty one, inside what is repainted. The layers lie on the device's pixels
// and away from the glyph row everything the fill passes through mixes
// linearly: the pixels the edge cuts are the two pictures mixed by its
// coverage.
void IOSHUDView::paintFromFillPictures(QPainter &p, const FillPictures &pictures, const IOSLayout &l) const
{
    const Duration t = now();
    const QTransform m = overshootTransform(t) * pictures.toDevice;
    const double start = fillEdge(l, t, 0.0);
    const double inward = l.mirrored ? -1 : 1;
    // Along device x, or along y for a turned pill.
    const bool alongX = std::abs(m.m12()) < 1e-6;
    auto along = [alongX](QPointF point) { return alongX ? point.x() : point.y(); };
    const double edge = along(m.map(QPointF(fillEdge(l, t), 0)));
    const bool filledBelow = along(m.map(QPointF(start + inward, 0))) > along(m.map(QPointF(start, 0)));
    const int cut = int(std::floor(edge));
    const double coverage = filledBelow ? edge - cut : 1.0 - (edge - cut);

    p.save();
    p.setTransform(pictures.toDevice.inverted(), true);
    const QRect all(pictures.at, pictures.empty.size());
    const QRect clip = p.hasClipping() ? p.clipBoundingRect().toAlignedRect() & all : all;
    // The pixels from from up to to along the fill.
    auto band = [&](int from, int to) {
        return (alongX ? QRect(QPoint(from, all.top()), QPoint(to - 1, all.bottom()))
                       : QRect(QPoint(all.left(), from), QPoint(all.right(), to - 1)))
            & clip;
    };
    const int first = alongX ? all.left() : all.top(), end = alongX ? all.right() + 1 : all.bottom() + 1;
    const QRect below = band(first, cut), line = band(cut, cut + 1), above = band(cut + 1, end);
    auto draw = [&](const QRect &r, const QImage &image) {
        if (!r.isEmpty())
            p.drawImage(r.topLeft(), image, r.translated(-pictures.at));
    };
    draw(below, filledBelow ? pictures.full : pictures.empty);
    draw(above, filledBelow ? pictures.empty : pictures.full);
    if (!line.isEmpty()) {
        mixLine(pictures.empty, pictures.full, line.translated(-pictures.at), coverage, pictures.line);
        p.drawImage(line.topLeft(), pictures.line);
    }
    p.restore();
}

const QImage &IOSHUDView::restingPill(const IOSLayout &l, const QTransform &toDevice, QPoint &at)
{
    if (m_restingGeneration != m_pillGeneration || m_restingTransform != toDevice || m_resting.isNull()) {
        const QRect pixels = picturePixels(l, toDevice);
        paintPicture(m_resting, pixels, toDevice, l, fillFraction(now()));
        m_restingAt = pixels.topLeft();
        m_restingTransform = toDevice;
        m_restingGeneration = m_pillGeneration;
    }
    at = m_restingAt;
    return m_resting;
}

QRect IOSHUDView::picturePixels(const IOSLayout &l, const QTransform &toDevice) const
{
    const Duration t = now();
    // The pill as it stands (stretched or not) and the reach of its shadow.
    const double margin = 2 * shadowRadius + 2;
    const QRectF bounds = overshootTransform(t).mapRect(visibleRect(l, t)).adjusted(-margin, -margin, margin, margin);
    return toDevice.mapRect(bounds).toAlignedRect();
}

void IOSHUDView::paintPicture(QImage &image, const QRect &pixels, const QTransform &toDevice, const IOSLayout &l,
                              double fill) const
{
    if (image.size() != pixels.size())
        image = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter q(&image);
    // As a painter on this view starts.
    q.setFont(font());
    q.setPen(palette().color(foregroundRole()));
    q.setBackground(palette().brush(backgroundRole()));
    q.setRenderHint(QPainter::Antialiasing);
    q.setTransform(toDevice * QTransform::fromTranslate(-pixels.x(), -pixels.y()));
    paintPill(q, l, fill);
}

// The stretch while the value is pushed past its end, along the pill.
QTransform IOSHUDView::overshootTransform(Duration t) const
{
    return scaledAbout(m_overshootAnchor, m_overshootScale.value(t));
}

// Full size, or the strip along the bottom (the top when mirrored).
QRectF IOSHUDView::visibleRect(const IOSLayout &l, Duration t) const
{
    const double W = l.length, H = l.thickness;
    const double visibleHeight = m_visibleHeight.value(t) * H;
    return l.mirrored ? QRectF(-W / 2, -H / 2, W, visibleHeight) : QRectF(-W / 2, H / 2 - visibleHeight, W, visibleHeight);
}

QPainterPath IOSHUDView::pillShape(const IOSLayout &l, Duration t) const
{
    QPainterPath shape;
    shape.addRoundedRect(visibleRect(l, t), l.cornerRadius, l.cornerRadius);
    return shape;
}

void IOSHUDView::paintPill(QPainter &p, const IOSLayout &l, double fill) const
{
    ++m_pillPaints;
    const Duration t = now();
    const double W = l.length, H = l.thickness;
    p.save();
    p.setTransform(overshootTransform(t), true);

    const QRectF visible = visibleRect(l, t);
    const QPainterPath shape = pillShape(l, t);
    if (m_drawsShadow)
        paintShadow(p, shape, shadowRadius, shadowColor());

    OffscreenLayer content(l.pillRect, p, OffscreenLayer::Extent::visiblePart);
    QPainter &c = content.painter();
    // The base shows through the glyph's holes.
    const QColor material = thickMaterialDark();
    c.fillRect(l.pillRect, brightened(material, 0.25));

    const double fillWidth = fill * W;
    const QRectF fillRect
        = l.mirrored ? QRectF(W / 2 - fillWidth, -H / 2, fillWidth, H) : QRectF(-W / 2, -H / 2, fillWidth, H);
    {
        OffscreenLayer inner(l.pillRect, c, OffscreenLayer::Extent::visiblePart);
        QPainter &i = inner.painter();
        QColor track = brightened(material, -0.1);
        track.setAlphaF(float(track.alphaF() * l.trackOpacity));
        i.fillRect(l.pillRect, track);
        i.fillRect(fillRect, m_fillColor.value(t));
        i.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        paintGlyphRow(i, l, Qt::black);
        inner.drawOnto(c);
    }
    {
        // The light glyph over the part of the track the fill leaves free
        // (a layer, not a clip: the glyphs set clips of their own).
        OffscreenLayer overlay(l.pillRect, c, OffscreenLayer::Extent::visiblePart);
        QPainter &o = overlay.painter();
        paintGlyphRow(o, l, QColor::fromRgbF(1, 1, 1, 0.5f));
        o.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        o.fillRect(fillRect, Qt::black);
        overlay.drawOnto(c);
    }

    // Masked to the pill's shape: everything around it is cleared.
    QPainterPath outside;
    outside.addRect(l.pillRect.adjusted(-1, -1, 1, 1));
    outside.addPath(shape);
    outside.setFillRule(Qt::OddEvenFill);
    c.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    c.fillPath(outside, Qt::black);
    content.drawOnto(p);

    if (m_settings.bordered) {
        QColor tertiary = palette().color(QPalette::WindowText);
        tertiary.setAlphaF(0.26f);
        QPen pen(tertiary, 0.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        QPainterPath inset;
        inset.addRoundedRect(visible.adjusted(0.25, 0.25, -0.25, -0.25), l.cornerRadius - 0.25, l.cornerRadius - 0.25);
        p.drawPath(inset);
    }
    p.restore();
}

void IOSHUDView::paintGlyphRow(QPainter &p, const IOSLayout &l, const QColor &color) const
{
    const Duration t = now();
    const HUDEnvironment &env = environment();
    const double picture = std::clamp(m_pictureShown.value(t), 0.0, 1.0);
    const double slash = m_slash.value(t);
    // Between the two glyphs they cross-fade, scaling from 0.2.
    const QPointF centre = l.glyphRect.center();
    paintAppearing(p, centre, 1.0 - picture, 1.0, [&](QPainter &q) {
        m_icon.paint(q, l.glyphRect, env.hudKind, float(m_glyphValue.value(t)), slash, color, t);
    });
    paintAppearing(p, centre, picture, 1.0, [&](QPainter &q) {
        q.translate(centre);
        q.rotate(l.glyphTurn);
        q.translate(-centre);
        paintAudioOutputIcon(q, l.glyphRect, tintedPicture(color, paintScale(q)), slash, color);
    });
    if (l.showsLabel)
        paintLabel(p, l, color);
}

void IOSHUDView::paintLabel(QPainter &p, const IOSLayout &l, const QColor &color) const
{
    const QString text = labelText();
    const QFont font = labelFont();
    p.save();
    const QPointF c = l.labelRect.center();
    p.translate(c);
    p.rotate(l.glyphTurn);
    p.translate(-c);
    p.setFont(font);
    p.setPen(color);
    const QFontMetricsF fm(font);
    double x = l.labelRect.left();
    const double baseline = l.labelRect.top() + fm.ascent();
    const auto advances = labelAdvances(text, font);
    for (int i = 0; i < text.size(); ++i) {
        const double glyph = fm.horizontalAdvance(text[i]);
        p.drawText(QPointF(x + (advances[i] - glyph) / 2, baseline), QString(text[i]));
        x += advances[i];
    }
    p.restore();
}

QImage IOSHUDView::tintedPicture(const QColor &color, double scale) const
{
    const auto &image = environment().altImage;
    if (!image || image->isNull())
        return {};
    // Half-pixel steps of scale: a scaled transition does not make a new
    // picture every frame.
    const double steppedScale = std::ceil(scale * 2) / 2;
    const QString key = QStringLiteral("%1/%2").arg(color.rgba()).arg(steppedScale);
    auto it = m_pictureCache.constFind(key);
    if (it != m_pictureCache.constEnd())
        return *it;
    if (m_pictureCache.size() > 8)
        m_pictureCache.clear();
    // Pictures are drawn like symbols: their shape in the glyph's colour.
    QImage img = image->pixmap(QSize(30, 30), steppedScale).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter tint(&img);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(img.rect(), color);
    }
    m_pictureCache.insert(key, img);
    return img;
}

} // namespace orvane
