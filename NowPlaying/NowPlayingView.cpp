/*
 * Draws the classic now-playing panel: collapsed, a picture beside the text; expanded, the picture
 * above the text with optional progress bar and buttons. Changes of model, settings, environment,
 * size and hovering run through refresh(), which updates m_items, computes a layout, starts
 * animations, places the child widgets and tells the window if something it reads has changed.
 * panelLayout() is the one source of geometry for painting, hit testing and mouse handling. An
 * empty panel rectangle in it means hidden, and m_shown then keeps the last visible layout so that
 * the panel can still be drawn while it leaves.
 */
#include "NowPlaying/NowPlayingView.h"

#include "Helpers/Drawing.h"
#include "Helpers/Materials.h"
#include "NowPlaying/NowPlayingNotchButtonsView.h"
#include "NowPlaying/NowPlayingSymbols.h"
#include "OrvaneCore/CoreSettings.h"
#include "Platform/NotificationCenter/NotificationCenter.h"
#include "Platform/Settings/SettingsDomain.h"
#include "ZaverAzo/NotchEnvironment.h"
#include "ZaverAzo/NotchSettings.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvane {

namespace {
using namespace ClassicNowPlaying;

constexpr double defaultSpacing = 8;

// The keys whose change redraws the panel.
bool isPanelKey(const QString &name)
{
    // Built on the first call, which runs the accessor of each listed key. The constructor relies
    // on this when it calls the function with an empty name.
    static const QStringList names = {
        Keys::nowPlayingDisplayPosition().name(),       Keys::nowPlayingMaxWidth().name(),
        Keys::nowPlayingWindowHeight().name(),          Keys::nowPlayingShowControls().name(),
        Keys::nowPlayingShowOnLockscreen().name(),      Keys::nowPlayingShape().name(),
        Keys::nowPlayingConstantWidth().name(),         Keys::nowPlayingConstantWidthAlignment().name(),
        Keys::nowPlayingShowCloseButton().name(),       Keys::reduceTranslucency().name(),
        Keys::nowPlayingArtworkShowList().name(),       Keys::nowPlayingArtworkShowToggle().name(),
        Keys::nowPlayingHideSongTitleExtras().name(),   Keys::nowPlayingDynamicFontSizeEnabled().name(),
        Keys::nowPlayingUseArtworkAccentColor().name(), Keys::nowPlayingShowPlayingApplicationShortcut().name(),
    };
    return names.contains(name);
}

// x of a box of width w inside [left, left + width] by a horizontal alignment.
double alignedX(HorizontalAlignment h, double left, double width, double w)
{
    switch (h) {
    case HorizontalAlignment::leading: return left;
    case HorizontalAlignment::center: return left + (width - w) / 2;
    case HorizontalAlignment::trailing: return left + width - w;
    }
    return left;
}

double alignedY(VerticalAlignment v, double top, double height, double h)
{
    switch (v) {
    case VerticalAlignment::top: return top;
    case VerticalAlignment::bottom: return top + height - h;
    case VerticalAlignment::center:
    // oneQuarter is placed like center here: in a height of 400 a box 100 high starts 150 below
    // the top in both cases.
    case VerticalAlignment::oneQuarter: return top + (height - h) / 2;
    }
    return top;
}

QColor foregroundFor(const QPalette &palette)
{
    return palette.color(QPalette::WindowText);
}
} // namespace

