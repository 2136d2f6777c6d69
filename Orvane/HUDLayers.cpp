#include "Orvane/HUDLayers.h"

#include "OrvaneCore/CoreSettings.h"

#include <QResizeEvent>

namespace orvane {

void HUDLayer::resizeEvent(QResizeEvent *event)
{
    for (auto *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->setGeometry(rect());
    HUDView::resizeEvent(event);
}

void HUDLayer::adopt(QWidget *child)
{
    child->setParent(this);
    child->setGeometry(rect());
    child->show();
}

// ---- SafeAreaInsetLayer ----

SafeAreaInsetLayer::SafeAreaInsetLayer(HUDView *content, QWidget *parent) : HUDLayer(parent), m_content(content)
{
    adopt(m_content);
    m_manager.setOnIgnoreAxisChange([this](AxisSet, bool) { push(); });
    m_ignoreDock = Keys::ignoreDock().changes().subscribe([this](bool) { push(); });
}

SafeAreaInsetLayer::~SafeAreaInsetLayer()
{
    // The content reports to m_manager, so it goes first, and its last
    // reports go nowhere.
    m_manager.setOnIgnoreAxisChange({});
    m_environment.reset();
    delete m_content;
}

void SafeAreaInsetLayer::setEnvironment(const HUDEnvironment &environment)
{
    m_environment = environment;
    push();
}

void SafeAreaInsetLayer::push()
{
    if (!m_environment)
        return;
    m_push.run([this] { m_content->setEnvironment(m_manager.environmentFor(*m_environment)); });
}

// ---- BarHUDLayer ----

BarHUDLayer::BarHUDLayer(std::unique_ptr<BarHUDContainer> container, HUDView *content, QWidget *parent)
    : HUDLayer(parent), m_container(std::move(container)), m_content(content)
{
    adopt(m_content);
    m_container->setOnChange([this] { push(); });
}

BarHUDLayer::~BarHUDLayer()
{
    // The container goes with its model; its content must not be told.
    m_container->setOnChange({});
    delete m_content;
}

void BarHUDLayer::setEnvironment(const HUDEnvironment &environment)
{
    m_environment = environment;
    push();
}

void BarHUDLayer::setContentTransform(Transform transform)
{
    m_transform = std::move(transform);
    push();
}

void BarHUDLayer::push()
{
    if (!m_environment)
        return;
    m_push.run([this] {
        HUDEnvironment env = m_container->contentEnvironment(*m_environment);
        if (m_transform)
            env = m_transform(std::move(env));
        m_content->setEnvironment(env);
    });
}

} // namespace orvane
