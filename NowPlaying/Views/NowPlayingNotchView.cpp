/*
 * Shows the playing item in the notch and turns the pointer and notch clicks into changes of the
 * model. Model changes, the row's settings and a new environment lead to refresh(), which computes
 * the layout at rest, hands the differences to the springs and starts the frame driver. While
 * something moves, onFrame() places the children, drops the kept picture and repaints from
 * shownLayout(), which reads the springs and not their targets. A press on the artwork bypasses
 * refresh() and moves a spring of its own. The window is told last, through changed().
 */
#include "NowPlaying/Views/NowPlayingNotchView.h"

#include "NowPlaying/Views/NowPlayingClientApp.h"
#include "NowPlaying/Views/NowPlayingFonts.h"
#include "NowPlaying/Views/NowPlayingItemsView.h"
#include "NowPlaying/Views/NowPlayingNotchButtonsView.h"
#include "OrvaneCore/Mouse.h"
#include "Platform/Settings/SettingsDomain.h"
#include "ZaverAzo/NotchHotZone.h"
#include "ZaverAzo/NotchSettings.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {
using namespace NotchNowPlaying;

// The gap between the texts and the buttons' room. rowLayout() adds it and layoutAt() takes it off
// again, so both must use the same value.
constexpr double defaultSpacing = 8;
constexpr double placeholderPadding = 16;
constexpr double progressBarHeight = 5;
constexpr double textBottomPadding = 4;

// Picks the settings whose change needs a refresh. A further setting that the row reads has to be
// listed here, or its change shows only when something else refreshes the view. The click setting
// is not listed, as it has its own subscription.
bool isRowKey(const QString &name)
{
    static const QStringList names = {
        Keys::nowPlayingShowOnLockscreen().name(),
        Keys::nowPlayingDynamicFontSizeEnabled().name(),
        Keys::nowPlayingHideSongTitleExtras().name(),
        Keys::nowPlayingArtworkShowList().name(),
        Keys::nowPlayingArtworkShowToggle().name(),
        Keys::nowPlayingNotchThemeButtons().name(),
        Keys::notchShowOnHover().name(),
    };
    return names.contains(name);
}

// rowLayout() measures with these fonts and paintRow() draws with them, so the ideal width fits
// the text drawn.
TextColumn rowText()
{
    // White at 150 of 255, about 59 percent opaque.
    QColor secondary(255, 255, 255, 150);
    return {nowPlayingFont(FontRole::body, QFont::Bold), nowPlayingFont(FontRole::body), Qt::white, secondary};
}

QString placeholderText()
{
    return NowPlayingNotchView::tr("No Audio Playing");
}

QFont placeholderFont()
{
    return nowPlayingFont(FontRole::title, QFont::Bold);
}
} // namespace

// m_parts is declared first because m_clock and m_model are built from it; the parameter is moved
// from and must not be used after that. The driver's callbacks read the animations, which are
// declared before m_frames.
NowPlayingNotchView::NowPlayingNotchView(DisplayID screenID, NowPlayingViewParts parts, QWidget *parent)
    : NowPlayingContentView(parent),
      m_parts(std::move(parts)),
      m_clock(m_parts.clock ? *m_parts.clock : Clock::main()),
      m_model(m_parts.model(screenID, true)),
      m_frames(
          *this, m_clock, [this] { return isMoving(); }, [this] { onFrame(); })
{
    setObjectName(QStringLiteral("NowPlayingNotchView"));
    m_screenID = screenID;
    // The panel's close button: the pointer is no longer over the view, and
    // the HUD goes (without cancelling the model's own hide).
    m_hide = NotchHideAction::make([model = QPointer<NowPlayingViewModel>(m_model.get())] {
        // hideActions() hands out copies of this action, which can outlive the view and its model;
        // it then does nothing.
        if (!model)
            return;
        model->setIsHovering(false);
        model->setVisible(false);
    });
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);
    // The keys register their defaults, which announces them, before we listen.
    isRowKey(QString());
    m_subscriptions.push_back(SettingsStore::standard().changedKeys().subscribe([this](const QString &name) {
        if (isRowKey(name))
            refresh();
    }));
    m_subscriptions.push_back(
        Keys::nowPlayingShowOnClickInNotch().values().subscribe([this](const bool &on) { followClicks(on); }));
    connect(m_model.get(), &NowPlayingViewModel::changed, this, &NowPlayingNotchView::refresh);
    // The buttons share the view's clock, so their symbol swap and the row's springs run on the
    // same time.
    m_buttons = new NowPlayingNotchButtonsView(*m_model, this, m_clock);
    m_buttons->setColor(Qt::white);
    m_progress = m_parts.makeProgressView(*m_model, false, false, this);
    if (m_progress) {
        QPalette onBlack = m_progress->palette();
        onBlack.setColor(QPalette::WindowText, Qt::white);
        m_progress->setPalette(onBlack);
    }
    // Comes after the children are made, since it measures the buttons and places both.
    refresh();
}