// The initialisers after the first read m_parts, because parts has been moved from by then.
// m_parts must therefore stay declared ahead of m_clock and m_model, and m_clock ahead of m_guard
// and m_frames.
NowPlayingView::NowPlayingView(DisplayID screenID, NowPlayingViewParts parts, QWidget *parent)
    : NowPlayingContentView(parent),
      m_parts(std::move(parts)),
      m_clock(m_parts.clock ? *m_parts.clock : Clock::main()),
      m_model(std::make_unique<NowPlayingModel>(screenID, false, m_parts.services)),
      m_guard(m_clock),
      m_frames(
          *this, m_clock, [this] { return isMoving(); },
          [this] {
              // Skipped while the presence animates, because paintPanel() then draws the children
              // itself and the widgets stay hidden. The first frame after that brings the real
              // widgets back.
              if (!m_presence.isAnimating(m_clock.now()))
                  placeChildren(panelLayout());
              m_frame.invalidate();
              update();
          })
{
    m_items.setClock(&m_clock);
    setObjectName(QStringLiteral("NowPlayingView"));
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    // The keys register their defaults, which announces them, before we listen.
    isPanelKey(QString());
    m_subscriptions.push_back(SettingsStore::standard().changedKeys().subscribe([this](const QString &name) {
        if (isPanelKey(name))
            refresh();
    }));
    m_subscriptions.push_back(
        Keys::notchShowOnHover().values().subscribe([this](const bool &follow) { followNotchHover(follow); }));
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // An expanded panel collapses when the app stops being the active one.
        const bool active = state == Qt::ApplicationActive;
        // Only the step from active to not active collapses the panel. A panel expanded while the
        // app is already inactive stays open when the state moves between two inactive values.
        if (m_wasActive && !active)
            m_model->setShowNowPlayingExpanded(false);
        m_wasActive = active;
    });
    connect(m_model.get(), &NowPlayingModel::changed, this, &NowPlayingView::refresh);
    m_buttons = new NowPlayingNotchButtonsView(*m_model, this, m_clock);
    m_buttons->hide();
    // A null result is allowed: placeChildren() passes over a child that doesn't exist.
    if ((m_progress = m_parts.makeProgressView(*m_model, true, true, this)))
        m_progress->hide();
    // Comes last so that the children made above get their first geometry and visibility.
    refresh();
}

NowPlayingView::~NowPlayingView() = default;

void NowPlayingView::setEnvironment(const HUDEnvironment &environment)
{
    m_environment = environment;
    refresh();
}

bool NowPlayingView::editing() const
{
    return m_environment.editModeKind == HUDKind::nowPlaying;
}

bool NowPlayingView::expanded() const
{
    return m_model->showNowPlayingExpanded();
}

bool NowPlayingView::shouldShow() const
{
    // Gathers the current state afresh on each call and leaves the decision to the rule in
    // ClassicNowPlaying. Layout and mouse handlers ask this method, not m_lastShouldShow, which
    // serves only to detect a change in refresh().
    Visibility in;
    in.hasItem = m_model->nowPlaying().has_value();
    in.visible = m_model->visible();
    in.expanded = expanded();
    in.hovering = m_hovering;
    in.isPlaying = m_model->isPlaying();
    in.editing = editing();
    in.focusFilterAllowed = m_environment.focusFilterAllowed;
    in.locked = m_environment.systemIsLocked;
    in.showOnLockscreen = Keys::nowPlayingShowOnLockscreen().get();
    return ClassicNowPlaying::shouldShow(in);
}

SafeAreaIgnoreAxisPreference::Key NowPlayingView::ignoreAxis() const
{
    return {ignoredAxes(Keys::nowPlayingDisplayPosition().get()), true};
}

