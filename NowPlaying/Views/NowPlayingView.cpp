/*
 * Lays out, animates and paints the now-playing panel, and turns mouse input into hover, expand
 * and close. Changes in the model, the settings, the environment, hovering or the widget's size
 * lead to refresh(), which updates the items, compares the new resting layout with the last one
 * and starts whatever animations that calls for. layoutAt() gives the resting layout; m_move
 * blends between two of these, while m_presence and m_close bring the panel and its close button
 * in and out. Painting follows the blended layout, but hit testing uses the resting one. The clock
 * drives the animations, and the window is signalled only when something it reads has changed.
 */
#include "NowPlaying/Views/NowPlayingView.h"

#include "Helpers/Drawing.h"
#include "Helpers/Materials.h"
#include "NowPlaying/Views/NowPlayingNotchButtonsView.h"
#include "NowPlaying/Views/NowPlayingSymbols.h"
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
    // Built on the first call, which is therefore the one that touches the keys; later calls only
    // search the list.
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
    // A box 40 wide in a width of 100 from left 10 lands at 10, 40 or 70.
    switch (h) {
    case HorizontalAlignment::leading: return left;
    case HorizontalAlignment::center: return left + (width - w) / 2;
    case HorizontalAlignment::trailing: return left + width - w;
    }
    return left;
}

double alignedY(VerticalAlignment v, double top, double height, double h)
{
    // oneQuarter is placed like the centre here. pinOf gives both 0.5 as well, and the two must
    // agree or a move would end beside the resting place.
    switch (v) {
    case VerticalAlignment::top: return top;
    case VerticalAlignment::bottom: return top + height - h;
    case VerticalAlignment::center:
    case VerticalAlignment::oneQuarter: return top + (height - h) / 2;
    }
    return top;
}

QColor foregroundFor(const QPalette &palette)
{
    return palette.color(QPalette::WindowText);
}

QRectF mixRect(const QRectF &from, const QRectF &to, double t)
{
    // A part only one end has (the controls, the close button) stays where
    // that end has it: the panel's corner does not move in its box.
    if (from.isNull() || to.isNull())
        return to.isNull() ? from : to;
    // Mixing opposite corners moves and resizes in one step. A cell without a picture is 0 by 0
    // and so counts as null above: a picture that arrives takes its new cell at once.
    return QRectF(mix(from.topLeft(), to.topLeft(), t), mix(from.bottomRight(), to.bottomRight(), t));
}

ClassicPanelLayout mixLayout(const ClassicPanelLayout &from, const ClassicPanelLayout &to, double t)
{
    return {mixRect(from.panel, to.panel, t),
            mix(from.cornerRadius, to.cornerRadius, t),
            mixRect(from.cell, to.cell, t),
            mixRect(from.text, to.text, t),
            mixRect(from.progress, to.progress, t),
            mixRect(from.buttons, to.buttons, t),
            mixRect(from.closeButton, to.closeButton, t)};
}

ClassicPanelLayout translated(ClassicPanelLayout layout, const QPointF &by)
{
    // The optional parts are skipped when null, so an absent one keeps its zero position and still
    // equals a default rectangle.
    layout.panel.translate(by);
    layout.cell.translate(by);
    layout.text.translate(by);
    for (QRectF *r : {&layout.progress, &layout.buttons, &layout.closeButton})
        if (!r->isNull())
            r->translate(by);
    return layout;
}

// Where an alignment pins a box, as a share of its width and height.
QPointF pinOf(const Alignment &position)
{
    // Leading and top give 0, trailing and bottom 1, anything else the middle. For a box of 100 in
    // a width of 400, trailing pins its right edge to 400, so its left is 300, as alignedX has it.
    const double x = position.horizontal == HorizontalAlignment::leading ? 0
        : position.horizontal == HorizontalAlignment::trailing           ? 1
                                                                         : 0.5;
    const double y = position.vertical == VerticalAlignment::top ? 0
        : position.vertical == VerticalAlignment::bottom         ? 1
                                                                 : 0.5;
    return {x, y};
}

QSizeF boxOf(const ClassicPanelLayout &local)
{
    // The same margin that layoutAt puts round the panel; the two have to match for a box to be
    // placed by its corner.
    return local.panel.size() + QSizeF(2 * outerPadding, 2 * outerPadding);
}