NowPlayingNotchView::~NowPlayingNotchView() = default;

void NowPlayingNotchView::setEnvironment(const HUDEnvironment &environment)
{
    m_environment = environment;
    refresh();
}

// Collects live state on each call and leaves the decision to the rules. The row's content, the
// choice of spring and the visibility told to the window all come from here, so they cannot
// disagree. A new input needs a path to refresh() as well, or its change goes unnoticed.
bool NowPlayingNotchView::shouldShow() const
{
    Visibility in;
    in.hasItem = m_model->nowPlaying().has_value();
    in.visible = m_model->visible();
    in.showExpanded = m_model->showNowPlayingExpanded();
    in.isHovering = m_model->isHovering();
    in.isPlaying = m_model->isPlaying();
    in.editMode = isEditMode(m_environment.editModeKind);
    in.focusFilterAllowed = m_environment.focusFilterAllowed;
    in.systemIsLocked = m_environment.systemIsLocked;
    in.showOnLockscreen = Keys::nowPlayingShowOnLockscreen().get();
    in.mouseInsideNotch = m_environment.mouseInsideNotch;
    in.notchShowOnHover = Keys::notchShowOnHover().get();
    return NotchNowPlaying::shouldShow(in);
}

QString NowPlayingNotchView::title() const
{
    return titleLine(m_model->nowPlaying(), Keys::nowPlayingHideSongTitleExtras().get());
}

QString NowPlayingNotchView::artist() const
{
    return artistLine(m_model->nowPlaying());
}

// Computes the target only and moves nothing; refresh() passes the result to the springs.
NotchRowLayout NowPlayingNotchView::rowLayout() const
{
    const bool hasItem = m_model->nowPlaying().has_value();
    const Content content = contentChoice(hasItem, shouldShow(), isEditMode(m_environment.editModeKind));
    const QSizeF notch = m_environment.notchSize;
    const bool hasNotch = m_environment.screenHasNotch;
    if (content == Content::placeholder) {
        const QFontMetricsF metrics(placeholderFont());
        // Rounded up, so that a fractional text width or height is not cut off.
        const QSizeF text(std::ceil(metrics.horizontalAdvance(placeholderText())), std::ceil(metrics.height()));
        const double width = std::max(placeholderMinimumWidth(notch, hasNotch), text.width() + 2 * placeholderPadding);
        // The text stands below the notch with padding above and under it: a notch 32 high and a
        // text 20 high give 32 + 20 + 2 x 16 = 84. The placeholder has no text column, hence the
        // 0.
        return layoutAt(content, QSizeF(width, notch.height() + text.height() + 2 * placeholderPadding), 0);
    }
    if (content == Content::nothing)
        return {};
    const WidthLimits limits = widthLimits(notch, hasNotch, m_environment.notchWidth);
    const double buttonsW = m_buttons ? notchButtonsWidth(m_buttons->buttonSlots()) : 0;
    const double textIdeal = rowText().idealWidth(title(), artist());
    // The column: texts, then (with a fixed width, after a spacer) the
    // buttons' room, so the buttons drawn over it never cover the text.
    const double columnIdeal = textIdeal + defaultSpacing + buttonsW;
    // The maximum is applied last and so wins over the minimum: an ideal of 250 with limits of 120
    // and 200 ends at 200.
    double column = columnIdeal;
    if (limits.textMinimum)
        column = std::max(column, *limits.textMinimum);
    if (limits.textMaximum)
        column = std::min(column, *limits.textMaximum);
    const double artworkW = ArtworkRules::notchBoxSide;
    double width = std::max(limits.rowMinimum, 2 * rowPadding + artworkW + rowSpacing + column);
    // A fixed width turns the sum round: the outer width is given and the column takes what is
    // left, replacing the limits above. If padding, artwork and spacing took 100 of a width of
    // 400, the column would get 300; it stops at 0 when nothing is left.
    if (limits.rowWidth) {
        width = std::max(*limits.rowWidth, limits.rowMinimum);
        column = std::max(0.0, width - 2 * rowPadding - artworkW - rowSpacing);
    }
    return layoutAt(content, QSizeF(width, rowHeight), column);
}