ClassicPanelLayout NowPlayingView::panelLayout() const
{
    ClassicPanelLayout layout;
    // The default layout has empty rectangles throughout. contentSize(), drawnShape() and
    // animateChanges() test the panel rectangle for emptiness instead of asking shouldShow()
    // again.
    if (!shouldShow())
        return layout;
    const bool isExpanded = expanded();
    const Geometry g = ClassicNowPlaying::geometry(Keys::nowPlayingMaxWidth().get(), Keys::nowPlayingWindowHeight().get(),
                                                   isExpanded, Keys::nowPlayingShape().get());
    layout.cornerRadius = g.cornerRadius;
    const bool controls = isExpanded && Keys::nowPlayingShowControls().get();
    // A collapsed panel gets twice the padding on its trailing side, an expanded one the same on
    // both sides. The sum goes into innerMaxW here and again into the panel's width below, so both
    // must use this value.
    const double trailing = panelPadding + (isExpanded ? 0 : panelPadding);
    // Clamped at zero, since small size settings could otherwise give a negative inner width or
    // height.
    const double innerMaxW = std::max(0.0, g.maxWidth - 2 * outerPadding - panelPadding - trailing);
    const double innerMaxH = std::max(0.0, g.maxHeight - 2 * outerPadding - 2 * panelPadding);
    const auto fixedWidth = Keys::nowPlayingConstantWidth().get();
    const bool hasPicture = m_items.cellPicture() != ArtworkRules::Picture::nothing;
    // The colour has no bearing on the result, as this column is only measured; paintText() is
    // given the real foreground.
    const TextColumn column = m_items.textColumn(Qt::white);
    const double textH = std::ceil(column.height());
    const double ideal = column.idealWidth(m_items.title(), m_items.artist());

    QSizeF content;
    QRectF cell, text, progress, buttons;
    if (!isExpanded) {
        // Without a picture both the side and the gap are zero, so the text starts at the leading
        // edge with no hole before it.
        const double side = hasPicture ? innerMaxH : 0;
        const double gap = hasPicture ? compactSpacing : 0;
        // Without a fixed width the panel hugs its text up to the limit. With innerMaxW 300, a
        // side of 40 and a gap of 8, an ideal width of 100 gives a content width of 148, while an
        // ideal of 400 is cut to 252 and fills all 300.
        const double textW = fixedWidth ? std::max(0.0, *fixedWidth - side - gap)
                                        : std::clamp(ideal, 0.0, std::max(0.0, innerMaxW - side - gap));
        content = QSizeF(fixedWidth ? *fixedWidth : side + gap + textW, std::max(side, textH));
        cell = QRectF(0, (content.height() - side) / 2, side, side);
        // In a fixed width the pair is aligned by the alignment setting.
        const double pairW = side + gap + std::min(textW, ideal);
        const double x0 = fixedWidth
            ? alignedX(Keys::nowPlayingConstantWidthAlignment().get().horizontal, 0, content.width(), pairW)
            : 0;
        cell.moveLeft(x0);
        text = QRectF(x0 + side + gap, (content.height() - textH) / 2, fixedWidth ? std::min(textW, ideal) : textW, textH);
    } else {
        // Counts the two gaps and two rows that progress and buttons take up further down; a
        // change to either sum has to be made in the other too.
        const double controlsH
            = controls ? defaultSpacing + progressHeight + defaultSpacing + NowPlayingNotchButtonsView::rowHeight : 0;
        // The picture takes the height that text and controls leave, but is never wider than the
        // content. With innerMaxW 280, innerMaxH 360, textH 40 and controlsH 80 the side is 360 -
        // 8 - 40 - 80 = 232, and the content then comes out exactly 360 high.
        const double side
            = hasPicture ? std::max(0.0, std::min(innerMaxW, innerMaxH - defaultSpacing - textH - controlsH)) : 0;
        const double gap = hasPicture ? defaultSpacing : 0;
        content = QSizeF(innerMaxW, side + gap + textH + controlsH);
        cell = QRectF(0, 0, side, side);
        text = QRectF(0, side + gap, innerMaxW, textH);
        if (controls) {
            progress = QRectF(0, text.bottom() + defaultSpacing, innerMaxW, progressHeight);
            buttons = QRectF(0, progress.bottom() + defaultSpacing, innerMaxW, NowPlayingNotchButtonsView::rowHeight);
        }
    }
    const QSizeF panelSize(panelPadding + content.width() + trailing, 2 * panelPadding + content.height());
    // The box is the panel plus its outer margin, and it is the box that gets aligned. A panel
    // aligned to an edge therefore keeps outerPadding between itself and that edge.
    const QSizeF box(panelSize.width() + 2 * outerPadding, panelSize.height() + 2 * outerPadding);
    const Alignment position = Keys::nowPlayingDisplayPosition().get();
    // The window keeps the panel below the safe area; it places this view.
    const QRectF area(rect());
    const QPointF boxAt(alignedX(position.horizontal, area.left(), area.width(), box.width()),
                        alignedY(position.vertical, area.top(), area.height(), box.height()));
    layout.panel = QRectF(boxAt + QPointF(outerPadding, outerPadding), panelSize);
    // Up to here the inner rectangles are relative to the content's own corner; this shifts them
    // into view coordinates.
    const QPointF origin = layout.panel.topLeft() + QPointF(panelPadding, panelPadding);
    layout.cell = cell.translated(origin);
    layout.text = text.translated(origin);
    // Without controls both rectangles stay empty, which is how placeChildren() knows to hide the
    // widgets.
    if (controls) {
        layout.progress = progress.translated(origin);
        layout.buttons = buttons.translated(origin);
    }
    if (showsCloseButton(Keys::nowPlayingShowCloseButton().get(), m_hovering, isExpanded, editing(),
                         m_environment.systemIsLocked, Keys::nowPlayingShowOnLockscreen().get()))
        layout.closeButton = QRectF(layout.panel.topLeft() + QPointF(closeButtonOffset, closeButtonOffset),
                                    QSizeF(closeButtonSide, closeButtonSide));
    return layout;
}

