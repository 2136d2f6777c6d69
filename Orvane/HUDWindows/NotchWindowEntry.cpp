/*
 * Joins a notch panel to the content shown in it. An environment comes down through push(), which
 * adds the notch size and hands it to the panel, and then through pushContent(), which gives the
 * content the panel's version of it. Visibility wishes and hide actions come up from the content
 * through the collectors. Nothing is pushed before the first setEnvironment(), and the view has no
 * parent and does not show until place() brings a host.
 */
#include "Orvane/HUDWindows/NotchWindowEntry.h"

#include "Orvane/HUDWindows/HUDWindow.h"
#include "OrvaneCore/Display.h"
#include "ZaverAzo/NotchPanelView.h"
#include "ZaverAzo/NotchSettings.h"

#include <QResizeEvent>

namespace orvane {

namespace {
// The band at the screen's top edge the panel may grow in: its 800 × 300
// backdrop and its shadow.
constexpr int bandHeight = 340;
} // namespace

// ---- NotchPanelHUDView ----

NotchPanelHUDView::NotchPanelHUDView(NotchPanel &panel, Clock &clock)
    : m_panelView(new NotchPanelView(panel, this, clock))
{
    setObjectName(QStringLiteral("NotchPanel"));
    HUDWindow::markShaped(this);
    // The marked view answers with the inner view's shapes, so a change there has to be passed on,
    // or the window would go on using the shapes it kept.
    connect(m_panelView, &NotchPanelView::shapeChanged, this, [this] { HUDWindow::shapeChanged(this); });
}

QRegion NotchPanelHUDView::visibleShape(bool withShadow) const
{
    return m_panelView->visibleShape(withShadow);
}

QRegion NotchPanelHUDView::inputShape() const
{
    return m_panelView->inputShape();
}

QRect NotchPanelHUDView::drawExtent() const
{
    return m_panelView->drawExtent();
}

void NotchPanelHUDView::resizeEvent(QResizeEvent *event)
{
    // The inner view fills this one from (0, 0), so its shapes can be returned above without
    // translating them.
    m_panelView->setGeometry(rect());
    HUDView::resizeEvent(event);
}

// ---- NotchWindowEntry ----

NotchWindowEntry::NotchWindowEntry(NotchContentNode *content, QObject *parent, Clock &clock)
    : HUDNode(parent),
      m_hideHost(new HideActionHost(this)),
      m_content(content),
      m_panel(new NotchPanel(ActivityStyle::expanded, this, clock)),
      m_view(new NotchPanelHUDView(*m_panel, clock))
{
    m_content->setParent(m_hideHost);
    m_hideHost->actions.setOnChange(
        [this](const NotchHideBindingPreference::Value &actions) { m_panel->setHideActions(actions); });
    onWindowVisibilityChange(m_windowVisibility, [this](bool visible, Duration delay) {
        // The panel gets the flag without the delay; the combined wish is what goes on upwards.
        m_panel->setShow(visible);
        m_windowRequest.report(m_windowVisibility.combined());
        Q_UNUSED(delay);
    });
    connect(m_content, &NotchContentNode::contentChanged, this, [this] {
        m_panel->setChildCount(m_content->childCount());
        layoutContent();
    });
    // The panel's state reaches the content (mouseInsideNotch, notchWidth)
    // when it changed: the panel opening for a key press hands the content
    // nothing.
    connect(m_panel, &NotchPanel::changed, this, [this] {
        layoutContent();
        // Before the first push nothing is recorded, so this compares unequal and pushContent()
        // decides by whether there is an environment.
        if (m_pushedPanel != PanelEntries{m_panel->mouseInside(), m_panel->dynamicWidth()})
            pushContent();
    });
    auto render = [this](const auto &) { push(); };
    m_subscriptions.push_back(Keys::notchSizeAdjustment().changes().subscribe(render));
    m_subscriptions.push_back(Keys::notchUseMenubarHeightOnNormalDisplays().changes().subscribe(render));
    m_subscriptions.push_back(Display::reconfigurations().subscribe([this](const DisplayReconfiguration &change) {
        if (!remeasuresNotch(change.flags))
            return;
        // With no measurement the last size stays, unlike in measure(), which falls back to 0 × 0.
        if (const auto size = measureNotch(ScreenProvider::current().screens())) {
            m_currentNotchSize = *size;
            push();
        }
    }));
    m_ignoreAxis.report(SafeAreaIgnoreAxisPreference::Key{AxisSet::both(), true});
    // Children the content already has were added before the connection above, so they are counted
    // here once.
    m_panel->setChildCount(m_content->childCount());
    measure();
}

NotchWindowEntry::~NotchWindowEntry()
{
    // The content reports here, so it goes first and its last reports go nowhere.
    m_windowVisibility.setOnChange({});
    m_hideHost->actions.setOnChange({});
    delete m_content;
    delete m_view;
}

void NotchWindowEntry::measure()
{
    m_currentNotchSize = measureNotch(ScreenProvider::current().screens()).value_or(QSizeF(0, 0));
}

QSizeF NotchWindowEntry::notchSize() const
{
    return effectiveNotchSize(m_environment.screenHasNotch, m_currentNotchSize, Keys::notchSizeAdjustment().get(),
                              Keys::notchUseMenubarHeightOnNormalDisplays().get());
}

void NotchWindowEntry::setEnvironment(const HUDEnvironment &environment)
{
    m_environment = environment;
    m_hasEnvironment = true;
    push();
}

void NotchWindowEntry::push()
{
    if (!m_hasEnvironment)
        return;
    // A copy, so that m_environment stays as it was handed in and each push works out the notch
    // size anew.
    HUDEnvironment env = m_environment;
    env.notchSize = notchSize();
    m_panel->setEnvironment(env);
    pushContent();
}

void NotchWindowEntry::pushContent()
{
    if (!m_hasEnvironment)
        return;
    m_push.run([this] {
        // Recorded before the content hears of it, so a panel change set off by this very call is
        // compared with the entries being handed over.
        m_pushedPanel = PanelEntries{m_panel->mouseInside(), m_panel->dynamicWidth()};
        m_content->setEnvironment(m_panel->contentEnvironment(m_panel->environment()));
    });
}

void NotchWindowEntry::place(QWidget *host, const QRect &frame)
{
    HUDNode::place(host, frame);
    // setParent() hides a widget, so the view is shown again for each new host; with the same host
    // it is just placed.
    if (host && m_view->parentWidget() != host) {
        m_view->setParent(host);
        m_view->show();
    }
    // Full width, but only the top band: a 1920 × 1080 frame at (0, 0) gives a view of 1920 × 340.
    HUDWindow::place(m_view, QRect(frame.left(), frame.top(), frame.width(), bandHeight));
    layoutContent();
}

void NotchWindowEntry::layoutContent()
{
    NotchPanelView *panelView = m_view->panelView();
    panelView->setContentSize(m_content->contentSize(), m_content->sizeIsMoving());
    m_content->place(panelView, panelView->contentRect());
}

} // namespace orvane