// Serves both the layout at rest and the one in motion: size and column may be spring values
// between two targets, and the parts then move along with them.
NotchRowLayout NowPlayingNotchView::layoutAt(Content content, const QSizeF &size, double column) const
{
    NotchRowLayout layout;
    layout.content = content;
    layout.size = size;
    if (content == Content::placeholder) {
        const double textHeight = std::ceil(QFontMetricsF(placeholderFont()).height());
        layout.placeholderText
            = QRectF(0, m_environment.notchSize.height() + placeholderPadding, size.width(), textHeight);
        return layout;
    }
    if (content == Content::nothing)
        return layout;
    const double inner = size.height() - rowPadding; // no padding at the top
    const double buttonsW = m_buttons ? notchButtonsWidth(m_buttons->buttonSlots()) : 0;
    const double artworkW = ArtworkRules::notchBoxSide;
    // The row's content is centred in a width larger than it needs.
    const double used = artworkW + rowSpacing + column;
    // When the width is exactly what the row needs, this comes out as rowPadding; 40 points more
    // put 20 on either side.
    const double left = (size.width() - used) / 2;
    layout.artwork = QRectF(left, (inner - ArtworkRules::notchBoxSide) / 2, artworkW, ArtworkRules::notchBoxSide);
    layout.textColumn = QRectF(layout.artwork.right() + rowSpacing, 0, column, inner - textBottomPadding);
    // A column of 200 with 96 points of buttons leaves 200 - 8 - 96 = 96 for the text; the buttons
    // then start at 104, 8 points after it. A column too narrow for both gives the text no width
    // instead of a negative one.
    const double textW = std::max(0.0, column - defaultSpacing - buttonsW);
    layout.text = QRectF(layout.textColumn.left(), layout.textColumn.top(), textW, layout.textColumn.height());
    layout.buttons = QRectF(layout.textColumn.right() - buttonsW,
                            layout.textColumn.center().y() - NowPlayingNotchButtonsView::rowHeight / 2, buttonsW,
                            NowPlayingNotchButtonsView::rowHeight);
    // Spans the whole column, under the texts and the buttons alike, in its lowest 5 points.
    layout.progress = QRectF(layout.textColumn.left(), layout.textColumn.bottom() - progressBarHeight,
                             layout.textColumn.width(), progressBarHeight);
    return layout;
}

// Uses m_shownContent and not the model's state, because a leaving row still has to be drawn after
// its item is gone. Once nothing is shown the layout is empty, and so is the reported size.
NotchRowLayout NowPlayingNotchView::shownLayout() const
{
    const Duration now = m_clock.now();
    if (!m_presence.isShown(now))
        return {};
    const QPointF size = m_size.value(now);
    return layoutAt(m_shownContent, QSizeF(size.x(), size.y()), m_column.value(now));
}

QSize NowPlayingNotchView::sizeHint() const
{
    return contentSize();
}

// A snapshot of what sizeSpring() compares. A missing title and an empty one count as the same
// text.
NowPlayingNotchView::SizeCauses NowPlayingNotchView::sizeCauses() const
{
    SizeCauses c;
    c.isPlaying = m_model->isPlaying();
    c.isHovering = m_model->isHovering();
    c.nowPlaying = m_model->nowPlaying();
    if (c.nowPlaying) {
        c.title = c.nowPlaying->title.value_or(QString());
        c.artist = c.nowPlaying->artist.value_or(QString());
    }
    c.shouldShow = shouldShow();
    c.fixedWidth = m_environment.notchWidth;
    return c;
}