QSize NowPlayingView::contentSize() const
{
    const ClassicPanelLayout layout = panelLayout();
    if (layout.panel.isEmpty())
        return {};
    // Depends on the panel's size alone and not on where it sits, so moving the panel by the
    // position setting leaves the result as it is.
    return (layout.panel.size() + QSizeF(2 * outerPadding, 2 * outerPadding)).toSize();
}

QRegion NowPlayingView::hitShape() const
{
    const ClassicPanelLayout layout = panelLayout();
    // Rectangles are rounded outwards, so a partly covered pixel counts as hit. A hidden panel
    // gives an empty region.
    return QRegion(layout.panel.toAlignedRect()) + QRegion(layout.closeButton.toAlignedRect());
}

// Without a compositing manager the panel's margins would show black: then
// only the rounded panel and the close button are drawn on.
QRegion NowPlayingView::drawnShape(bool withShadow) const
{
    if (withShadow)
        return QRegion(rect());
    const ClassicPanelLayout layout = panelLayout();
    if (layout.panel.isEmpty())
        return {};
    QPainterPath shape;
    // The radius can't exceed half the shorter side: a panel of 300 by 60 with a radius of 40 is
    // drawn with 30. paintPanel() limits it the same way, which keeps the region and the painted
    // edge together.
    const double radius = std::min(layout.cornerRadius, std::min(layout.panel.width(), layout.panel.height()) / 2);
    shape.addRoundedRect(layout.panel, radius, radius);
    return QRegion(shape.toFillPolygon().toPolygon()) + QRegion(layout.closeButton.toAlignedRect());
}

void NowPlayingView::refresh()
{
    const bool show = shouldShow();
    // The guard hears only of changes, not of each refresh. mouseMoveEvent() later asks it whether
    // hovering may begin.
    if (show != m_lastShouldShow) {
        m_lastShouldShow = show;
        m_guard.shouldShowChanged(show);
    }
    // Must precede panelLayout(), which takes the picture, the title and the text measurements
    // from m_items; the other way round the layout would belong to the previous track.
    m_items.update(expanded(), m_model->isPlaying(), m_model->nowPlaying());
    const ClassicPanelLayout layout = panelLayout();
    animateChanges(layout);
    placeChildren(layout);
    m_frame.invalidate();
    update();
    // The window hears only of what it reads: a push of its environment
    // that changes nothing for it must not start another.
    const std::tuple<bool, QSize, QRegion> asked{show, contentSize(), drawnShape(false)};
    if (asked != m_asked) {
        // Stored before the signal goes out, so a listener that calls back into refresh() is
        // compared with the new values and doesn't set off the same signal again.
        m_asked = asked;
        emit changed();
    }
}