// How far the panel's outline travels between two placed layouts, in points.
double travel(const ClassicPanelLayout &a, const ClassicPanelLayout &b)
{
    // The largest shift of an edge or change of the cell's size. moveLayout turns it into the
    // precision at which a move counts as finished.
    return std::max({std::abs(a.panel.left() - b.panel.left()), std::abs(a.panel.top() - b.panel.top()),
                     std::abs(a.panel.right() - b.panel.right()), std::abs(a.panel.bottom() - b.panel.bottom()),
                     std::abs(a.cell.width() - b.cell.width()), std::abs(a.cell.height() - b.cell.height())});
}
} // namespace

// The initialisers read m_parts, since parts has been moved from by then. Members are initialised
// in the order of their declaration, so m_parts has to come before m_clock and m_model, and
// m_clock before m_guard and m_frames.
NowPlayingView::NowPlayingView(DisplayID screenID, NowPlayingViewParts parts, QWidget *parent)
    : NowPlayingContentView(parent),
      m_parts(std::move(parts)),
      m_clock(m_parts.clock ? *m_parts.clock : Clock::main()),
      m_model(m_parts.model(screenID, false)),
      m_guard(m_clock),
      m_frames(
          *this, m_clock, [this] { return isMoving(); },
          [this] {
              // Keeps the latest drawn layout while the panel is present, so that a departure
              // starts from what was on screen.
              if (m_presence.isPresent())
                  m_shown = drawnLayout();
              if (!m_presence.isAnimating(m_clock.now()))
                  placeChildren(drawnLayout());
              m_frame.invalidate();
              update();
              tellWindow();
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
        // Only the step from active to not active collapses the panel; a change between two
        // inactive states does nothing.
        if (m_wasActive && !active) {
            m_model->setShowNowPlayingExpanded(false);
        }
        m_wasActive = active;
    });
    connect(m_model.get(), &NowPlayingViewModel::changed, this, &NowPlayingView::refresh);
    m_buttons = new NowPlayingNotchButtonsView(*m_model, this, m_clock);
    m_buttons->hide();
    // The factory may give no progress view; placeChildren then passes over it.
    if ((m_progress = m_parts.makeProgressView(*m_model, true, true, this)))
        m_progress->hide();
    // Comes last because it reads the model and places both children.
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
    // Only collects the facts; the free function decides. Its call is qualified because the member
    // of the same name would hide it.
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
    // The resting layout in the widget's own coordinates, used for mouse hits and for drawing when
    // no move is running.
    const Alignment position = Keys::nowPlayingDisplayPosition().get();
    return layoutAt([&](const QSizeF &box) { return restBoxAt(box, position); });
}

ClassicPanelLayout NowPlayingView::localLayout() const
{
    // The same layout with its box at the origin. moveLayout compares these, so resizing the
    // widget does not by itself count as a move.
    return layoutAt([](const QSizeF &) { return QPointF(); });
}

// The window keeps the panel below the safe area; it places this view.
QPointF NowPlayingView::restBoxAt(const QSizeF &box, const Alignment &position) const
{
    const QRectF area(rect());
    return {alignedX(position.horizontal, area.left(), area.width(), box.width()),
            alignedY(position.vertical, area.top(), area.height(), box.height())};
}