// The animation nearest the row wins: the play state's sits inside the
// pointer's, which sits inside those of the item and of showing. A change of
// anything else (a setting) resizes at once.
std::optional<Spring> NowPlayingNotchView::sizeSpring(const SizeCauses &now) const
{
    // m_causes must still hold the previous state here, so refresh() calls this before it stores
    // the new one.
    const SizeCauses &was = m_causes;
    if (now.isPlaying != was.isPlaying)
        return NowPlayingMotion::rowSpring();
    if (now.isHovering != was.isHovering)
        return NowPlayingMotion::hoverSpring();
    if (now.nowPlaying != was.nowPlaying || now.title != was.title || now.artist != was.artist
        || now.shouldShow != was.shouldShow || now.fixedWidth != was.fixedWidth)
        return NowPlayingMotion::rowSpring();
    // No spring means that moveSize() jumps to the target.
    return std::nullopt;
}

void NowPlayingNotchView::moveSize(const NotchRowLayout &target, const std::optional<Spring> &spring)
{
    const QPointF size(target.size.width(), target.size.height());
    const double column = target.textColumn.width();
    // An unchanged target leaves a running move alone. Without this, a refresh with no spring in
    // the middle of a move would jump to its end.
    if (size == m_size.target() && column == m_column.target())
        return;
    const Duration now = m_clock.now();
    // Size and column get the same spring and start time, so the text column keeps step with the
    // row around it.
    m_size.animateTo(size, spring, now);
    m_column.animateTo(column, spring, now);
    m_sizeMoving = spring.has_value();
}

// The order matters: what was shown and what caused the last size are read before they are
// overwritten, then the springs are set, then the children, the picture and the window follow from
// the springs' values.
void NowPlayingNotchView::refresh()
{
    m_artwork.setItem(m_model->nowPlaying());
    const Duration now = m_clock.now();
    const NotchRowLayout layout = rowLayout();
    const bool present = layout.content != Content::nothing;
    // What appears takes its size at once; the notch opens around it.
    const bool wasShown = m_presence.isShown(now);
    const SizeCauses causes = sizeCauses();
    const std::optional<Spring> spring = wasShown ? sizeSpring(causes) : std::nullopt;
    const bool newItem = causes.nowPlaying != m_causes.nowPlaying || causes.title != m_causes.title
        || causes.artist != m_causes.artist;
    // Replaced only now, since the spring and newItem above are found by comparing with the old
    // causes.
    m_causes = causes;
    // A leaving row keeps its size; coming back, it moves from there.
    if (present) {
        m_shownContent = layout.content;
        moveSize(layout, spring);
    }
    // Read before setPresent(), after which the two would no longer differ.
    const bool began = present != m_presence.isPresent();
    m_presence.setPresent(present, NowPlayingMotion::rowTransition(), NowPlayingMotion::rowSpring(), now);
    // A text fades only over one that was visible; in a row that just appears it is there at once.
    const bool fade = wasShown && newItem;
    m_texts.set(title(), artist(), fade ? std::optional<Spring>(NowPlayingMotion::textSpring()) : std::nullopt, now);
    placeChildren(shownLayout());
    // A row that comes or goes starts the driver in any case; other changes do so only if they
    // left something moving.
    if (began || isMoving())
        m_frames.start();
    updateGeometry();
    m_frame.invalidate();
    update();
    // Comes last, as a listener may push a new environment and so run refresh() again before this
    // returns.
    tellWindow();
}

void NowPlayingNotchView::onFrame()
{
    const Duration now = m_clock.now();
    // The leave is over: the window hears of an empty size at once.
    if (!m_presence.isShown(now))
        m_sizeMoving = false;
    placeChildren(shownLayout());
    m_frame.invalidate();
    update();
    tellWindow();
    // Cleared after the window was told, so the last step of a move is still reported as part of
    // it.
    if (!m_size.isAnimating(now))
        m_sizeMoving = false;
}