// The panel comes and goes on the spring of shouldShow, the close button on
// that of hovering; the play state moves the cell.
void NowPlayingView::animateChanges(const ClassicPanelLayout &layout)
{
    const Duration now = m_clock.now();
    const bool present = !layout.panel.isEmpty();
    // An empty layout must not overwrite m_shown, because the leaving panel is painted from it.
    if (present)
        m_shown = layout;
    // Compared before setPresent() takes over the new state; afterwards the two values would agree
    // and the frames would not be started.
    bool began = present != m_presence.isPresent();
    m_presence.setPresent(present, transition(PopupTransition::blurGrow, std::nullopt, std::nullopt),
                          NowPlayingMotion::panelSpring(), now);
    const bool closeShown = !layout.closeButton.isEmpty();
    if (closeShown)
        m_shownClose = layout.closeButton;
    began = began || closeShown != m_close.isPresent();
    m_close.setPresent(closeShown, transition(PopupTransition::grow, std::nullopt, std::nullopt), halfSecondSpring(), now);
    // A layout change alone, with nothing appearing, leaving or animating, needs no frames:
    // refresh() asks for the single repaint itself.
    if (began || m_items.isAnimating())
        m_frames.start();
}

bool NowPlayingView::isMoving() const
{
    const Duration now = m_clock.now();
    return m_presence.isAnimating(now) || m_close.isAnimating(now) || m_items.isAnimating();
}

void NowPlayingView::placeChildren(const ClassicPanelLayout &layout)
{
    const bool settled = !m_presence.isAnimating(m_clock.now());
    const auto place = [settled](QWidget *child, const QRectF &r) {
        if (!child)
            return;
        // An empty rectangle hides the child but leaves its old geometry. During the presence
        // animation a child is given its place and still kept hidden.
        child->setVisible(settled && !r.isEmpty());
        if (!r.isEmpty())
            child->setGeometry(r.toAlignedRect());
    };
    place(m_progress, layout.progress);
    place(m_buttons, layout.buttons);
    if (m_buttons)
        m_buttons->setColor(foregroundFor(palette()));
}

void NowPlayingView::setHovering(bool hovering)
{
    // Mouse moves arrive in quick succession; without this check each of them would run a full
    // refresh.
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    refresh();
}

void NowPlayingView::followNotchHover(bool follow)
{
    // Lets go of the earlier subscription first, so switching the setting off ends the following
    // and switching it on again doesn't leave two at work.
    m_notchHover = {};
    if (!follow)
        return;
    // Each notification is mapped to the hover value it stands for, and the merged stream carries
    // the latest one.
    auto inside = NotificationCenter::stream(NotchNotification::mouseInside, [](const Notification &) { return true; });
    auto outside = NotificationCenter::stream(NotchNotification::mouseOutside, [](const Notification &) { return false; });
    m_notchHover = merge(std::move(inside), std::move(outside)).subscribe([this](const bool &value) {
        std::printf("isHovering %s\n", value ? "true" : "false");
        std::fflush(stdout);
        m_hovering = value;
        refresh();
    });
}