ClassicPanelLayout NowPlayingView::layoutAt(const std::function<QPointF(const QSizeF &)> &boxAt) const
{
    ClassicPanelLayout layout;
    // An empty panel rectangle is how the callers recognise that nothing is to be shown.
    if (!shouldShow())
        return layout;
    const bool isExpanded = expanded();
    const Geometry g = ClassicNowPlaying::geometry(Keys::nowPlayingMaxWidth().get(), Keys::nowPlayingWindowHeight().get(),
                                                   isExpanded, Keys::nowPlayingShape().get());
    layout.cornerRadius = g.cornerRadius;
    const bool controls = isExpanded && Keys::nowPlayingShowControls().get();
    // The compact panel has twice the padding at its trailing end.
    const double trailing = panelPadding + (isExpanded ? 0 : panelPadding);
    // Floored at zero, as small settings could otherwise give negative sizes further down.
    const double innerMaxW = std::max(0.0, g.maxWidth - 2 * outerPadding - panelPadding - trailing);
    const double innerMaxH = std::max(0.0, g.maxHeight - 2 * outerPadding - 2 * panelPadding);
    const auto fixedWidth = Keys::nowPlayingConstantWidth().get();
    const bool hasPicture = m_items.cellPicture() != ArtworkRules::Picture::nothing;
    // The column is only measured here, so the colour does not matter; paintText gets the real
    // one.
    const TextColumn column = m_items.textColumn(Qt::white);
    const double textH = std::ceil(column.height());
    const double ideal = column.idealWidth(m_items.title(), m_items.artist());

    QSizeF content;
    QRectF cell, text, progress, buttons;
    if (!isExpanded) {
        const double side = hasPicture ? innerMaxH : 0;
        const double gap = hasPicture ? compactSpacing : 0;
        // Without a fixed width the text takes its ideal width, up to what the picture leaves.
        // With 200 inside, a side of 30 and a gap of 6, 164 is left: an ideal of 120 stays 120,
        // one of 250 becomes 164. The inner maximum keeps the upper bound from falling below the
        // lower, which std::clamp does not allow.
        const double textW = fixedWidth ? std::max(0.0, *fixedWidth - side - gap)
                                        : std::clamp(ideal, 0.0, std::max(0.0, innerMaxW - side - gap));
        content = QSizeF(fixedWidth ? *fixedWidth : side + gap + textW, std::max(side, textH));
        cell = QRectF(0, (content.height() - side) / 2, side, side);
        // In a fixed width the pair is aligned by the alignment setting.
        const double pairW = side + gap + std::min(textW, ideal);
        // For a fixed width of 200, a side of 30, a gap of 6 and an ideal of 100, the pair is 136
        // wide and trailing alignment starts it at 64. Text that fills the space makes the pair as
        // wide as the content, and alignment has no effect.
        const double x0 = fixedWidth
            ? alignedX(Keys::nowPlayingConstantWidthAlignment().get().horizontal, 0, content.width(), pairW)
            : 0;
        cell.moveLeft(x0);
        text = QRectF(x0 + side + gap, (content.height() - textH) / 2, fixedWidth ? std::min(textW, ideal) : textW, textH);
    } else {
        const double controlsH
            = controls ? defaultSpacing + progressHeight + defaultSpacing + NowPlayingNotchButtonsView::rowHeight : 0;
        // The picture is a square that gets the height left by the text and controls, but no more
        // than the width. With 300 high and 180 wide inside, text of 32 and controls of 60, the
        // height leaves 200, so the side is 180.
        const double side
            = hasPicture ? std::max(0.0, std::min(innerMaxW, innerMaxH - defaultSpacing - textH - controlsH)) : 0;
        const double gap = hasPicture ? defaultSpacing : 0;
        // The height is the sum of the parts, so a picture limited by the width makes the panel
        // shorter than its maximum.
        content = QSizeF(innerMaxW, side + gap + textH + controlsH);
        cell = QRectF(0, 0, side, side);
        text = QRectF(0, side + gap, innerMaxW, textH);
        if (controls) {
            progress = QRectF(0, text.bottom() + defaultSpacing, innerMaxW, progressHeight);
            buttons = QRectF(0, progress.bottom() + defaultSpacing, innerMaxW, NowPlayingNotchButtonsView::rowHeight);
        }
    }
    const QSizeF panelSize(panelPadding + content.width() + trailing, 2 * panelPadding + content.height());
    const QSizeF box(panelSize.width() + 2 * outerPadding, panelSize.height() + 2 * outerPadding);
    // The box can be placed only once its size is known, which is why the caller passes a function
    // and not a point.
    layout.panel = QRectF(boxAt(box) + QPointF(outerPadding, outerPadding), panelSize);
    const QPointF origin = layout.panel.topLeft() + QPointF(panelPadding, panelPadding);
    layout.cell = cell.translated(origin);
    layout.text = text.translated(origin);
    // Left null when there are no controls; mixRect and placeChildren read that as absent.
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

// The box is pinned by the point its alignment holds (the bottom edge for
// the bottom, the middle for the centre): that point travels from where it
// was to where it rests, and the box grows or shrinks about it.
ClassicPanelLayout NowPlayingView::movingLayout(Duration now) const
{
    // t runs from 0 at m_moveFrom to 1 at m_rest. The pin's starting offset fades with it: one of
    // 20 points has 15 left at t 0.25. At t 1 the result is the place restBoxAt gives.
    const double t = m_move.value(now);
    const ClassicPanelLayout local = mixLayout(m_moveFrom, m_rest, t);
    const QPointF pin = pinOf(m_state.displayPosition);
    const QSizeF box = boxOf(local);
    const QPointF at = pinnedPoint(m_state.displayPosition) + (1 - t) * m_moveFromPin
        - QPointF(pin.x() * box.width(), pin.y() * box.height());
    return translated(local, at);
}

QPointF NowPlayingView::pinnedPoint(const Alignment &position) const
{
    // The point of the widget that the box's own pin rests on: the middle of the right edge for a
    // trailing, centred position.
    const QPointF pin = pinOf(position);
    const QRectF area(rect());
    return area.topLeft() + QPointF(pin.x() * area.width(), pin.y() * area.height());
}

ClassicPanelLayout NowPlayingView::drawnLayout() const
{
    // A present panel follows its move or rests. One that is leaving keeps the layout saved in
    // m_shown, since the resting layout is already empty by then; after that there is nothing to
    // draw.
    const Duration now = m_clock.now();
    if (m_presence.isPresent())
        return m_move.isAnimating(now) ? movingLayout(now) : panelLayout();
    return m_presence.isShown(now) ? m_shown : ClassicPanelLayout{};
}

ClassicNowPlaying::PanelState NowPlayingView::panelState() const
{
    // A snapshot of what layoutSpring compares, old against new, to choose the spring for a move.
    return {expanded(),
            Keys::nowPlayingDisplayPosition().get(),
            m_model->nowPlaying(),
            m_model->visible(),
            m_model->isPlaying(),
            editing(),
            m_hovering,
            m_environment.systemIsLocked,
            Keys::nowPlayingConstantWidth().get().has_value()};
}

// A new rest starts a move from where the panel stands now (partway through
// an earlier move, too) when what changed has a spring; else it is taken
// at once, or joins the move under way.
bool NowPlayingView::moveLayout(const ClassicPanelLayout &local, const ClassicNowPlaying::PanelState &state)
{
    bool began = false;
    const Duration now = m_clock.now();
    // Must be compared before m_rest and m_state are overwritten at the end.
    const bool moved = local != m_rest || state.displayPosition != m_state.displayPosition;
    // Appearing and disappearing are left to m_presence; a move needs a panel at both ends.
    if (moved && !m_rest.panel.isEmpty() && !local.panel.isEmpty()) {
        if (const auto spring = ClassicNowPlaying::layoutSpring(m_state, state)) {
            const bool moving = m_move.isAnimating(now);
            ClassicPanelLayout from = moving ? mixLayout(m_moveFrom, m_rest, m_move.value(now)) : m_rest;
            // The corner of the box, not of the panel, hence the padding taken off.
            const QPointF fromAt = moving ? movingLayout(now).panel.topLeft() - QPointF(outerPadding, outerPadding)
                                          : restBoxAt(boxOf(from), m_state.displayPosition);
            const QPointF toAt = restBoxAt(boxOf(local), state.displayPosition);
            // Sets the precision for the spring below: over 100 points at a pixel ratio of 2, half
            // a pixel is 0.0025 of the way.
            const double distance = travel(translated(from, fromAt), translated(local, toAt));
            // The offset is measured with the new alignment's pin even when the old layout was
            // held by another. movingLayout uses that same pin, so at t 0 the box stands exactly
            // at fromAt and does not jump.
            const QPointF pin = pinOf(state.displayPosition);
            const QSizeF box = boxOf(from);
            m_moveFromPin
                = fromAt + QPointF(pin.x() * box.width(), pin.y() * box.height()) - pinnedPoint(state.displayPosition);
            // from is given away only after its box has been measured.
            m_moveFrom = std::move(from);
            m_move.jumpTo(0.0);
            // Done once what is left is under half a device pixel.
            m_move.animateTo(1.0, spring, now, distance > 0 ? 0.5 / (distance * devicePixelRatioF()) : 1.0);
            began = m_move.isAnimating(now);
        }
    }
    // A panel that is gone ends its move, so the next appearance does not begin in the middle of
    // one.
    if (local.panel.isEmpty())
        m_move.jumpTo(1.0);
    // Stored without a spring too. A move under way mixes towards m_rest, so it heads for the new
    // layout from here on.
    m_rest = local;
    m_state = state;
    return began;
}

QSize NowPlayingView::contentSize() const
{
    // The size of the whole box, margins included, as drawn at this moment; it therefore changes
    // during a move.
    const ClassicPanelLayout layout = drawnLayout();
    if (layout.panel.isEmpty())
        return {};
    return (layout.panel.size() + QSizeF(2 * outerPadding, 2 * outerPadding)).toSize();
}

QRegion NowPlayingView::hitShape() const
{
    // Uses the resting layout, so the area that takes the mouse does not follow the animation.
    const ClassicPanelLayout layout = panelLayout();
    return QRegion(layout.panel.toAlignedRect()) + QRegion(layout.closeButton.toAlignedRect());
}

// Without a compositing manager the panel's margins would show black: then
// only the rounded panel and the close button are drawn on.
QRegion NowPlayingView::drawnShape(bool withShadow) const
{
    const ClassicPanelLayout layout = drawnLayout();
    if (layout.panel.isEmpty())
        return {};
    if (withShadow)
        return QRegion(rect());
    QPainterPath shape;
    // The radius cannot pass half the shorter side: 20 on a panel 30 high becomes 15.
    const double radius = std::min(layout.cornerRadius, std::min(layout.panel.width(), layout.panel.height()) / 2);
    shape.addRoundedRect(layout.panel, radius, radius);
    return QRegion(shape.toFillPolygon().toPolygon()) + QRegion(layout.closeButton.toAlignedRect());
}

void NowPlayingView::refresh()
{
    const bool show = shouldShow();
    // The guard hears only of changes, not of repeated refreshes in the same state.
    if (show != m_lastShouldShow) {
        m_lastShouldShow = show;
        m_guard.shouldShowChanged(show);
    }
    // Comes before the layouts, which measure the items' picture and text.
    m_items.update(expanded(), m_model->isPlaying(), m_model->nowPlaying());
    // Comes before animateChanges, which records the moving layout if a move has just begun.
    const bool moves = moveLayout(localLayout(), panelState());
    const ClassicPanelLayout layout = panelLayout();
    animateChanges(layout);
    // Follows animateChanges, because whether the children show depends on the presence and move
    // animations just set.
    placeChildren(drawnLayout());
    m_frame.invalidate();
    update();
    tellWindow();
    if (moves)
        m_frames.start();
}

// The window hears only of what it reads: a push of its environment that
// changes nothing for it must not start another.
void NowPlayingView::tellWindow()
{
    const std::tuple<bool, QSize, QRegion> asked{shouldShow(), contentSize(), drawnShape(false)};
    if (asked != m_asked) {
        // Stored before the signal: if a listener leads back here with nothing changed, the
        // comparison stops the loop.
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
    // Not touched once the panel is gone, so m_shown still holds the last layout for the way out.
    if (present)
        m_shown = m_move.isAnimating(now) ? movingLayout(now) : layout;
    // Has to be read before setPresent changes the answer.
    bool began = present != m_presence.isPresent();
    m_presence.setPresent(present, transition(PopupTransition::blurGrow, std::nullopt, std::nullopt),
                          NowPlayingMotion::panelSpring(), now);
    const bool closeShown = !layout.closeButton.isEmpty();
    // Kept for the same reason: the layout has no close button while it fades.
    if (closeShown)
        m_shownClose = layout.closeButton;
    began = began || closeShown != m_close.isPresent();
    m_close.setPresent(closeShown, transition(PopupTransition::grow, std::nullopt, std::nullopt), halfSecondSpring(), now);
    if (began || m_items.isAnimating())
        m_frames.start();
}

bool NowPlayingView::isMoving() const
{
    const Duration now = m_clock.now();
    // Handed to m_frames as its test for movement, so an animation that needs frames has to be
    // listed here.
    return m_presence.isAnimating(now) || m_close.isAnimating(now) || m_items.isAnimating() || m_move.isAnimating(now);
}

void NowPlayingView::placeChildren(const ClassicPanelLayout &layout)
{
    const Duration now = m_clock.now();
    // The real child widgets show only when the panel stands still. In between they are hidden and
    // paintPanel draws them, so they move and blend with the panel. An empty rectangle hides a
    // child but leaves its geometry alone.
    const bool settled = !m_presence.isAnimating(now) && !m_move.isAnimating(now);
    const auto place = [settled](QWidget *child, const QRectF &r) {
        if (!child)
            return;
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
    // Mouse moves arrive constantly; only a change is worth a refresh.
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    refresh();
}

void NowPlayingView::followNotchHover(bool follow)
{
    // Lets go of the earlier subscription before a new one may be made.
    m_notchHover = {};
    if (!follow)
        return;
    // The two notifications become true and false in one merged stream, so the latest one sets the
    // hover state.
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
    // Drawn before the clip is set, since the shadow falls outside the shape.
    paintShadow(painter, shape, 10, QColor(0, 0, 0, int(0.33 * 255)));
    const ColorScheme scheme = colorScheme(palette());
    QColor material = materialColor(Material::thick, scheme);
    if (Keys::reduceTranslucency().get())
        material.setAlpha(255);
    // The clip keeps the glow, the picture and the text inside the rounded corners; restore() ends
    // it before the border is drawn.
    painter.save();
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.fillPath(shape, material);
    m_items.paintGlow(painter, layout.cell, m_move.isAnimating(m_clock.now()));
    m_items.paintCell(painter, layout.cell);
    m_items.paintText(painter, layout.text, foregroundFor(palette()));
    const Duration at = m_clock.now();
    // During a move alone the hidden children are painted here, within the clip. While the panel
    // comes or goes they are painted after the border instead, and at rest the widgets draw
    // themselves.
    if (m_move.isAnimating(at) && !m_presence.isAnimating(at)) {
        // The controls come and go inside the panel's outline as it moves.
        if (!layout.progress.isEmpty())
            NowPlayingMotion::paintChild(painter, m_progress);
        if (!layout.buttons.isEmpty())
            NowPlayingMotion::paintChild(painter, m_buttons);
    }
    painter.restore();
    QColor border = foregroundFor(palette());
    // The text colour at 12 percent, so the border follows the palette. Outside the clip the outer
    // half of its stroke is kept.
    border.setAlphaF(0.12);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    if (m_presence.isAnimating(m_clock.now())) {
        if (!layout.progress.isEmpty())
            NowPlayingMotion::paintChild(painter, m_progress);
        if (!layout.buttons.isEmpty())
            NowPlayingMotion::paintChild(painter, m_buttons);
    }
    const Duration now = m_clock.now();
    if (m_close.isShown(now)) {
        // A button on its way out is no longer in the layout, so its last rectangle is used.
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
    // A 12 point square about the button's centre.
    const QRectF glyph(button.center() - QPointF(6, 6), QSizeF(12, 12));
    paintSymbol(painter, NowPlayingSymbol::multiply, glyph, foregroundFor(palette()));
}

void NowPlayingView::paintEvent(QPaintEvent *event)
{
    m_frame.paint(*this, *event, [this](QPainter &painter) {
        const Duration now = m_clock.now();
        if (!m_presence.isShown(now))
            return;
        const ClassicPanelLayout layout = drawnLayout();
        // The presence effect gets the panel and its margin, where the shadow is drawn.
        const QRectF bounds = layout.panel.adjusted(-outerPadding, -outerPadding, outerPadding, outerPadding);
        m_presence.paint(painter, layout.panel, bounds, now, [&](QPainter &p) { paintPanel(p, layout); });
    });
}

void NowPlayingView::mouseMoveEvent(QMouseEvent *event)
{
    const ClassicPanelLayout layout = panelLayout();
    const bool inside = layout.panel.contains(event->position()) || layout.closeButton.contains(event->position());
    // Leaving is taken at once; entering has to be allowed by the guard, which is asked only when
    // the pointer is inside.
    setHovering(inside ? m_guard.allowHover() : false);
}

void NowPlayingView::leaveEvent(QEvent *)
{
    setHovering(false);
}

void NowPlayingView::mousePressEvent(QMouseEvent *event)
{
    // An ignored press passes on to the parent widget, so a hidden panel does not swallow clicks.
    event->setAccepted(shouldShow());
}

void NowPlayingView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!shouldShow() || event->button() != Qt::LeftButton)
        return;
    const ClassicPanelLayout layout = panelLayout();
    const QPointF at = event->position();
    // Tested before the panel, so that closing does not also expand or collapse it. Hovering is
    // cleared by hand because the pointer is still over the spot and the state feeds shouldShow.
    if (layout.closeButton.contains(at)) {
        m_model->setVisible(false);
        setHovering(false);
        return;
    }
    // The picture's cell gets the click first; only one it does not use toggles the panel.
    if (!layout.panel.contains(at) || m_items.click(at, layout.cell))
        return;
    m_model->setShowNowPlayingExpanded(!m_model->showNowPlayingExpanded());
}

void NowPlayingView::resizeEvent(QResizeEvent *)
{
    // The resting place depends on the widget's size, so the children have to be placed again.
    refresh();
}

} // namespace orvane