// The window hears only of what it reads: a push of its environment that
// changes nothing for it must not start another.
void NowPlayingNotchView::tellWindow()
{
    // The size is rounded to whole pixels, so a frame that moves the width from 300.2 to 300.4
    // tells the window nothing.
    const std::pair<bool, QSize> asked{windowVisibility().visible, contentSize()};
    if (asked != m_asked) {
        // Stored before the signal: if a listener leads back here, the comparison already sees the
        // new values.
        m_asked = asked;
        emit changed();
    }
}

// The buttons and the progress bar are widgets of their own; while the row
// comes or goes they are drawn into its picture instead, so they fade,
// blur and scale with it.
void NowPlayingNotchView::placeChildren(const NotchRowLayout &layout)
{
    const bool row = layout.content == Content::row;
    // paintRow() tests the same condition the other way round, so the children appear either as
    // widgets or in the picture, never as both.
    const bool settled = !m_presence.isAnimating(m_clock.now());
    if (m_buttons) {
        m_buttons->setVisible(row && settled && !layout.buttons.isEmpty());
        // The place is set even while the widget is hidden, because paintChild() draws it there.
        // The rectangle is widened to whole pixels: 96 points from x = 10.4 become 10 to 107, so
        // nothing is cut off.
        if (row)
            m_buttons->setGeometry(layout.buttons.toAlignedRect());
    }
    if (m_progress) {
        m_progress->setVisible(row && settled);
        if (row)
            m_progress->setGeometry(layout.progress.toAlignedRect());
    }
}

// The frame driver goes on as long as this holds, so a new animation of the view has to be added
// here or it stops halfway. The play/pause swap is left out because the buttons have their own
// driver.
bool NowPlayingNotchView::isMoving() const
{
    const Duration now = m_clock.now();
    return m_presence.isAnimating(now) || m_press.isAnimating(now) || m_size.isAnimating(now) || m_texts.isAnimating(now);
}

void NowPlayingNotchView::paintRow(QPainter &painter, const NotchRowLayout &layout)
{
    painter.setRenderHint(QPainter::Antialiasing);
    if (layout.content == Content::placeholder) {
        painter.setFont(placeholderFont());
        painter.setPen(Qt::white);
        painter.drawText(layout.placeholderText, Qt::AlignCenter, placeholderText());
        return;
    }
    if (layout.content != Content::row)
        return;
    painter.save();
    const double scale = artworkScale();
    // Scales about the artwork's centre: at 0.8 a side of 50 becomes 40, with 5 points free all
    // round. The restore below keeps the scale away from the texts.
    painter.translate(layout.artwork.center());
    painter.scale(scale, scale);
    painter.translate(-layout.artwork.center());
    m_artwork.paint(painter, layout.artwork);
    painter.restore();
    m_texts.paint(painter, rowText(), layout.text, title(), artist(), Keys::nowPlayingDynamicFontSizeEnabled().get(),
                  m_clock.now());
    // The child widgets are hidden during this time, so the picture has to contain them.
    if (m_presence.isAnimating(m_clock.now())) {
        if (!layout.buttons.isEmpty())
            NowPlayingMotion::paintChild(painter, m_buttons);
        NowPlayingMotion::paintChild(painter, m_progress);
    }
}

void NowPlayingNotchView::paintEvent(QPaintEvent *event)
{
    // The picture is kept in m_frame, which refresh(), onFrame() and resizeEvent() invalidate. A
    // change that reaches the screen another way must invalidate it too.
    m_frame.paint(*this, *event, [this](QPainter &painter) {
        const Duration now = m_clock.now();
        if (!m_presence.isShown(now))
            return;
        const NotchRowLayout layout = shownLayout();
        const QRectF box(QPointF(), layout.size);
        m_presence.paint(painter, box, box, now, [&](QPainter &p) { paintRow(p, layout); });
    });
}

void NowPlayingNotchView::enterEvent(QEnterEvent *)
{
    // Hovering is held by the model alone; shouldShow() and the choice of spring read it back from
    // there.
    m_model->setIsHovering(true);
}

