/*
 * Puts a now-playing view into a HUD window and keeps its place, visibility and shape in step with
 * what the view reports. NowPlayingHUDView wraps the content; NowPlayingLayer owns that wrapper
 * and, when the content changes, passes its preferences on before emitting changed().
 * ClassicNowPlayingLayer stands around such a layer and works out its rectangle anew when the
 * content, the insets or a position setting changes. The view stays hidden until it has a host.
 */
#include "Orvane/NowPlayingLayer.h"

#include "NowPlaying/NowPlayingContentView.h"
#include "NowPlaying/NowPlayingSettings.h"
#include "Orvane/AppSettings.h"
#include "Orvane/HUDWindow.h"
#include "Orvane/SingleHUDView.h"
#include "OrvaneCore/CoreSettings.h"

#include <QResizeEvent>

namespace orvane {

// ---- NowPlayingHUDView ----

NowPlayingHUDView::NowPlayingHUDView(NowPlayingContentView *content, QWidget *parent)
    : HUDView(parent), m_content(content)
{
    setObjectName(QStringLiteral("NowPlaying"));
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
    return m_content->windowVisibility().visible ? m_content->drawnShape(withShadow) : QRegion();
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
    // Reported before the signal, so the window's preferences are current when a listener such as
    // ClassicNowPlayingLayer::layout() places the view again.
    connect(content, &NowPlayingContentView::changed, this, [this] {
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
    // m_view is a QPointer: a host that is deleted takes its child view along, and from then on
    // this gives null.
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
    // Showing a widget without a parent would open it as a window of its own, so it takes both a
    // visible content and a parent.
    m_view->setVisible(shows() && m_view->parentWidget());
}

bool NowPlayingLayer::shows() const
{
    return content() && content()->windowVisibility().visible;
}

QSizeF NowPlayingLayer::contentSize() const
{
    return content() ? QSizeF(content()->contentSize()) : QSizeF();
}

void NowPlayingLayer::report()
{
    if (!content())
        return;
    m_windowVisibility.report(content()->windowVisibility());
    m_hideActions.report(content()->hideActions());
    if (m_view) {
        m_view->setVisible(shows() && m_view->parentWidget());
        HUDWindow::shapeChanged(m_view);
    }
}

// ---- ClassicNowPlayingLayer ----

ClassicNowPlayingLayer::ClassicNowPlayingLayer(NowPlayingContentView *content, QObject *parent)
    : HUDNode(parent), m_layer(new NowPlayingLayer(content, this))
{
    connect(m_layer, &NowPlayingLayer::changed, this, &ClassicNowPlayingLayer::layout);
    m_insets.setOnIgnoreAxisChange([this](AxisSet, bool) { layout(); });
    auto relayout = [this](const auto &) { layout(); };
    m_settings.push_back(Keys::nowPlayingDisplayPosition().changes().subscribe(relayout));
    m_settings.push_back(Keys::compactHUDInset().changes().subscribe(relayout));
    m_settings.push_back(Keys::ignoreDock().changes().subscribe(relayout));
}

void ClassicNowPlayingLayer::setEnvironment(const HUDEnvironment &environment)
{
    // Kept unadjusted, since viewRect() runs its safe area through m_insets itself; the inner
    // layer gets the adjusted copy.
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
    // An empty size gives viewRect() nothing to position, so the inner layer is placed at its last
    // frame again; that still passes on a new host.
    if (!m_layer->contentSize().isEmpty())
        m_layer->place(host(), viewRect());
    else
        m_layer->place(host(), m_layer->frame());
}

} // namespace orvane
