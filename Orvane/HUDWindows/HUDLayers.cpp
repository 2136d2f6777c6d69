#include "Orvane/HUDWindows/HUDLayers.h"

#include "Orvane/HUDWindows/HUDWindow.h"
#include "Orvane/HUDWindows/SharedHUDState.h"
#include "Orvane/HUDWindows/SingleHUD.h"
#include "Orvane/Settings/HUDWindowSettings.h"
#include "OrvaneCore/CoreSettings.h"

#include <utility>

namespace orvane {

BarHUDLayer::BarHUDLayer(SharedHUDState &shared, std::unique_ptr<BarHUDContainer> container, HUDView *themeView,
                         QObject *parent, Clock &clock)
    : HUDNode(parent),
      m_shared(shared),
      m_container(std::move(container)),
      m_presenter(std::make_unique<SingleHUDPresenter>(shared, false, themeView, *this, clock))
{
    m_container->setOnChange([this] { push(); });
    m_container->setOnStateChange([this] { push(false); });
    m_insets.setOnIgnoreAxisChange([this](AxisSet, bool) { push(); });
    m_subscriptions.push_back(Keys::ignoreDock().changes().subscribe([this](bool) { push(); }));
    // Another kind became the compact HUD: this one goes at once, not when
    // its own timer ends.
    m_subscriptions.push_back(
        m_shared.currentVisibleSmallHUD.changes().subscribe([this](const std::optional<BarHUDKind> &current) {
            const HUDEnvironment &env = m_presenter->environment();
            if (current != env.hudKind)
                env.hudIsVisibleBinding.set(false);
        }));
    m_subscriptions.push_back(Keys::compactHUDInset().changes().subscribe([this](int) { layout(); }));
}

BarHUDLayer::~BarHUDLayer()
{
    // The HUD goes first, and nothing it or a setting says reaches it any
    // more; the container goes with its model, and the HUD must not be told.
    m_subscriptions.clear();
    m_insets.setOnIgnoreAxisChange({});
    m_container->setOnChange({});
    m_container->setOnStateChange({});
    m_hasParent = false;
    disconnect(m_hostLayout);
    m_presenter.reset();
}

void BarHUDLayer::setEnvironment(const HUDEnvironment &environment)
{
    // The container tells nothing of the window's entries: they are handed
    // down right here.
    m_container->setParentEnvironment(environment);
    m_hasParent = true;
    push();
}

void BarHUDLayer::place(QWidget *host, const QRect &frame)
{
    if (host != this->host()) {
        disconnect(m_hostLayout);
        // A theme view that changes its size (updateGeometry) asks its
        // window for a layout: the HUD is placed anew.
        if (auto *window = qobject_cast<HUDWindow *>(host))
            m_hostLayout = connect(window, &HUDWindow::layoutRequested, this, &BarHUDLayer::layout);
    }
    HUDNode::place(host, frame);
    m_presenter->setHost(host);
    layout();
}

void BarHUDLayer::setContentTransform(Transform transform)
{
    m_transform = std::move(transform);
    push();
}

void BarHUDLayer::setContent(HUDView *content)
{
    m_presenter->setContent(content);
    layout();
}

QRect BarHUDLayer::hudRect() const
{
    return m_presenter->geometry();
}

void BarHUDLayer::push(bool whole)
{
    if (!m_hasParent)
        return;
    // A whole push asked for while a state push runs is not lost.
    m_pushWhole = m_pushWhole || whole;
    m_push.run([this] {
        if (std::exchange(m_pushWhole, false)) {
            HUDEnvironment env = m_container->environment();
            env.screenSafeAreaInsets = m_insets.adjustedInsets(env.screenSafeAreaInsets);
            HUDState state = hudState(env);
            if (m_transform) {
                m_transform(state);
                setHUDState(env, state);
            }
            stateChanged(state);
            m_presenter->setEnvironment(std::move(env));
        } else {
            HUDState state = m_container->state();
            if (m_transform)
                m_transform(state);
            stateChanged(state);
            m_presenter->setState(state);
        }
        layout();
    });
}

// The margins the HUD's position ignores, and the compact HUD it becomes
// when it turns visible.
void BarHUDLayer::stateChanged(const HUDState &state)
{
    const bool becameVisible = m_wasVisible && !*m_wasVisible && state.visible;
    m_wasVisible = state.visible;
    m_insets.contentPreferences().report(
        this, SafeAreaIgnoreAxisPreference::Key{SingleHUD::safeAreaIgnoreAxis(state.alignment), false});
    if (becameVisible)
        m_shared.currentVisibleSmallHUD = state.kind;
}

void BarHUDLayer::layout()
{
    const HUDEnvironment &env = m_presenter->environment();
    const double inset = Keys::compactHUDInset().get();
    const QRectF bounds(frame());
    const QRectF rect = m_presenter->contentPlacesItself()
        ? SingleHUD::hudArea(bounds, env.screenSafeAreaInsets, inset)
        : SingleHUD::hudFrame(bounds, m_presenter->sizeHint(), env.displayAlignment, env.screenSafeAreaInsets, inset);
    m_presenter->setGeometry(rect.toRect());
}

} // namespace orvane