void NowPlayingView::paintPanel(QPainter &painter, const ClassicPanelLayout &layout)
{
    if (layout.panel.isEmpty())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = std::min(layout.cornerRadius, std::min(layout.panel.width(), layout.panel.height()) / 2);
    QPainterPath shape;
    shape.addRoundedRect(layout.panel, radius, radius);
    // Painted ahead of the clip below, which would cut away a shadow lying outside the panel.
    paintShadow(painter, shape, 10, QColor(0, 0, 0, int(0.33 * 255)));
    const ColorScheme scheme = colorScheme(palette());
    QColor material = materialColor(Material::thick, scheme);
    if (Keys::reduceTranslucency().get())
        material.setAlpha(255);
    painter.save();
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.fillPath(shape, material);
    m_items.paintGlow(painter, layout.cell);
    m_items.paintCell(painter, layout.cell);
    m_items.paintText(painter, layout.text, foregroundFor(palette()));
    // The border comes after the clip is lifted, since half of its one-pixel pen falls outside the
    // path.
    painter.restore();
    QColor border = foregroundFor(palette());
    border.setAlphaF(0.12);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    // During the animation the child widgets are hidden, so their contents are painted here and
    // move with the panel.
    if (m_presence.isAnimating(m_clock.now())) {
        if (!layout.progress.isEmpty())
            NowPlayingMotion::paintChild(painter, m_progress);
        if (!layout.buttons.isEmpty())
            NowPlayingMotion::paintChild(painter, m_buttons);
    }
    const Duration now = m_clock.now();
    if (m_close.isShown(now)) {
        // While the button fades out the layout no longer has a rectangle for it, so the last one
        // shown is used. The bounds are 10 wider on each side because the shadow reaches past the
        // circle.
        const QRectF button = m_close.isPresent() ? layout.closeButton : m_shownClose;
        m_close.paint(painter, button, button.adjusted(-10, -10, 10, 10), now,
                      [&](QPainter &p) { paintCloseButton(p, button); });
    }
}

void NowPlayingView::paintCloseButton(QPainter &painter, const QRectF &button)
{
    QPainterPath circle;
    circle.addEllipse(button);
    paintShadow(painter, circle, 5, QColor(0, 0, 0, int(0.33 * 255)));
    painter.fillPath(circle, materialColor(Material::regular, colorScheme(palette())));
    const QRectF glyph(button.center() - QPointF(6, 6), QSizeF(12, 12));
    paintSymbol(painter, NowPlayingSymbol::multiply, glyph, foregroundFor(palette()));
}

void NowPlayingView::paintEvent(QPaintEvent *event)
{
    m_frame.paint(*this, *event, [this](QPainter &painter) {
        const Duration now = m_clock.now();
        // Still true during the leaving animation, when shouldShow() already says no and
        // panelLayout() would return an empty panel; hence the choice of m_shown below.
        if (!m_presence.isShown(now))
            return;
        const ClassicPanelLayout layout = m_presence.isPresent() ? panelLayout() : m_shown;
        const QRectF bounds = layout.panel.adjusted(-outerPadding, -outerPadding, outerPadding, outerPadding);
        m_presence.paint(painter, layout.panel, bounds, now, [&](QPainter &p) { paintPanel(p, layout); });
    });
}

void NowPlayingView::mouseMoveEvent(QMouseEvent *event)
{
    const ClassicPanelLayout layout = panelLayout();
    const bool inside = layout.panel.contains(event->position()) || layout.closeButton.contains(event->position());
    // The guard has a say only in starting to hover; moving off the panel and the close button
    // ends it at once.
    setHovering(inside ? m_guard.allowHover() : false);
}

void NowPlayingView::leaveEvent(QEvent *)
{
    setHovering(false);
}

void NowPlayingView::mousePressEvent(QMouseEvent *event)
{
    // Qt sends the release to the widget that accepted the press. Ignoring the press while hidden
    // lets it travel on to the parent.
    event->setAccepted(shouldShow());
}

void NowPlayingView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!shouldShow() || event->button() != Qt::LeftButton)
        return;
    const ClassicPanelLayout layout = panelLayout();
    const QPointF at = event->position();
    // Tested ahead of the panel, as a click where the two overlap must close and not expand.
    // Hovering is reset by hand so that the panel doesn't come back as hovered.
    if (layout.closeButton.contains(at)) {
        m_model->setVisible(false);
        setHovering(false);
        return;
    }
    // m_items gets the first chance at a click inside the panel; only one it doesn't take toggles
    // the expansion.
    if (!layout.panel.contains(at) || m_items.click(at, layout.cell))
        return;
    m_model->setShowNowPlayingExpanded(!m_model->showNowPlayingExpanded());
}

void NowPlayingView::resizeEvent(QResizeEvent *)
{
    // The panel is aligned within rect(), so a new size moves its rectangles even when its own
    // size stays the same.
    refresh();
}

} // namespace orvane
