/*
 * Puts a content view into a HUD window and moves it between display positions. The inner layer
 * owns the view, reports the content's visibility wish and hide actions, and can keep the view
 * drawn for a while after the wish ends. The outer layer works out a rectangle from settings,
 * insets and content size and places the inner one there, partway while a move runs. A change of
 * the content runs report() first and then, through changed(), layout(), so placement sees the new
 * state.
 */
#include "Orvane/HUDWindows/NowPlayingLayer.h"

#include "NowPlaying/Model/NowPlayingSettings.h"
#include "NowPlaying/Views/NowPlayingContentView.h"
#include "Orvane/HUDWindows/HUDWindow.h"
#include "Orvane/HUDWindows/SingleHUD.h"
#include "Orvane/Settings/HUDWindowSettings.h"
#include "OrvaneCore/CoreSettings.h"

#include <QResizeEvent>

namespace orvane {

// ---- NowPlayingHUDView ----

NowPlayingHUDView::NowPlayingHUDView(NowPlayingContentView *content, QWidget *parent)
    : HUDView(parent), m_content(content)
{
    setObjectName(QStringLiteral("NowPlaying"));
    // The view owns the content from here on, which is why NowPlayingLayer::content() is null once
    // the view is gone.
    m_content->setParent(this);
    HUDWindow::markShaped(this);
    // Placed anew for a new size, the window follows.
    connect(this, &HUDView::shapeChanged, this, [this] { HUDWindow::shapeChanged(this); });
}

void NowPlayingHUDView::setEnvironment(const HUDEnvironment &environment)
{
    m_content->setEnvironment(environment);
}

QRegion NowPlayingHUDView::visibleShape(bool withShadow) const
{
    // Groups as (visible or leaving) ? shape : nothing, so a leaving view is still drawn after its
    // wish has ended.
    return m_content->windowVisibility().visible || m_leaving ? m_content->drawnShape(withShadow) : QRegion();
}

// A leaving view is only seen: the pointer goes through to what is below.
QRegion NowPlayingHUDView::inputShape() const
{
    return m_content->windowVisibility().visible ? m_content->drawnShape(false) : QRegion();
}

void NowPlayingHUDView::resizeEvent(QResizeEvent *event)
{
    m_content->setGeometry(rect());
    HUDView::resizeEvent(event);
}

// ---- NowPlayingLayer ----

NowPlayingLayer::NowPlayingLayer(NowPlayingContentView *content, QObject *parent)
    : HUDNode(parent), m_view(new NowPlayingHUDView(content))
{
    connect(content, &NowPlayingContentView::changed, this, [this] {
        // Before the signal, so that whoever listens to changed() finds the leaving state and the
        // view's visibility settled.
        report();
        emit changed();
    });
    report();
}

NowPlayingLayer::~NowPlayingLayer()
{
    // The view lives in the window, not under this object; its model goes with it.
    delete m_view.data();
}

NowPlayingContentView *NowPlayingLayer::content() const
{
    return m_view ? m_view->content() : nullptr;
}

void NowPlayingLayer::setEnvironment(const HUDEnvironment &environment)
{
    if (m_view)
        m_view->setEnvironment(environment);
    report();
}

void NowPlayingLayer::place(QWidget *host, const QRect &frame)
{
    HUDNode::place(host, frame);
    if (!m_view)
        return;
    if (host && m_view->parentWidget() != host)
        m_view->setParent(host);
    HUDWindow::place(m_view, frame);
    // Set after setParent(), which hides the view. Without a parent it stays hidden, as showing it
    // would open a window of its own.
    m_view->setVisible((shows() || m_view->isLeaving()) && m_view->parentWidget());
}

bool NowPlayingLayer::shows() const
{
    return content() && content()->windowVisibility().visible;
}

QSizeF NowPlayingLayer::contentSize() const
{
    return content() ? QSizeF(content()->contentSize()) : QSizeF();
}

void NowPlayingLayer::keepWhileLeaving(Clock &clock)
{
    // Until a clock is given, followLeaving() begins no leave and the view hides as soon as the
    // wish ends.
    m_leavingClock = &clock;
}

void NowPlayingLayer::report()
{
    if (!content())
        return;
    const WindowVisibilityPreference::Key wish = content()->windowVisibility();
    m_windowVisibility.report(wish);
    m_hideActions.report(content()->hideActions());
    // Must come before updateView(), which reads the leaving flag; the other way round the view
    // would be hidden just as its leave begins.
    followLeaving(wish);
    updateView();
}

void NowPlayingLayer::followLeaving(const WindowVisibilityPreference::Key &wish)
{
    // Only the step from asked to not asked starts a leave: for the wishes visible, hidden, hidden
    // this is false, true, false, so a repeated report does not restart the delay.
    const bool left = m_asked && !wish.visible;
    m_asked = wish.visible;
    if (!m_view || !m_leavingClock)
        return;
    if (wish.visible) {
        // A wish that returns during the leave ends it at once, and the view takes the pointer
        // again.
        m_hide.cancel();
        m_view->setLeaving(false);
    } else if (left) {
        m_view->setLeaving(true);
        m_hide = m_leavingClock->schedule(wish.delay, this, [this] {
            if (m_view)
                m_view->setLeaving(false);
            updateView();
        });
    }
}

void NowPlayingLayer::updateView()
{
    if (!m_view)
        return;
    m_view->setVisible((shows() || m_view->isLeaving()) && m_view->parentWidget());
    // After setVisible(), since a marked view counts towards the window's shape only while it is
    // visible.
    HUDWindow::shapeChanged(m_view);
}

// ---- ClassicNowPlayingLayer ----

ClassicNowPlayingLayer::ClassicNowPlayingLayer(NowPlayingContentView *content, QObject *parent, Clock &clock)
    : HUDNode(parent),
      m_clock(clock),
      m_layer(new NowPlayingLayer(content, this)),
      m_position(Keys::nowPlayingDisplayPosition().get())
{
    m_layer->keepWhileLeaving(clock);
    m_frames = std::make_unique<FrameDriver>(
        *m_layer->view(), clock, [this] { return isMoving(); }, [this] { layout(); });
    connect(m_layer, &NowPlayingLayer::changed, this, &ClassicNowPlayingLayer::layout);
    m_insets.setOnIgnoreAxisChange([this](AxisSet, bool) { layout(); });
    auto relayout = [this](const auto &) { layout(); };
    m_settings.push_back(Keys::nowPlayingDisplayPosition().changes().subscribe(relayout));
    m_settings.push_back(Keys::compactHUDInset().changes().subscribe(relayout));
    m_settings.push_back(Keys::ignoreDock().changes().subscribe(relayout));
}

void ClassicNowPlayingLayer::setEnvironment(const HUDEnvironment &environment)
{
    // Kept as given, because viewRect() runs the insets through m_insets itself; the inner layer
    // gets the version m_insets makes of it.
    m_environment = environment;
    m_layer->setEnvironment(m_insets.environmentFor(environment));
    layout();
}

void ClassicNowPlayingLayer::place(QWidget *host, const QRect &frame)
{
    HUDNode::place(host, frame);
    layout();
}

QRect ClassicNowPlayingLayer::viewRect() const
{
    const EdgeInsets insets = m_insets.adjustedInsets(m_environment.screenSafeAreaInsets);
    return SingleHUD::hudFrame(QRectF(frame()), m_layer->contentSize(), Keys::nowPlayingDisplayPosition().get(), insets,
                               Keys::compactHUDInset().get())
        .toRect();
}

void ClassicNowPlayingLayer::layout()
{
    const Alignment position = Keys::nowPlayingDisplayPosition().get();
    // Compared and stored before the early return, so a position changed while the content is
    // empty does not count as new later on.
    const bool newPosition = position != m_position;
    m_position = position;
    if (m_layer->contentSize().isEmpty()) {
        // Empty content ends a running move and forgets the place, so the next content appears at
        // its position instead of sliding in from the old one. The inner layer is still placed, to
        // follow a new host and update its visibility.
        m_move.jumpTo(1.0);
        m_placed = QRect();
        m_layer->place(host(), m_layer->frame());
        return;
    }
    QRect rect = viewRect();
    const bool began = newPosition && !m_placed.isNull() && moveFrom(m_placed.topLeft(), rect.topLeft());
    const Duration now = m_clock.now();
    // The target is worked out anew in each pass, so a size change during a move shifts its end
    // without restarting it. Moving from x 100 to x 300, a value of 0.25 puts the view at 150.
    if (m_move.isAnimating(now))
        rect.moveTopLeft(mix(m_moveFrom, QPointF(rect.topLeft()), m_move.value(now)).toPoint());
    m_placed = rect;
    m_layer->place(host(), rect);
    if (began)
        m_frames->start();
}

// A shown view moves from where it stands, also partway through a move.
bool ClassicNowPlayingLayer::moveFrom(const QPoint &from, const QPoint &to)
{
    const double distance = moveLength(QPointF(from), QPointF(to));
    // Two positions can share a corner; there is nothing to animate then, and the division below
    // needs a distance above zero.
    if (distance <= 0)
        return false;
    // A move of 200 at a ratio of 2 covers 400 device pixels, so the threshold below is 0.5 / 400
    // = 0.00125 of the way.
    const double pixelRatio = m_layer->view() ? m_layer->view()->devicePixelRatioF() : 1.0;
    m_moveFrom = from;
    m_move.jumpTo(0.0);
    // Done once what is left is under half a device pixel.
    m_move.animateTo(1.0, halfSecondSpring(), m_clock.now(), 0.5 / (distance * pixelRatio));
    return true;
}

} // namespace orvane
