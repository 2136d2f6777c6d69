#pragma once

#include "Orvane/HUDComponents.h"
#include "Orvane/HUDView.h"
#include "OrvaneCore/WindowPreferences.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvane {

// A layer of a screen's HUD content: its children fill it.
class HUDLayer : public HUDView {
    Q_OBJECT
public:
    using HUDView::HUDView;

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Makes child fill this layer, in front of the layers before it.
    void adopt(QWidget *child);
};

// Hands its content the screen's margins as the content and the
// "ignoreDock" setting adjust them.
class SafeAreaInsetLayer : public HUDLayer, public PreferenceHost<SafeAreaIgnoreAxisPreference> {
    Q_OBJECT
public:
    explicit SafeAreaInsetLayer(HUDView *content, QWidget *parent = nullptr);
    ~SafeAreaInsetLayer() override;

    void setEnvironment(const HUDEnvironment &environment) override;
    PreferenceCollector<SafeAreaIgnoreAxisPreference> &preferences() override { return m_manager.contentPreferences(); }
    const SafeAreaInsetManager &manager() const { return m_manager; }

private:
    void push();

    HUDView *m_content;
    SafeAreaInsetManager m_manager;
    std::optional<HUDEnvironment> m_environment;
    EnvironmentPush m_push;
    Subscription m_ignoreDock;
};

// A bar-HUD container with its content: the container's environment goes
// down whenever the parent's or the container's own entries change.
class BarHUDLayer : public HUDLayer {
    Q_OBJECT
public:
    using Transform = std::function<HUDEnvironment(HUDEnvironment)>;

    BarHUDLayer(std::unique_ptr<BarHUDContainer> container, HUDView *content, QWidget *parent = nullptr);
    ~BarHUDLayer() override;

    void setEnvironment(const HUDEnvironment &environment) override;
    // Applied to what the container gives, before the content sees it.
    void setContentTransform(Transform transform);
    // Hands the content its environment again (a setting the transform
    // reads changed).
    void refresh() { push(); }

    BarHUDContainer &container() const { return *m_container; }
    HUDView *content() const { return m_content; }

private:
    void push();

    std::unique_ptr<BarHUDContainer> m_container;
    HUDView *m_content;
    Transform m_transform;
    std::optional<HUDEnvironment> m_environment;
    EnvironmentPush m_push;
};

} // namespace orvane