void NowPlayingNotchView::leaveEvent(QEvent *)
{
    m_model->setIsHovering(false);
}

void NowPlayingNotchView::mousePressEvent(QMouseEvent *event)
{
    // Tests the place where the artwork stands now, even in the middle of a move. Its rectangle
    // does not shrink with the press, so the edge stays clickable while it is held down.
    if (event->button() == Qt::LeftButton && shownLayout().artwork.contains(event->position()))
        pressArtwork(true);
}

void NowPlayingNotchView::pressArtwork(bool pressed)
{
    m_artworkIsPressed = pressed;
    m_press.animateTo(pressed ? 0.8 : 1.0, NowPlayingMotion::pressSpring(), m_clock.now());
    // No refresh follows a press, so the driver has to be started here for the spring to be seen.
    m_frames.start();
}

void NowPlayingNotchView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_artworkIsPressed)
        return;
    // The artwork springs back first, so a release outside it ends the press without doing
    // anything else.
    pressArtwork(false);
    if (!shownLayout().artwork.contains(event->position()))
        return;
    // A completed click on the artwork: away with the HUD, up with the app.
    m_model->setVisible(false);
    // shouldShow() takes hovering as an input as well, so it is cleared together with the
    // visibility.
    m_model->setIsHovering(false);
    // An item that names no client still hides the HUD, but no app is opened.
    if (const auto &item = m_model->nowPlaying(); item && item->client)
        NowPlayingClientApp::openApplication(*item->client);
}

void NowPlayingNotchView::resizeEvent(QResizeEvent *)
{
    m_frame.invalidate();
}

void NowPlayingNotchView::followClicks(bool showOnClick)
{
    // Earlier subscriptions go first, so that switching on twice does not handle one click twice;
    // for switching off this is all there is to do.
    m_clicks.clear();
    if (!showOnClick)
        return;
    // Both kinds are tested in global coordinates. The clicks in our own
    // windows come with their place in their window only; the pointer as the
    // click arrives is the same place on the screen. Each kind the desktop
    // offers is followed (X11 offers no clicks in other apps).
    if (auto global = Mouse::clicks(Mouse::Kind::global))
        m_clicks.push_back(global->subscribe([this](const QPointF &at) { handleClick(at, false); }));
    if (auto local = Mouse::clicks(Mouse::Kind::local))
        m_clicks.push_back(
            local->subscribe([this](const QPointF &) { handleClick(ScreenProvider::current().mouseLocation(), true); }));
    // A screen without a hardware notch: its zone took the click there.
    m_clicks.push_back(notchZoneClicks().subscribe([this](const QPointF &at) {
        // The stream is not bound to one screen, so a click counts only inside the frame of this
        // view's screen. If that screen is no longer found, the click is dropped.
        const auto screen = ScreenProvider::current().screen(m_screenID);
        if (screen && ScreenGeometry::mouseInRect(at, screen->frame))
            clickedInsideNotch(false);
    }));
}

void NowPlayingNotchView::handleClick(const QPointF &global, bool fromOwnWindow)
{
    ScreenProvider &provider = ScreenProvider::current();
    const auto active = provider.mainScreen();
    const auto areas = activeNotchAreas(provider.screens(), active ? active->displayID : std::nullopt);
    // Without an active notch there is nothing to hit, and clicks elsewhere on the screen end here
    // too.
    if (!areas || !isOnNotch(global, *areas))
        return;
    clickedInsideNotch(fromOwnWindow);
}

void NowPlayingNotchView::clickedInsideNotch(bool fromOwnWindow)
{
    logger().notice(QStringLiteral("Clicked inside notch"));
    NowPlayingViewModel &m = *m_model;
    if (m.visible()) {
        // The hover is ended before show() is called, in the model for a click in our own windows
        // and through the environment for both kinds, since shouldShow() reads both hover states.
        if (fromOwnWindow)
            m.setIsHovering(false);
        m_environment.stopNotchHover();
        m.show(Duration::zero());
    } else {
        m.reveal(Duration::zero(), true, true);
    }
}

} // namespace orvane
