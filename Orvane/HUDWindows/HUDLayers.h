#pragma once

#include "Async/Clock.h"
#include "Orvane/HUDWindows/HUDComponents.h"
#include "Orvane/HUDWindows/HUDView.h"
#include "OrvaneCore/WindowPreferences.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvane {

struct SharedHUDState;
class SingleHUDPresenter;

// One bar HUD of a screen's plain layers: its container, the safe-area inset
// manager around it and the decisions of its single HUD. It places the HUD on
// the screen and keeps only one compact HUD visible across all screens,
// through the shared currentVisibleSmallHUD. It lays out in the
// whole frame it is placed in and draws nothing itself.
//
// On every change of the window's entries, the container's or the margins, it
// composes the HUD's environment once (the container's entries over the
// window's, the margins as the HUD's position and the "ignoreDock" setting
// adjust them, then the content transform) and hands it to the HUD. When
// only the container's HUD state changed (a key press), it hands on that
// state alone.
class BarHUDLayer : public HUDNode {
    Q_OBJECT
public:
    using Transform = std::function<void(HUDState &)>;

    BarHUDLayer(SharedHUDState &shared, std::unique_ptr<BarHUDContainer> container, HUDView *themeView,
                QObject *parent = nullptr, Clock &clock = Clock::main());
    ~BarHUDLayer() override;

    void setEnvironment(const HUDEnvironment &environment) override;
    void place(QWidget *host, const QRect &frame) override;
    const SafeAreaInsetManager &manager() const { return m_insets; }

    // Applied to what the container gives, before the HUD sees it.
    void setContentTransform(Transform transform);
    // Hands the HUD its environment again (a setting the transform read
    // changed).
    void refresh() { push(); }
    // Replaces the theme view, placed at once.
    void setContent(HUDView *content);

    BarHUDContainer &container() const { return *m_container; }
    SingleHUDPresenter *presenter() const { return m_presenter.get(); }
    // The HUD's rectangle in its window.
    QRect hudRect() const;

private:
    // whole: the environment, not only the HUD state.
    void push(bool whole = true);
    void stateChanged(const HUDState &state);
    void layout();

    SharedHUDState &m_shared;
    std::unique_ptr<BarHUDContainer> m_container;
    std::unique_ptr<SingleHUDPresenter> m_presenter;
    SafeAreaInsetManager m_insets;
    Transform m_transform;
    bool m_hasParent = false;
    bool m_pushWhole = false;
    EnvironmentPush m_push;
    std::optional<bool> m_wasVisible;
    QMetaObject::Connection m_hostLayout;
    std::vector<Subscription> m_subscriptions;
};

} // namespace orvane
