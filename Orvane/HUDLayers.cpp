#include "Orvane/HUDLayers.h"

#include "Orvane/SingleHUDView.h"
#include "OrvaneCore/CoreSettings.h"

#include <utility>

namespace orvane {

BarHUDLayer::BarHUDLayer(std::unique_ptr<BarHUDContainer> container, SingleHUDView *content, QObject *parent)
    : HUDNode(parent), m_container(std::move(container)), m_content(content)
{
    m_content->setParent(this);
    m_container->setOnChange([this] { push(); });
    m_container->setOnStateChange([this] { push(false); });
    m_insets.setOnIgnoreAxisChange([this](AxisSet, bool) { push(); });
    m_ignoreDock = Keys::ignoreDock().changes().subscribe([this](bool) { push(); });
}

BarHUDLayer::~BarHUDLayer()
{
    // The content reports to m_insets, so it goes first, and its last
    // reports go nowhere; the container goes with its model, and its content
    // must not be told.
    m_insets.setOnIgnoreAxisChange({});
    m_container->setOnChange({});
    m_container->setOnStateChange({});
    m_hasParent = false;
    delete m_content;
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
    HUDNode::place(host, frame);
    m_content->place(host, frame);
}

void BarHUDLayer::setContentTransform(Transform transform)
{
    m_transform = std::move(transform);
    push();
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
            if (m_transform) {
                HUDState state = hudState(env);
                m_transform(state);
                setHUDState(env, state);
            }
            m_content->setEnvironment(env);
            return;
        }
        HUDState state = m_container->state();
        if (m_transform)
            m_transform(state);
        m_content->setState(state);
    });
}

} // namespace orvane
